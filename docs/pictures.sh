#!/bin/sh
# The README's pictures, made by the programs of a build from the sample
# disk: a sleeve, a sheet of labels and an index page (1-bit PNGs at 300 dpi
# on letter paper, whatever the system's paper), and the entry form as text.
#
#   docs/pictures.sh BUILD_DIR OUT_DIR
#
# make pictures runs it into docs/; the tests run it into a directory of
# their own and compare what it makes with what docs/ holds. Needs mtools
# and tmux.
set -eu
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'tmux -S "$work/tmux" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
export TZ=UTC MTOOLS_SKIP_CHECK=1
unset PAPERSIZE PAPERCONF

# The sample disk, its files dated as examples/sample-disk.dates says, on a
# 1.44M image; and two more disks of its folders, for the shelf.
cp -R "$src/examples/sample-disk" "$work/sample"
grep -v '^#' "$src/examples/sample-disk.dates" | while read -r d t f; do touch -d "$d $t" "$work/sample/$f"; done
image() {  # image NAME LABEL FILES...
  name=$1 label=$2
  shift 2
  mformat -C -f 1440 -v "$label" -N 19960101 -i "$work/$name.img" ::
  mcopy -s -m -i "$work/$name.img" "$@" ::
}
image sample SAMPLE "$work"/sample/*
image games GAMES "$work"/sample/GAMES/*
image utils UTILS "$work"/sample/UTILS/*
# The disks by the names the pictures show.
cd "$work"
disks="sample.img games.img utils.img"

pdf="$build/floppyjacket-pdf --png --paper letter"
"$build/floppyjacket" -t 'SAMPLE DISK' -o - sample.img | $pdf -o "$out/sleeve.png"
# shellcheck disable=SC2086
"$build/floppyjacket" --labels=avery-5096 -o - $disks | $pdf -o "$out/labels.png"
# shellcheck disable=SC2086
"$build/floppyjacket" --index -o - $disks | $pdf -o "$out/index.png"

# The form, as it stands when the output file's name is being typed.
printf 'set -g status off\nset -g escape-time 0\n' > "$work/tmux.conf"
tmux -S "$work/tmux" -f "$work/tmux.conf" new-session -d -x 80 -y 25 \
  "env TERM=xterm-256color FLOPPYJACKET_A='$work/sample.img' '$build/floppyjacket'; sleep 60"
screen() { tmux -S "$work/tmux" capture-pane -p; }
until_shown() {  # until_shown TEXT: at most 10 seconds
  n=0
  until screen | grep -qF "$1"; do
    n=$((n + 1))
    [ $n -le 100 ] || { echo "pictures.sh: the form never showed '$1'" >&2; exit 1; }
    sleep 0.1
  done
}
keys() { tmux -S "$work/tmux" send-keys "$@"; }
until_shown 'Title of Disk'
keys -l 'SAMPLE DISK'; keys Enter
until_shown 'Drive letter'
keys -l a; until_shown 'Press 3 or 5'
keys -l 3; until_shown 'OUTPUT DESTINATION'
keys -l f; until_shown 'OUTPUT FILE NAME'
keys -l 'C:\SAMPLE.PRN'; until_shown 'C:\SAMPLE.PRN'
screen | sed 's/[[:space:]]*$//' > "$out/form.txt"
