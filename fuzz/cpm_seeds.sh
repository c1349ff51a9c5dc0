#!/bin/sh
# Makes the seeds of the CP/M and DSK fuzz targets in fuzz/corpus/cpm_fuzz/
# and fuzz/corpus/dsk_fuzz/ with cpmtools and libdsk: small CP/M disks of
# several definitions (8- and 16-bit block numbers, a skew, an Apple sector
# table, CP/M 3 stamps and a label) with files in user areas and a deleted
# file; and a CPC data disk as extended and standard DSK, cut to its first
# tracks.
set -e
here=$(cd "$(dirname "$0")" && pwd)
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
cd "$t"
echo hello > a.txt
head -c 20000 /dev/zero | tr '\0' 'b' > b.txt
# disk FORMAT BYTES [mkfs options]: a blank image filled as a formatter
# leaves it, and its files.
disk() {
  head -c "$2" /dev/zero | tr '\0' '\345' > "$1.img"
  mkfs.cpm -f "$1" $3 "$1.img"
  cpmcp -f "$1" "$1.img" a.txt 0:a.txt
  cpmcp -f "$1" "$1.img" b.txt 0:b.txt
  cpmcp -f "$1" "$1.img" a.txt 3:c.com
  cpmcp -f "$1" "$1.img" a.txt 15:gone.txt
  cpmrm -f "$1" "$1.img" 15:gone.txt
  cpmchattr -f "$1" "$1.img" rs 0:a.txt
}
disk kpii 204800
disk cpcsys 184320 "-t -L SEEDS"
disk ibm-3740 256256
disk apple-po 143360
disk cf2dd 737280
mkdir -p "$here/corpus/cpm_fuzz" "$here/corpus/dsk_fuzz"
rm -f "$here"/corpus/cpm_fuzz/* "$here"/corpus/dsk_fuzz/*
cp kpii.img cpcsys.img ibm-3740.img apple-po.img "$here/corpus/cpm_fuzz/"
# The 720K disk's directory and first files, for the definitions chosen by name.
head -c 65536 cf2dd.img > "$here/corpus/cpm_fuzz/cf2dd-head.img"
disk cpcdata 184320
dsktrans -itype raw -otype edsk -format cpcdata -last 3 cpcdata.img "$here/corpus/dsk_fuzz/data.edsk" >/dev/null 2>&1
dsktrans -itype raw -otype dsk -format cpcdata -last 3 cpcdata.img "$here/corpus/dsk_fuzz/data.dsk" >/dev/null 2>&1
ls -l "$here/corpus/cpm_fuzz" "$here/corpus/dsk_fuzz"
