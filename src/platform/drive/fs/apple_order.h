// What the Apple II's two file systems share: the 5¼" disk's 16-sector
// tracks of 256-byte sectors, which an image keeps in DOS 3.3's order of
// sectors (".do", most ".dsk") or in ProDOS's, two sectors to a 512-byte
// block (".po", and every larger disk); which orders a medium may be in;
// and the characters of the machine's names. Inline: there is no
// apple_order.cpp.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/drive/source.h"
#include "platform/drive/volume.h"

namespace dos::apple {

constexpr unsigned kSectors = 16;  // a track's
constexpr uint64_t kTrackBytes = kSectors * 256;
// A 5¼" drive steps over at most 50 tracks (DOS 3.3's bitmap has room for
// no more): a larger image in whole tracks is not such a disk.
constexpr unsigned kMaxTracks = 50;

enum class Order { dos, prodos };

// The place in a track, in the other order, of a sector numbered in one:
// the table goes both ways. DOS 3.3 lays its sectors on the physical ones
// backwards (0, 13, 11, …, 15), ProDOS a block's halves forwards by two
// (0, 2, 4, …, 15), so that sectors 0 and 15 alone are in the same place.
inline unsigned other_order(unsigned s) {
  static constexpr uint8_t kSwap[kSectors] = {0, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 15};
  return kSwap[s % kSectors];
}

// DOS 3.3's sector (track, sector) of an image in order o; false when it
// lies outside the image or cannot be read.
inline bool read_sector(Source& src, Order o, unsigned track, unsigned sector, uint8_t* buf) {
  if (sector >= kSectors) return false;
  unsigned at = o == Order::dos ? sector : other_order(sector);
  return src.read(track * kTrackBytes + at * 256u, buf, 256);
}

// ProDOS's block b of an image in order o: on a DOS-ordered disk, its two
// halves are two sectors of track b / 8.
inline bool read_block(Source& src, Order o, uint32_t b, uint8_t* buf) {
  if (o == Order::prodos) return src.read(uint64_t(b) * 512, buf, 512);
  unsigned track = b / 8, half = b % 8 * 2;
  return src.read(track * kTrackBytes + other_order(half) * 256u, buf, 256) &&
         src.read(track * kTrackBytes + other_order(half + 1) * 256u, buf + 256, 256);
}

// The orders a medium's bytes may be in, the likelier first; their count.
// A decoded disk's shape names its order (sectors of 256 bytes, 16 a
// track: DOS 3.3's; blocks of 512 bytes: ProDOS's); other bytes may be in
// either where they are whole tracks of a 5¼" disk, ProDOS's first when the
// path ends in ".po" (before a ".gz", ".xz" or ".bz2"), else DOS 3.3's, as
// most ".dsk" images are; any other size can only be ProDOS's blocks.
inline int orders(const Medium& m, Order out[2]) {
  if (const image::Raw* d = m.bytes->decoded(); d && d->sector == 256 && d->sectors == kSectors) {
    out[0] = Order::dos;
    return 1;
  } else if (d && d->sector == 512) {
    out[0] = Order::prodos;
    return 1;
  }
  uint64_t n = m.bytes->size();
  if (n == 0 || n % kTrackBytes != 0 || n / kTrackBytes > kMaxTracks) {
    out[0] = Order::prodos;
    return 1;
  }
  std::string_view path = m.path ? m.path : "";
  for (const char* packed : {".gz", ".xz", ".bz2"})
    if (path.size() > std::strlen(packed) && path.substr(path.size() - std::strlen(packed)) == packed) {
      path.remove_suffix(std::strlen(packed));
      break;
    }
  size_t dot = path.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? "" : path.substr(dot + 1);
  bool po = ext.size() == 2 && (ext[0] | 0x20) == 'p' && (ext[1] | 0x20) == 'o';
  out[0] = po ? Order::prodos : Order::dos;
  out[1] = po ? Order::dos : Order::prodos;
  return 2;
}

// The character the Apple II's screen shows for a byte of a name: its low
// seven bits, the eighth being the screen's normal or inverse video. A
// control code shows as the capital or sign 64 places on (a name may hide
// one, which CATALOG prints to the screen unseen), DEL as the shaded block
// the IIe draws; nothing of a name is then a control character.
inline char32_t apple_char(uint8_t b) {
  b &= 0x7F;
  if (b < 0x20) return char32_t(b + 0x40);
  return b == 0x7F ? U'\u2592' : char32_t(b);
}

// The name a short name is made of for a file of a type: its own, with the
// type's three letters for an extension where it has none of its own.
inline std::string typed_name(const std::string& name, const char* type) {
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0 && dot + 1 < name.size()) return name;
  return name + "." + type;
}

}  // namespace dos::apple
