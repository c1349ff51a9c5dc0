#!/bin/sh
# Makes the Commodore fuzz target's seeds in fuzz/corpus/cbm_fuzz/ with
# cc1541: disks with files of each type, a locked and an open file, PETSCII
# names, directories of more than one block, a 40-track SpeedDOS disk, one
# whose directory links to itself, error bytes with a bad directory block,
# a 1571 and a 1581 disk. Each seed is as the target reads it: a byte that
# chooses the image's size, then the image from its directory track on, cut
# after the blocks the drive reads.
set -e
out=$(cd "$(dirname "$0")" && pwd)/corpus/cbm_fuzz
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
cd "$t"
head -c 300 /dev/zero | tr '\000' x > small
head -c 3000 /dev/zero | tr '\000' y > big
files="-n seeds -i 7a -f hello -w big -T SEQ -f notes.txt -w small -T USR -P -f #5c5#a0,8,1 -w small
  -T REL -f rel -w small -T DEL -f gone -w small -O -f open -w small -T 133 -f part -w small
  -f #c1#c2#12#ff -w small -f nine -w small -f ten -w small"
# shellcheck disable=SC2086
cc1541 -q $files d64.d64
# shellcheck disable=SC2086
cc1541 -q -4 $files d40.d64
# shellcheck disable=SC2086
cc1541 -q $files d71.d71
# shellcheck disable=SC2086
cc1541 -q $files d81.d81
# The directory's first block (18/1) linked to itself.
cp d64.d64 loop.d64
printf '\022\001' | dd of=loop.d64 bs=1 seek=$((91392 + 256)) conv=notrunc 2>/dev/null
# Error bytes, all "no error" but one for 18/4, the directory's second block.
cp d64.d64 errors.d64
head -c 683 /dev/zero | tr '\000' '\001' >> errors.d64
printf '\005' | dd of=errors.d64 bs=1 seek=$((174848 + 357 + 4)) conv=notrunc 2>/dev/null

# seed NAME KIND IMAGE OFFSET LENGTH: the kind byte, then LENGTH bytes of
# the image from OFFSET.
seed() {
  { printf "\\$(printf %03o "$2")"; tail -c +$(($4 + 1)) "$3" | head -c "$5"; } > "$1"
}
seed d64 0 d64.d64 91392 4864
seed loop 0 loop.d64 91392 4864
seed errors 1 errors.d64 91392 $((174848 - 91392 + 683))
seed speeddos 2 d40.d64 91392 4864
seed d71 4 d71.d71 91392 $((266240 - 91392 + 256))
seed d81 6 d81.d81 399360 10240
rm -f "$out"/*
mkdir -p "$out"
cp d64 loop errors speeddos d71 d81 "$out"/
ls -l "$out"
