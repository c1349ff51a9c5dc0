// Finding a FAT volume on a disk (find_volume of fat_volume.h): the boot
// sector's BPB, a partition table, or the fixed geometry of a DOS 1.x floppy.
#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "platform/drive/fat_volume.h"

namespace dos::fat {
namespace {

bool pow2(uint32_t v) { return v && !(v & (v - 1)); }

// The figures a BPB gives, before they are checked.
struct Bpb {
  uint32_t bps, spc, reserved, nfats, root_entries, total, fat_sectors, root_cluster;
  bool fat16_size;  // the 16-bit FAT size field was used
};

// Checks the figures against each other and against the bytes there are
// from base to end; fills the layout when they hold together.
bool lay_out(const Bpb& b, uint64_t base, uint64_t end, Layout& l) {
  if (b.bps < 512 || b.bps > 4096 || !pow2(b.bps)) return false;
  if (!pow2(b.spc) || b.spc > 128) return false;
  if (b.reserved < 1 || b.nfats < 1 || b.total == 0 || b.fat_sectors == 0) return false;
  uint64_t root_sectors = (uint64_t(b.root_entries) * 32 + b.bps - 1) / b.bps;
  uint64_t meta = b.reserved + uint64_t(b.nfats) * b.fat_sectors + root_sectors;
  if (meta >= b.total) return false;
  uint64_t clusters = (b.total - meta) / b.spc;
  if (clusters == 0) return false;
  // A BPB that sizes its FAT only in the 32-bit field is FAT32, however few
  // its clusters; any other is FAT12 or FAT16 by its cluster count.
  int type = !b.fat16_size ? 32 : clusters < 4085 ? 12 : clusters < 65525 ? 16 : 0;
  if (type == 0) return false;
  if (type == 32) {
    if (b.root_entries != 0 || clusters > 0x0FFFFFF5) return false;
    if (b.root_cluster < 2 || b.root_cluster > clusters + 1) return false;
  } else if (b.root_entries == 0) {
    return false;
  }
  uint64_t fat_bytes = uint64_t(b.fat_sectors) * b.bps;
  uint64_t need = type == 12 ? ((clusters + 2) * 3 + 1) / 2 : (clusters + 2) * (type / 8);
  if (need > fat_bytes) return false;
  // The reserved sectors, every FAT and the fixed root must be on the disk;
  // clusters past its end only fail when they are read.
  if (base > end || meta * b.bps > end - base) return false;
  l.base = base;
  l.end = end;
  l.bps = b.bps;
  l.spc = b.spc;
  l.type = type;
  l.clusters = uint32_t(clusters);
  l.root_entries = b.root_entries;
  l.root_cluster = type == 32 ? b.root_cluster : 0;
  l.fat = base + uint64_t(b.reserved) * b.bps;
  l.fat_bytes = fat_bytes;
  l.root = l.fat + uint64_t(b.nfats) * fat_bytes;
  l.data = l.root + root_sectors * b.bps;
  return true;
}

bool from_bpb(const uint8_t* s, uint64_t base, uint64_t end, Layout& l) {
  Bpb b{};
  b.bps = le16(s + 11);
  b.spc = s[13];
  b.reserved = le16(s + 14);
  b.nfats = s[16];
  b.root_entries = le16(s + 17);
  b.total = le16(s + 19) ? le16(s + 19) : le32(s + 32);
  b.fat16_size = le16(s + 22) != 0;
  b.fat_sectors = b.fat16_size ? le16(s + 22) : le32(s + 36);
  b.root_cluster = le32(s + 44);
  return lay_out(b, base, end, l);
}

// The partition types that hold a FAT volume.
bool fat_partition(uint8_t t) {
  return t == 0x01 || t == 0x04 || t == 0x06 || t == 0x0B || t == 0x0C || t == 0x0E;
}

// The DOS 1.x floppies: 40 cylinders, and what the media byte tells.
struct Geo { uint8_t media; uint32_t heads, spt, spc, root_entries, fat_sectors; };
constexpr Geo kGeo[] = {
    {0xFE, 1, 8, 1, 64, 1},   // 160K
    {0xFC, 1, 9, 1, 64, 2},   // 180K
    {0xFF, 2, 8, 2, 112, 1},  // 320K
    {0xFD, 2, 9, 2, 112, 2},  // 360K
};
constexpr uint32_t kGeoCylinders = 40;

// DOS 1.x floppies carry no BPB: the first FAT's media byte tells the
// geometry. Sectors past it (a 41st or 42nd track a copier read) are left
// alone, as DOS leaves them.
bool from_media(Source& src, Layout& l) {
  uint8_t f[3];
  if (!src.read(512, f, 3) || f[1] != 0xFF || f[2] != 0xFF) return false;
  for (const Geo& g : kGeo) {
    uint64_t total = uint64_t(kGeoCylinders) * g.heads * g.spt, track = uint64_t(g.spt) * 512;
    uint64_t extra = src.size() - std::min(src.size(), total * 512);  // whole tracks, up to two cylinders
    if (f[0] != g.media || src.size() < total * 512 || extra % track || extra / track > 2 * g.heads)
      continue;
    Bpb b{512, g.spc, 1, 2, g.root_entries, uint32_t(total), g.fat_sectors, 0, true};
    return lay_out(b, 0, total * 512, l);
  }
  return false;
}

}  // namespace

bool media_geometry(uint8_t media, unsigned& cylinders, unsigned& heads, unsigned& sectors) {
  for (const Geo& g : kGeo)
    if (g.media == media) {
      cylinders = kGeoCylinders, heads = g.heads, sectors = g.spt;
      return true;
    }
  return false;
}

bool bpb_geometry(const uint8_t* s, uint64_t disk_size, unsigned& cylinders, unsigned& heads, unsigned& sectors,
                  unsigned& bytes) {
  Layout l;
  if (!from_bpb(s, 0, disk_size, l)) return false;
  uint32_t total = le16(s + 19) ? le16(s + 19) : le32(s + 32), spt = le16(s + 24), h = le16(s + 26);
  if (spt == 0 || spt > 255 || h == 0 || h > 255 || total % (spt * h) != 0) return false;
  cylinders = total / (spt * h), heads = h, sectors = spt, bytes = l.bps;
  return true;
}

bool find_volume(Source& src, Layout& l) {
  uint8_t s[512];
  if (!src.read(0, s, sizeof s)) return false;
  if (from_bpb(s, 0, src.size(), l)) return true;
  // A stale entry, or boot code that only looks like a partition table,
  // holds no volume: the next entry is tried, then the DOS 1.x geometry.
  if (s[510] == 0x55 && s[511] == 0xAA) {
    for (int i = 0; i < 4; i++) {
      const uint8_t* p = s + 446 + 16 * i;
      if ((p[0] & 0x7F) || !fat_partition(p[4])) continue;
      uint64_t base = uint64_t(le32(p + 8)) * 512;
      uint64_t end = base + uint64_t(le32(p + 12)) * 512;
      if (end > src.size()) end = src.size();
      uint8_t v[512];
      if (base < end && src.read(base, v, sizeof v) && from_bpb(v, base, end, l)) return true;
    }
  }
  return from_media(src, l);
}

}  // namespace dos::fat
