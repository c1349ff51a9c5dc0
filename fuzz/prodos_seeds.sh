#!/bin/sh
# Makes the prodos fuzz target's seeds in fuzz/corpus/prodos_fuzz/ with
# apple_seeds.cpp, which the tests' own disk writer writes them with.
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=$here/corpus/prodos_fuzz
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
${CXX:-c++} -std=c++20 -O1 -I "$here/../tests" -o "$t/apple_seeds" "$here/apple_seeds.cpp"
mkdir -p "$out"
rm -f "$out"/*
"$t/apple_seeds" prodos "$out"
ls -l "$out"
