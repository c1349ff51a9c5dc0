#!/bin/sh
# Makes the MFS fuzz target's seeds in fuzz/corpus/mfs_fuzz/. No tool of
# Debian's writes MFS, so the disks are written here from the layout: the
# master directory block at block 2, the directory in blocks 4 to 15, each
# entry its flags, Finder information, file number, both forks' first
# blocks and lengths, dates and Pascal-string name. The disks are cut off
# after the directory (8K).
# - flat.img: four files in the first directory block (one locked, one
#   invisible, one with a Mac Roman name, one of both forks), one not in
#   use, and one more in the second block;
# - long.img: one file of a 255-character name, then a zero byte.
set -e
out=$(cd "$(dirname "$0")" && pwd)/corpus/mfs_fuzz
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
cd "$t"

# Writes bytes given as octal escapes at a byte offset of a file.
put() { printf "$2" | dd of="$1" bs=1 seek="$3" conv=notrunc 2>/dev/null; }
be16() { printf '\\%03o\\%03o' $(($1 >> 8 & 255)) $(($1 & 255)); }
be32() { printf '%s%s' "$(be16 $(($1 >> 16)))" "$(be16 $(($1 & 65535)))"; }

# mdb IMAGE FILES FREE NAME
mdb() {
  head -c 8192 /dev/zero > "$1"
  put "$1" "\322\327$(be32 2714688000)$(be32 2714688000)\000\000$(be16 "$2")$(be16 4)$(be16 12)$(be16 391)$(be32 1024)$(be32 8192)$(be16 16)$(be32 100)$(be16 "$3")" 1024
  put "$1" "$(printf '\\%03o' ${#4})$4" $((1024 + 36))
}
# entry IMAGE FLAGS TYPE FINDER-FLAGS DATA RESOURCE DATE NAME-LENGTH NAME,
# at the offset $at, which it moves past the entry: 51 bytes and the name,
# made even.
entry() {
  put "$1" "$2\000$3MACS$(be16 "$4")\000\000\000\000\000\000$(be32 20)$(be16 2)$(be32 "$5")$(be32 $((($5 + 1023) / 1024 * 1024)))$(be16 0)$(be32 "$6")$(be32 $((($6 + 1023) / 1024 * 1024)))$(be32 "$7")$(be32 "$7")" $at
  put "$1" "$(printf '\\%03o' "$8")$9" $((at + 50))
  at=$((at + (51 + $8 + 1) / 2 * 2))
}

mdb flat.img 5 380 "Seed Disk"
at=2048
entry flat.img '\200' TEXT 0 1200 0 2714688000 7 "Read Me"
entry flat.img '\201' APPL 0 0 40000 2714688000 6 "Locked"
entry flat.img '\200' FNDR 16384 0 700 0 7 "Desktop"
entry flat.img '\001' TEXT 0 5 0 2714688000 4 "Gone"
entry flat.img '\200' ZZZZ 0 300 300 1 6 'Caf\216 \245'
at=2560
entry flat.img '\200' PNTG 0 5000 0 3000000000 8 "MacPaint"

mdb long.img 1 390 "Long"
name=$(head -c 255 /dev/zero | tr '\0' 'L')
at=2048
entry long.img '\200' TEXT 0 1 0 2714688000 255 "$name"

mkdir -p "$out"
rm -f "$out"/*
cp flat.img long.img "$out"/
ls -l "$out"
