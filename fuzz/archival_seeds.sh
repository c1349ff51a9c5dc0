#!/bin/sh
# Makes the seeds of the archival fuzz targets in fuzz/corpus/:
# - imd_fuzz, copyqm_fuzz, image_fuzz: a small floppy with a file and a
#   subdirectory as ImageDisk, CopyQM, gzip and zip, beside the shared
#   ImageDisk fixture and its zip;
# - teledisk_fuzz, hfe_fuzz: the compressed TeleDisk test image cut off
#   after its first tracks, a 32K disk as dsktrans makes it, and the blank
#   HFE floppy cut down to two short tracks, also as version 3.
# The image target's empty60k.7z (60,000 empty files, made by 7z a) is kept
# as it is: it shows an archive of many members costs little.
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

mformat -C -f 160 -i s160.img ::
mcopy -i s160.img A.TXT ::/
mmd -i s160.img ::/D
mcopy -i s160.img A.TXT ::/D/
dsktrans -itype raw -otype imd s160.img s160.imd >/dev/null 2>&1
dsktrans -itype raw -otype qm s160.img s160.cqm >/dev/null 2>&1
gzip -9 -k s160.img
zip -q -9 s160.zip s160.img
mkdir -p "$here/corpus/imd_fuzz" "$here/corpus/copyqm_fuzz" "$here/corpus/image_fuzz"
cp s160.imd "$fx/sector_test_360k.imd" "$here/corpus/imd_fuzz/"
cp s160.cqm "$here/corpus/copyqm_fuzz/"
cp s160.imd s160.cqm s160.img.gz s160.zip "$fx/sector_test_360k.imz" "$here/corpus/image_fuzz/"

mformat -C -t 8 -h 1 -s 8 -v SEEDS -i dos1.img ::
mcopy -i dos1.img A.TXT ::/
head -c 1500 /dev/urandom > NOISE.BIN
mcopy -i dos1.img NOISE.BIN ::/
dsktrans -itype raw -otype tele dos1.img dos1.td0 >/dev/null 2>&1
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
