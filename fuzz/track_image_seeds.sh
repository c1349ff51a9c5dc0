#!/bin/sh
# Makes the seeds of the bit-cell and sector image fuzz targets in
# fuzz/corpus/: the shared fixtures of tests/fixtures/bitstream cut down to
# their first two track sides (86F, HxC MFM, PRI, TransCopy) or first
# sectors (PSI), and a two-cylinder FAT floppy made by mformat as MSA and
# D88; the same seeds go to image_fuzz, which recognises them.
set -e
here=$(cd "$(dirname "$0")" && pwd)
fx=$here/../tests/fixtures/bitstream
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
export MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1
cd "$t"
for f in 86f mfm pri psi tc; do xz -dc "$fx/sector_test_360k.$f.xz" > "in.$f"; done
echo hello > A.TXT
mformat -C -t 2 -h 2 -s 9 -i small.img ::
mcopy -i small.img A.TXT ::/
python3 - "$here/corpus" <<'PY'
import os, struct, sys
out = sys.argv[1]
def put(name, data):
    for d, f in ((name, "seed"), ("image_fuzz", "track-" + name.replace("_fuzz", ""))):
        os.makedirs(os.path.join(out, d), exist_ok=True)
        open(os.path.join(out, d, f), "wb").write(data)

d = open("in.86f", "rb").read()
offs = list(struct.unpack("<512I", d[8:2056]))
end = offs[2]
put("f86_fuzz", d[:8] + struct.pack("<2I", offs[0], offs[1]) + bytes(4 * 510) + d[2056:end])

d = bytearray(open("in.mfm", "rb").read())
e1, e2 = d[19:30], d[30:41]
o1, o2 = struct.unpack("<I", e1[7:11])[0], struct.unpack("<I", e2[7:11])[0]
s1, s2 = struct.unpack("<I", e1[3:7])[0], struct.unpack("<I", e2[3:7])[0]
base = 41
hdr = bytearray(d[:19]); hdr[7:9] = struct.pack("<H", 1)
e1 = e1[:7] + struct.pack("<I", base); e2 = e2[:7] + struct.pack("<I", base + s1)
put("hxc_mfm_fuzz", bytes(hdr + e1 + e2) + bytes(d[o1:o1 + s1]) + bytes(d[o2:o2 + s2]))

def chunks(b):
    at = 0
    while at + 12 <= len(b):
        size = struct.unpack(">I", b[at + 4:at + 8])[0]
        yield b[at:at + 4], b[at:at + 12 + size]
        at += 12 + size
def first(path, opener, count):
    # The chunks up to the count-th opener, and the end chunk.
    keep, seen = b"", 0
    for cid, c in chunks(open(path, "rb").read()):
        seen += cid == opener
        if seen > count or cid == b"END ":
            break
        keep += c
    return keep + b"END \0\0\0\0" + struct.pack(">I", 0x3D64AF78)
put("pri_fuzz", first("in.pri", b"TRAK", 2))
put("psi_fuzz", first("in.psi", b"SECT", 20))

d = bytearray(open("in.tc", "rb").read())
o = [struct.unpack(">H", d[0x305 + 2 * k:0x307 + 2 * k])[0] << 8 for k in range(2)]
n = [struct.unpack("<H", d[0x505 + 2 * k:0x507 + 2 * k])[0] for k in range(2)]
d[0x102] = 0
put("transcopy_fuzz", bytes(d[:max(o) + n[o.index(max(o))]]))

raw = open("small.img", "rb").read()
msa = struct.pack(">5H", 0x0E0F, 9, 1, 0, 1)
for k in range(4):
    msa += struct.pack(">H", 4608) + raw[k * 4608:(k + 1) * 4608]
put("msa_fuzz", msa)
d88 = bytearray(0x2B0)
d88[0x1B] = 0
for k in range(4):
    d88[0x20 + 4 * k:0x24 + 4 * k] = struct.pack("<I", len(d88))
    for s in range(9):
        d88 += bytes([k // 2, k % 2, s + 1, 2]) + struct.pack("<H", 9) + bytes(8) + struct.pack("<H", 512)
        d88 += raw[(k * 9 + s) * 512:(k * 9 + s + 1) * 512]
d88[0x1C:0x20] = struct.pack("<I", len(d88))
put("d88_fuzz", bytes(d88))
PY
