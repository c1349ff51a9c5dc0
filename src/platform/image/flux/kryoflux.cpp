// KryoFlux streams: flux intervals in ticks of the sample clock (about
// 24.03 MHz), coded in one byte (0E-FF), two (00-07 and a byte) or three
// (0C and two bytes), an 0B adding 65536 to the next; 08-0A pad one to
// three bytes; 0D opens an out-of-band block: its type, a 16-bit size and
// as many bytes. Of those an index block (type 2) gives the stream
// position of the flux the index pulse fell in, and type 0D ends the
// stream. Stream positions count the bytes outside out-of-band blocks.
#include "platform/image/flux/kryoflux.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/bytes.h"
#include "platform/image/codec/pll.h"

namespace dos::image {
namespace {

constexpr unsigned kMaxTrack = 83;
constexpr size_t kRevolutions = 8;

// The cylinder and head a member's name gives, or false.
bool track_of(const std::string& name, unsigned& track, unsigned& head) {
  size_t slash = name.find_last_of('/');
  std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
  // "track", two digits, ".", the head, ".raw"
  if (base.size() != 13 || base.compare(0, 5, "track") != 0 || base[7] != '.' ||
      base.compare(9, 4, ".raw") != 0)
    return false;
  if (!isdigit(uint8_t(base[5])) || !isdigit(uint8_t(base[6])) || (base[8] != '0' && base[8] != '1')) return false;
  track = unsigned((base[5] - '0') * 10 + (base[6] - '0'));
  head = unsigned(base[8] - '0');
  return track <= kMaxTrack;
}

// The flux of one stream, each one's stream position in at, and where in
// it each index pulse fell (as the number of the flux it fell in).
void read_stream(const std::vector<uint8_t>& s, std::vector<uint32_t>& flux, std::vector<uint32_t>& at,
                 std::vector<size_t>& index) {
  flux.clear();
  at.clear();
  index.clear();
  std::vector<uint32_t> pulses;  // each index pulse's stream position
  // Every flux takes a byte at least.
  flux.reserve(s.size());
  at.reserve(s.size());
  Reader r(s.data(), s.size());
  uint32_t pos = 0, over = 0;
  auto add = [&](uint32_t v, unsigned len) {
    flux.push_back(v + over);
    at.push_back(pos);
    over = 0;
    pos += len;
  };
  while (r.left() > 0) {
    uint8_t b = r.u8();
    if (b <= 0x07) {
      uint8_t low = r.u8();
      if (!r.ok()) break;
      add(uint32_t(b << 8 | low), 2);
    } else if (b <= 0x0A) {  // padding
      r.skip(b - 0x08u);
      pos += b - 0x07u;
    } else if (b == 0x0B) {
      over += over < 0xFFFF0000u ? 0x10000 : 0;
      pos++;
    } else if (b == 0x0C) {
      uint16_t v = r.be16();
      if (!r.ok()) break;
      add(v, 3);
    } else if (b == 0x0D) {
      uint8_t type = r.u8();
      uint16_t size = r.le16();
      Reader block = r.sub(size);
      if (!r.ok() || type == 0x0D) break;
      if (type == 0x02 && size >= 4) pulses.push_back(block.le32());
    } else {
      add(b, 1);
    }
  }
  // An index pulse's flux is the first that starts at or after its
  // position; the pulses are in order.
  for (uint32_t q : pulses) {
    size_t k = size_t(std::lower_bound(at.begin(), at.end(), q) - at.begin());
    if (index.empty() || k > index.back()) index.push_back(k);
  }
}

}  // namespace

bool is_kryoflux_name(const std::string& name) {
  unsigned track, head;
  return track_of(name, track, head);
}

bool is_kryoflux_member(const Member& m) {
  unsigned track, head;
  return track_of(m.name, track, head) && m.bytes.size() >= 4 && m.bytes[0] == 0x0D;
}

Result decode_kryoflux_members(const std::vector<Member>& members, Raw& out) {
  out = Raw{};
  bool any = false, odd = false;
  for (const Member& m : members) {
    unsigned track, head;
    if (!is_kryoflux_member(m)) continue;
    track_of(m.name, track, head);
    any = true;
    odd |= track % 2 == 1;
  }
  if (!any) return Result::not_mine;
  FluxDisk disk;
  std::vector<uint32_t> flux, at;
  std::vector<size_t> index;
  for (const Member& m : members) {
    unsigned track, head;
    if (!is_kryoflux_member(m)) continue;
    track_of(m.name, track, head);
    read_stream(m.bytes, flux, at, index);
    disk.begin(odd ? track : track / 2, head);
    if (index.size() < 2) {  // no whole revolution: all of it as one
      if (!disk.revolution(flux.data(), flux.size(), 0)) return Result::too_large;
      continue;
    }
    for (size_t r = 0; r + 1 < index.size() && r < kRevolutions && disk.wants_more(); r++)
      if (!disk.revolution(flux.data() + index[r], index[r + 1] - index[r], 0)) return Result::too_large;
  }
  return disk.build(out);
}

}  // namespace dos::image
