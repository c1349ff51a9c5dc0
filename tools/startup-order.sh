#!/bin/sh
# Writes cmake/startup-order.txt: the input sections of the code that a
# start runs (floppyjacket --version, and a pass over a raw 1.44M image to
# standard output), which the link lays out first and together. Run it
# (make startup-order) when that code has changed much; a function missing
# from the list only makes a start a little slower, and a name in it that
# is gone is passed over.
#
# The program is built with each function in a section of its own and a
# link map, run under callgrind, and every function it ran is looked up in
# the map for the section that holds it. It is built twice, as make builds
# it (-O3) and as the Debian package does (dpkg-buildflags, -O2), since the
# two inline differently; the list holds the sections of both.
# Needs valgrind (callgrind) and mtools.
set -eu
export LC_ALL=C  # one collation for sort and join

src=$(cd "$(dirname "$0")/.." && pwd)
out=$src/cmake/startup-order.txt
work=$(mktemp -d /tmp/fj-startup-order-XXXXXX)
trap 'rm -rf "$work"' EXIT

# A small user disk, as the start-up benchmark's.
for i in 0 1 2 3 4 5 6 7 8 9 10 11; do
  head -c 3000 /dev/zero | tr '\0' x >"$work/FILE$i.TXT"
done
export MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1
mformat -C -f 1440 -v SAMPLE -i "$work/disk.img" ::
mcopy -m -i "$work/disk.img" "$work"/FILE*.TXT ::/

# sections NAME CMAKE-ARGUMENTS...: the sections a start of that build runs.
sections() {
  dir=$work/$1
  shift
  cmake -S "$src" -B "$dir" -DFJ_TESTS=OFF -DFJ_STARTUP_ORDER=OFF -DCMAKE_EXE_LINKER_FLAGS="-Wl,-Map=$dir.map" "$@" \
    >/dev/null
  cmake --build "$dir" --target floppyjacket >/dev/null
  bin=$dir/floppyjacket
  valgrind -q --tool=callgrind --demangle=no --callgrind-out-file="$dir.cg1" "$bin" --version >/dev/null
  valgrind -q --tool=callgrind --demangle=no --callgrind-out-file="$dir.cg2" "$bin" -o - "$work/disk.img" >/dev/null

  # The functions of the program's own object that ran, by name...
  for f in "$dir.cg1" "$dir.cg2"; do
    callgrind_annotate --threshold=100 "$f" | sed -n "s|.*[: ]\([^: ]*\) \[$bin\]\$|\1|p"
  done | sort -u >"$dir.ran"
  # ...their addresses...
  nm --defined-only "$bin" | awk '$2 ~ /^[tTwW]$/ { print $3, $1 }' | sort -k1,1 >"$dir.symbols"
  join "$dir.ran" "$dir.symbols" | awk '{ print $2 }' >"$dir.addresses"
  # ...and the code sections of the link map (an input section's address
  # and size follow its name, on its line or, for a long name, the next).
  awk '
    /^ \.text/ { name = $1; if ($2 ~ /^0x/) { print name, $2, $3; name = "" } next }
    name != "" && $1 ~ /^0x/ { print name, $1, $2 }
    { name = "" }
  ' "$dir.map" >"$dir.sections"
  awk '
    function hex(s,   i, n) { n = 0; s = tolower(substr(s, 3));
      for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
      return n }
    FNR == NR { name[++n] = $1; from[n] = hex($2); to[n] = from[n] + hex($3); next }
    { a = hex("0x" $1); for (i = 1; i <= n; i++) if (a >= from[i] && a < to[i]) { print name[i]; break } }
  ' "$dir.sections" "$dir.addresses"
}

if command -v dpkg-buildflags >/dev/null 2>&1; then
  debian_flags="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
else
  debian_flags="-g -O2"
fi
{
  sections make -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-ffunction-sections
  sections debian -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=$debian_flags -ffunction-sections"
} >"$work/all"

{
  echo "# The code a start runs, laid out first and together by gold (see"
  echo "# CMakeLists.txt); written by tools/startup-order.sh."
  # A section of no one function (the C start-up files have those) stays
  # where it is.
  grep -Ev '^\.text(\.(unlikely|hot|startup|exit))?$' "$work/all" | sort -u
} >"$out"
echo "$out: $(grep -vc '^#' "$out") sections"
