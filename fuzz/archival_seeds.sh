#!/bin/sh
# Makes the seeds of the archival fuzz targets in fuzz/corpus/: a small
# floppy with a file and a subdirectory as ImageDisk, CopyQM, gzip and zip,
# beside the shared ImageDisk fixture and its zip.
set -e
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../tests/fixtures/archival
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
cp s160.imd "$fixtures/sector_test_360k.imd" "$here/corpus/imd_fuzz/"
cp s160.cqm "$here/corpus/copyqm_fuzz/"
cp s160.imd s160.cqm s160.img.gz s160.zip "$fixtures/sector_test_360k.imz" "$here/corpus/image_fuzz/"
