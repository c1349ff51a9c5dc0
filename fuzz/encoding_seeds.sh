#!/bin/sh
# Makes the seeds of the codecs' fuzz targets (fm, amiga_mfm, gcr_cbm,
# gcr_apple, gcr_mac) and of g64_fuzz and woz_fuzz in fuzz/corpus/ with
# encoding_seeds.cpp, which the tests' own track writers write them with.
set -e
here=$(cd "$(dirname "$0")" && pwd)
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
${CXX:-c++} -std=c++20 -O1 -I "$here/../tests" -o "$t/encoding_seeds" "$here/encoding_seeds.cpp"
for n in fm amiga_mfm gcr_cbm gcr_apple gcr_mac g64 woz; do rm -rf "$here/corpus/${n}_fuzz"; done
"$t/encoding_seeds" "$here/corpus"
ls -l "$here"/corpus/fm_fuzz "$here"/corpus/amiga_mfm_fuzz "$here"/corpus/gcr_*_fuzz "$here"/corpus/g64_fuzz "$here"/corpus/woz_fuzz
