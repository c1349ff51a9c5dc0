#!/bin/sh
# Writes cmake/startup-order.txt: the input sections of the code that a
# start runs (floppyjacket --version, and a pass over a raw 1.44M image to
# standard output), which the link lays out first and together. Run it
# (make startup-order) when that code has changed much; a function missing
# from the list only makes a start a little slower, and a name in it that
# is gone is passed over.
#
# The program is built once more with each function in a section of its
# own and a link map, run under callgrind, and every function it ran is
# looked up in the map for the section that holds it.
# Needs valgrind (callgrind) and mtools.
set -eu
export LC_ALL=C  # one collation for sort and join

src=$(cd "$(dirname "$0")/.." && pwd)
out=$src/cmake/startup-order.txt
work=$(mktemp -d /tmp/fj-startup-order-XXXXXX)
trap 'rm -rf "$work"' EXIT

cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DFJ_TESTS=OFF -DFJ_STARTUP_ORDER=OFF \
  -DCMAKE_CXX_FLAGS=-ffunction-sections -DCMAKE_EXE_LINKER_FLAGS="-Wl,-Map=$work/map" >/dev/null
cmake --build "$work/build" --target floppyjacket >/dev/null
bin=$work/build/floppyjacket

# A small user disk, as the start-up benchmark's.
for i in 0 1 2 3 4 5 6 7 8 9 10 11; do
  head -c 3000 /dev/zero | tr '\0' x >"$work/FILE$i.TXT"
done
export MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1
mformat -C -f 1440 -v SAMPLE -i "$work/disk.img" ::
mcopy -m -i "$work/disk.img" "$work"/FILE*.TXT ::/

valgrind -q --tool=callgrind --demangle=no --callgrind-out-file="$work/cg.1" "$bin" --version >/dev/null
valgrind -q --tool=callgrind --demangle=no --callgrind-out-file="$work/cg.2" "$bin" -o - "$work/disk.img" >/dev/null

# The functions of the program's own object that ran, by name...
for f in "$work/cg.1" "$work/cg.2"; do
  callgrind_annotate --threshold=100 "$f" | sed -n "s|.*[: ]\([^: ]*\) \[$bin\]\$|\1|p"
done | sort -u >"$work/ran"
# ...their addresses...
nm --defined-only "$bin" | awk '$2 ~ /^[tTwW]$/ { print $3, $1 }' | sort -k1,1 >"$work/symbols"
join "$work/ran" "$work/symbols" | awk '{ print $2 }' >"$work/addresses"
# ...and the code sections of the link map (an input section's address and
# size follow its name, on its line or, for a long name, the next).
awk '
  /^ \.text/ { name = $1; if ($2 ~ /^0x/) { print name, $2, $3; name = "" } next }
  name != "" && $1 ~ /^0x/ { print name, $1, $2 }
  { name = "" }
' "$work/map" >"$work/sections"

{
  echo "# The code a start runs, laid out first and together by gold (see"
  echo "# CMakeLists.txt); written by tools/startup-order.sh."
  awk '
    function hex(s,   i, c, n) { n = 0; s = tolower(substr(s, 3));
      for (i = 1; i <= length(s); i++) { c = index("0123456789abcdef", substr(s, i, 1)) - 1; n = n * 16 + c }
      return n }
    FNR == NR { name[++n] = $1; from[n] = hex($2); to[n] = from[n] + hex($3); next }
    { a = hex("0x" $1); for (i = 1; i <= n; i++) if (a >= from[i] && a < to[i]) { print name[i]; break } }
  ' "$work/sections" "$work/addresses" |
    # A section of no one function (the C start-up files have those) stays
    # where it is.
    grep -Ev '^\.text(\.(unlikely|hot|startup|exit))?$' | sort -u
} >"$out"
echo "$out: $(grep -vc '^#' "$out") sections"
