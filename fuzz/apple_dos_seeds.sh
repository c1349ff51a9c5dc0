#!/bin/sh
# Makes the apple_dos fuzz target's seeds in fuzz/corpus/apple_dos_fuzz/ with
# apple_seeds.cpp, which the tests' own disk writer writes them with.
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=$here/corpus/apple_dos_fuzz
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
${CXX:-c++} -std=c++20 -O1 -I "$here/../tests" -o "$t/apple_seeds" "$here/apple_seeds.cpp"
mkdir -p "$out"
rm -f "$out"/*
"$t/apple_seeds" dos "$out"
ls -l "$out"
