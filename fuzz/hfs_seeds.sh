#!/bin/sh
# Makes the seeds of the HFS and DiskCopy fuzz targets with hfsutils, in
# fuzz/corpus/hfs_fuzz/ and fuzz/corpus/diskcopy_fuzz/:
# - small800.img, small1440.img: folders three deep, Mac Roman names, an
#   invisible and a locked file, a deleted one, both forks of a file;
# - overflow.img: a 1.44M disk whose catalog has grown, between files
#   with data, into more extents than the master directory block holds;
# - small800.image: the 800K disk as a DiskCopy image, with its tags.
# Each disk is cut off after its catalog (hfsutils lays them out the same
# way every time: the small ones' end by 16K, the overflowing one's by 224K).
set -e
here=$(cd "$(dirname "$0")" && pwd)
hfs=$here/corpus/hfs_fuzz
dc=$here/corpus/diskcopy_fuzz
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
export HOME="$t" TZ=UTC
cd "$t"
echo hello > hello.txt

small() {
  dd if=/dev/zero of="$1" bs=1k count="$2" 2>/dev/null
  hformat -l "Seeds" "$1" >/dev/null
  hmkdir :Folder :Folder:Inner :Folder:Inner:Deepest "$(printf ':Caf\216')"
  for f in ":Read Me" ":Slash/Name" ":Gone" ":Locked" ":Folder:Hidden" ":Folder:Inner:Deepest:Last"; do
    hcopy -r hello.txt "$f"
  done
  hattrib -t TEXT ":Read Me" && hattrib +l :Locked && hattrib +i :Folder:Hidden && hdel :Gone
  humount
  truncate -s 16K "$1"
}
small small800.img 800
small small1440.img 1440

dd if=/dev/zero of=overflow.img bs=1k count=1440 2>/dev/null
hformat -l Overflow overflow.img >/dev/null
head -c 3000 /dev/zero > data.bin
k=0
while [ $k -lt 18 ]; do
  k=$((k + 1))
  mkdir b$k
  i=0
  while [ $i -lt 40 ]; do i=$((i + 1)); : > b$k/k${k}_$i; done
  hcopy -r b$k/* :
  hcopy -r data.bin :d$k
done
humount
truncate -s 224K overflow.img

# A DiskCopy image of the 800K disk: the header, the blocks, a tag of 12
# bytes each. The checksums are left at zero: the decoder does not read
# them.
be32() { printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(($1 >> 24 & 255)) $(($1 >> 16 & 255)) $(($1 >> 8 & 255)) $(($1 & 255)))"; }
size=$(stat -c %s small800.img)
{
  printf '\005Seeds'; head -c 58 /dev/zero
  be32 "$size"; be32 $((size / 512 * 12)); be32 0; be32 0
  printf '\001\042\001\000'
  cat small800.img
  head -c $((size / 512 * 12)) /dev/zero
} > small800.image

mkdir -p "$hfs" "$dc"
rm -f "$hfs"/* "$dc"/*
cp small800.img small1440.img overflow.img "$hfs"/
cp small800.image "$dc"/
ls -l "$hfs" "$dc"
