#!/bin/sh
# Makes the FAT fuzz target's seeds in fuzz/corpus/fat_fuzz/: small disks
# with labels, long names, hidden files, subdirectories and a deleted file.
# FAT16 and FAT32 volumes are cut off after their first clusters.
set -e
out=$(cd "$(dirname "$0")" && pwd)/corpus/fat_fuzz
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
export MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1
cd "$t"
echo hello > A.TXT
echo "a longer file" > "Long name.text"
# Writes a 32-bit little-endian value into a file at a byte offset.
put32() {
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(( $3 & 255 )) $(( $3 >> 8 & 255 )) $(( $3 >> 16 & 255 )) $(( $3 >> 24 & 255 )))" |
    dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
fill() {
  mlabel -i "$1" ::SEEDS
  mcopy -m -i "$1" A.TXT "Long name.text" ::/
  mcopy -m -i "$1" A.TXT ::/GONE.TXT
  mdel -i "$1" ::/GONE.TXT
  mattrib +h +s -i "$1" ::/A.TXT
  mmd -i "$1" ::/SUB ::/SUB/DEEP
  mcopy -m -i "$1" A.TXT ::/SUB/B.TXT
  mcopy -m -i "$1" A.TXT ::/SUB/DEEP/C.TXT
}
mkfs.fat -C -F 12 -r 16 -s 1 tiny12.img 48 >/dev/null; fill tiny12.img
mformat -C -f 160 -i dos1.img ::; fill dos1.img
dd if=/dev/zero of=dos1.img bs=1 seek=3 count=509 conv=notrunc 2>/dev/null
# The same with only its BPB gone: boot code, a partition-like entry over
# the disk itself and the 0x55AA signature stay.
mformat -C -f 160 -i dos1sig.img ::; fill dos1sig.img
dd if=/dev/zero of=dos1sig.img bs=1 seek=11 count=51 conv=notrunc 2>/dev/null
# A partition table whose second entry is the FAT12 volume at sector 1.
printf '\000\000\000\000\001\000\000\000\001\000\000\000\140\000\000\000' > mbr.part
{ head -c 462 /dev/zero; cat mbr.part; head -c 32 /dev/zero; printf '\125\252'; cat tiny12.img; } > mbr12.img
# The same behind a stale first FAT entry, over sectors that hold no volume.
printf '\000\000\000\000\006\000\000\000\020\000\000\000\040\000\000\000' > stale.part
{ head -c 446 mbr12.img; cat stale.part; tail -c +463 mbr12.img; } > mbrstale.img
mkfs.fat -C -F 16 -s 1 -r 32 fat16.img 2200 >/dev/null; fill fat16.img
truncate -s 56K fat16.img
# FAT32 with its second FAT taken out, to keep the seed small.
mkfs.fat -C -F 32 -s 1 big32.img 34000 >/dev/null; fill big32.img
fat=$(od -An -tu4 -j36 -N4 big32.img | tr -d ' ')
{ head -c $(( (32 + fat) * 512 )) big32.img; tail -c +$(( (32 + 2 * fat) * 512 + 1 )) big32.img | head -c 16K; } > fat32.img
printf '\001' | dd of=fat32.img bs=1 seek=16 conv=notrunc 2>/dev/null
put32 fat32.img 32 $(( $(od -An -tu4 -j32 -N4 big32.img | tr -d ' ') - fat ))
# FAT32 by its BPB with fewer clusters than FAT12 may have: 4000.
cp fat32.img small32.img
put32 small32.img 32 $(( 32 + fat + 4000 ))
rm -f "$out"/*
cp tiny12.img dos1.img dos1sig.img mbr12.img mbrstale.img fat16.img fat32.img small32.img "$out"/
ls -l "$out"
