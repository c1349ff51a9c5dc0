#!/bin/sh
# Makes the seeds of seven_zip_fuzz in fuzz/corpus/seven_zip_fuzz/: 7-Zip's
# archives of a few small files (a text, a 4K disk's worth of bytes, an
# empty file, a directory) as LZMA2, LZMA, BCJ after each, delta, a plain
# header and one folder a file.
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=$here/corpus/seven_zip_fuzz
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
cd "$t"
echo hello > A.TXT
seq 1 800 > B.BIN
touch E.TXT
mkdir D
mkdir -p "$out"
seed() {
  name=$1
  shift
  7z a -bd -bso0 "$@" "$name.7z" A.TXT B.BIN E.TXT D >/dev/null
  mv "$name.7z" "$out/$name.7z"
}
seed lzma2
seed lzma -m0=LZMA
seed lzma2-bcj -mf=BCJ
seed lzma-bcj -m0=BCJ -m1=LZMA
seed delta -m0=Delta:1 -m1=LZMA2
seed plain-header -mhc=off
seed folders -ms=off
