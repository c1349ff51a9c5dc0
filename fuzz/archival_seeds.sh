#!/bin/sh
# Makes the TeleDisk and HFE fuzz targets' seeds in fuzz/corpus/teledisk_fuzz/
# and fuzz/corpus/hfe_fuzz/: the compressed TeleDisk test image cut off
# after its first tracks, a 32K disk as dsktrans makes it, and the blank HFE
# floppy cut down to two short tracks, also as version 3.
set -e
here=$(cd "$(dirname "$0")" && pwd)
fx=$here/../tests/fixtures/archival
td=$here/corpus/teledisk_fuzz
hf=$here/corpus/hfe_fuzz
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
export MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1
cd "$t"
echo hello > A.TXT
mformat -C -t 8 -h 1 -s 8 -v SEEDS -i dos1.img ::
mcopy -i dos1.img A.TXT ::/
head -c 1500 /dev/urandom > NOISE.BIN
mcopy -i dos1.img NOISE.BIN ::/
dsktrans -itype raw -otype tele dos1.img dos1.td0 >/dev/null
xz -dc "$fx/blank_160k.hfe.xz" > blank.hfe
# The header saying 2 tracks, a table of 2 tracks of 4 KiB (2 KiB a side),
# and the first 8 blocks of the blank floppy's tracks 0 and 1 (blocks 2, 51).
{ head -c 9 blank.hfe; printf '\002'; tail -c +11 blank.hfe | head -c 502
  printf '\002\000\000\020\012\000\000\020'; head -c 504 /dev/zero | tr '\000' '\377'
  dd if=blank.hfe bs=512 skip=2 count=8 2>/dev/null; dd if=blank.hfe bs=512 skip=51 count=8 2>/dev/null
} > two.hfe
{ printf 'HXCHFEV3'; tail -c +9 two.hfe; } > two3.hfe
mkdir -p "$td" "$hf"
rm -f "$td"/* "$hf"/*
head -c 1200 "$fx/sector_test_360k.td0" > advanced.td0
cp advanced.td0 dos1.td0 "$td"/
cp two.hfe two3.hfe "$hf"/
ls -l "$td" "$hf"
