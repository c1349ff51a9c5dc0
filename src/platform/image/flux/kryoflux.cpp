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
#include "platform/image/flux/revolution.h"

namespace dos::image {
namespace {

constexpr unsigned kMaxTrack = 83;
constexpr size_t kRevolutions = 8;
// The flux of a stream's revolutions kept as they are walked to, for the
// loop: two revolutions of the most it takes.
constexpr size_t kKept = 2 * kMaxTrackCells;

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

// A walk along a stream, flux by flux, over its bytes where they lie:
// to_flux passes what comes before the next flux (padding, overflows,
// out-of-band blocks, handing each index pulse's stream position to
// `pulse`) and stops at it; take passes the flux and gives it. A flux the
// end cuts short, or the end block, ends the stream. The walk counts the
// flux it has passed, and sums them.
class Walk {
 public:
  explicit Walk(StreamBytes& s) : s_(&s), r_(s.data, s.have) {}
  template <class Pulse>
  bool to_flux(Pulse&& pulse) {
    if (!ended_ && r_.p != r_.end && *r_.p >= 0x0E) return true;  // the usual: a flux in one byte
    while (!ended_ && known(1)) {
      uint8_t b = *r_.p;
      if (b <= 0x07 || b == 0x0C || b >= 0x0E) {
        if (known(b <= 0x07 ? 2u : b == 0x0C ? 3u : 1u)) return true;
        break;
      }
      if (b <= 0x0A) known(b - 0x07u);
      else if (b == 0x0D && known(4)) known(4 + size_t(le16(r_.p + 2)));
      r_.skip(1);
      if (b <= 0x0A) {  // padding
        r_.skip(b - 0x08u);
        pos_ += b - 0x07u;
      } else if (b == 0x0B) {
        over_ += over_ < 0xFFFF0000u ? 0x10000 : 0;
        pos_++;
      } else {  // 0D: an out-of-band block
        uint8_t type = r_.u8();
        uint16_t size = r_.le16();
        Reader block = r_.sub(size);
        if (!r_.ok() || type == 0x0D) break;
        if (type == 0x02 && size >= 4) pulse(block.le32());
      }
    }
    ended_ = true;
    return false;
  }
  bool to_flux() {
    return to_flux([](uint32_t) {});
  }
  // Once to_flux has found one.
  uint32_t take() {
    uint8_t b = *r_.p;
    uint32_t v = b;
    unsigned len = 1;
    r_.p++;
    if (b <= 0x07) v = uint32_t(b << 8 | r_.u8()), len = 2;
    else if (b == 0x0C) v = r_.be16(), len = 3;
    v += over_;
    over_ = 0;
    pos_ += len;
    count_++;
    sum_ += v;
    return v;
  }
  // As to_flux() and take() in turn while the next flux are at hand in one
  // or two bytes and start before stream position q, each handed to keep;
  // stops before anything else, for them to go on.
  template <class Keep>
  void run(uint32_t q, Keep&& keep) {
    if (ended_) return;
    const uint8_t *p = r_.p, *e = r_.end;
    uint32_t pos = pos_, over = over_;
    size_t count = count_;
    uint64_t sum = sum_;
    while (pos < q && p != e) {
      uint32_t v = *p;
      unsigned len = 1;
      if (v <= 0x07 && e - p >= 2) v = v << 8 | p[1], len = 2;
      else if (v < 0x0E) break;
      v += over;
      over = 0, p += len, pos += len, count++, sum += v;
      keep(v);
    }
    r_.p = p, pos_ = pos, over_ = over, count_ = count, sum_ = sum;
  }
  uint32_t position() const { return pos_; }  // the stream position of the flux to_flux found
  size_t count() const { return count_; }
  uint64_t sum() const { return sum_; }

 private:
  // True when k bytes from here are known, once as many more of the
  // stream as that takes are.
  bool known(size_t k) {
    if (r_.left() >= k) return true;
    if (!r_.ok()) return false;
    while (size_t(s_->data + s_->have - r_.p) < k && s_->more()) {
    }
    r_.end = s_->data + s_->have;
    return r_.left() >= k;
  }

  StreamBytes* s_;
  Reader r_;
  uint32_t pos_ = 0, over_ = 0;
  size_t count_ = 0;
  uint64_t sum_ = 0;
  bool ended_ = false;
};

// Where the stream's first revolutions start, `most` of them at most: for
// each index pulse in the stream's order, a walk stopped at the flux it
// fell in (the first that starts at or after its position), a pulse whose
// flux is no later than the one before passed over. The pulses are found
// by one walk, and their flux by another that only moves on: a pulse
// before the last one found is passed over, so the second walk's flux
// come in order. Without two of them, the stream's start and end: all of
// it as one revolution. The walks go no further than the starts asked for
// so far: a side done at its first good revolution is walked no further
// than its end.
class Revolutions {
 public:
  // The flux the walk to the pulses passes are kept in `kept` (what it held
  // is let go) from the first pulse's on, as many as kKept.
  Revolutions(StreamBytes& s, size_t most, std::vector<uint32_t>& kept)
      : start_(s), pulses_(start_), flux_(start_), most_(most), kept_(kept) {
    kept_.clear();
  }
  // The start of revolution i (its end is the start of i + 1), or null
  // when the stream has no more.
  const Walk* start(size_t i) {
    auto pulse = [this](uint32_t q) {
      if (index_.size() >= most_ || (!index_.empty() && q <= last_)) return;
      last_ = q;
      auto keep = [this](uint32_t v) {
        if (!index_.empty() && kept_.size() < kKept) kept_.push_back(v);
      };
      for (;;) {
        flux_.run(q, keep);
        if (!flux_.to_flux() || flux_.position() >= q) break;
        keep(flux_.take());
      }
      if (index_.empty() || flux_.count() > index_.back().count()) index_.push_back(flux_);
    };
    while (!done_ && index_.size() <= i) {
      if (index_.size() < most_) pulses_.run(UINT32_MAX, [](uint32_t) {});
      if (index_.size() < most_ && pulses_.to_flux(pulse)) {
        pulses_.take();
        continue;
      }
      done_ = true;
      if (index_.size() < 2) index_ = {start_, pulses_}, kept_.clear();
    }
    return i < index_.size() ? &index_[i] : nullptr;
  }
  // The n flux from `from` (a start), where all of them were kept; else null.
  const uint32_t* kept(const Walk& from, size_t n) const {
    size_t at = from.count() - index_[0].count();
    return index_[0].count() <= from.count() && at <= kept_.size() && n <= kept_.size() - at ? kept_.data() + at
                                                                                           : nullptr;
  }

 private:
  const Walk start_;
  Walk pulses_, flux_;
  std::vector<Walk> index_;
  size_t most_;
  std::vector<uint32_t>& kept_;
  uint32_t last_ = 0;
  bool done_ = false;
};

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
  std::vector<StreamBytes> held(members.size());
  std::vector<NamedStream> streams;
  for (size_t i = 0; i < members.size(); i++) {
    held[i].data = members[i].bytes.data(), held[i].have = members[i].bytes.size();
    streams.push_back({members[i].name, &held[i]});
  }
  return decode_kryoflux_streams(streams, out);
}

Result decode_kryoflux_streams(const std::vector<NamedStream>& streams, Raw& out) {
  out = Raw{};
  // As is_kryoflux_member, of what is known of the stream.
  auto is_stream = [](const NamedStream& s, unsigned& track, unsigned& head) {
    if (!track_of(s.name, track, head)) return false;
    while (s.bytes->have < 4 && s.bytes->more()) {
    }
    return s.bytes->have >= 4 && s.bytes->data[0] == 0x0D;
  };
  bool any = false, odd = false;
  for (const NamedStream& s : streams) {
    unsigned track, head;
    if (!is_stream(s, track, head)) continue;
    any = true;
    odd |= track % 2 == 1;
  }
  if (!any) return Result::not_mine;
  FluxDisk disk;
  Revolution rev;
  std::vector<uint32_t> kept;
  bool read[kMaxTrack + 1][2] = {};
  for (const NamedStream& s : streams) {
    unsigned track, head;
    // Of streams of the same name in other folders, the first in name
    // order is the side's.
    if (!is_stream(s, track, head) || read[track][head]) {
      s.bytes->done();
      continue;
    }
    read[track][head] = true;
    s.bytes->begin();
    Revolutions index(*s.bytes, kRevolutions + 1, kept);
    disk.begin(odd ? track : track / 2, head);
    for (size_t r = 0; r < kRevolutions && disk.wants_more() && index.start(r + 1); r++) {
      // Its flux as far as the loop takes them (as the walk to its end
      // kept them, or walked again); its length, all of them.
      const Walk from = *index.start(r), to = *index.start(r + 1);
      size_t n = std::min(to.count() - from.count(), kMaxTrackCells);
      rev.clear();
      rev.sum = to.sum() - from.sum();
      const uint32_t* flux = index.kept(from, n);
      if (!flux) {
        Walk w = from;
        for (size_t k = n; k > 0 && w.to_flux(); k--) rev.flux.push_back(w.take());
        flux = rev.flux.data(), n = rev.flux.size();
      }
      if (!disk.revolution(flux, n, rev.length(0))) return Result::too_large;
    }
    s.bytes->done();
  }
  return disk.build(out);
}

}  // namespace dos::image
