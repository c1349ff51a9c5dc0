#!/bin/sh
# Makes the seeds of the flux fuzz targets in fuzz/corpus/ from the shared
# KryoFlux and MFI floppy (FJ_SHARED_FIXTURES, by default ../shared/fixtures
# beside the source tree), each cut down to part of a track:
# - kryoflux_fuzz: the start of two streams, as two members;
# - kryoflux_zip_fuzz: the same two, cut as far, in a zip (one deflated,
#   one stored);
# - scp_fuzz, pll_fuzz: the first 12,000 flux of track 0 side 0, rescaled
#   to 25 ns ticks, as an SCP file of one track and as the loop's input;
# - mfi_fuzz: the first 10,000 values of the MFI's first track, as an MFI
#   of one track.
set -e
here=$(cd "$(dirname "$0")" && pwd)
fx=${FJ_SHARED_FIXTURES:-$here/../../shared/fixtures}/bitstream
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
cd "$t"
unzip -q "$fx/sector_test_kryoflux_360k.zip" track00.0.raw track00.1.raw
xz -dc "$fx/sector_test_360k.mfi.xz" > disk.mfi
for n in kryoflux kryoflux_zip scp pll mfi; do mkdir -p "$here/corpus/${n}_fuzz"; done
{ head -c 30000 track00.0.raw; printf '\n--\n'; head -c 30000 track00.1.raw; } > "$here/corpus/kryoflux_fuzz/two_streams"
mkdir z && head -c 30000 track00.0.raw > z/track00.0.raw && head -c 30000 track00.1.raw > z/track00.1.raw
(cd z && zip -q -X ../two.zip track00.0.raw && zip -q -X -0 ../two.zip track00.1.raw)
cp two.zip "$here/corpus/kryoflux_zip_fuzz/two_streams"
python3 - "$here/corpus" <<'PY'
import struct, sys, zlib
out = sys.argv[1]
s = open('track00.0.raw', 'rb').read()
flux, i, over = [], 0, 0
while i < len(s) and len(flux) < 12000:
    b = s[i]
    if b <= 7: flux.append((b << 8 | s[i + 1]) + over); over = 0; i += 2
    elif b <= 0x0A: i += b - 7
    elif b == 0x0B: over += 0x10000; i += 1
    elif b == 0x0C: flux.append((s[i + 1] << 8 | s[i + 2]) + over); over = 0; i += 3
    elif b == 0x0D: i += 4 + (s[i + 2] | s[i + 3] << 8)
    else: flux.append(b + over); over = 0; i += 1
flux = [max(1, round(v * 1e9 / 24027428.5714285 / 25)) for v in flux]
ticks = round(0.2e9 / 25)
data = b''.join(struct.pack('>H', v) for v in flux)
head = b'SCP' + bytes([0x19, 0x80, 1, 0, 0, 1, 0, 0, 0]) + b'\0' * 4
table = struct.pack('<I', 0x10 + 168 * 4) + b'\0' * (167 * 4)
trk = b'TRK\0' + struct.pack('<III', ticks, len(flux), 16)
open(out + '/scp_fuzz/track0', 'wb').write(head + table + trk + data)
open(out + '/pll_fuzz/track0', 'wb').write(struct.pack('<I', ticks) + b''.join(struct.pack('<H', min(v, 65535)) for v in flux))
m = open('disk.mfi', 'rb').read()
at, size, full = struct.unpack('<III', m[32:44])
values = zlib.decompress(m[at:at + size])[:40000]
packed = zlib.compress(values)
hdr = m[:16] + struct.pack('<IIII', 1, 1, 0, 0) + struct.pack('<IIII', 48, len(packed), len(values), 0)
open(out + '/mfi_fuzz/track0', 'wb').write(hdr + packed)
PY
