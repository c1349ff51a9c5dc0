// The recogniser: each decoder in turn, then the containers.
#include "platform/image/image_file.h"

#include <cstring>

#include "platform/image/container.h"
#include "platform/image/copyqm.h"
#include "platform/image/hfe.h"
#include "platform/image/imd.h"
#include "platform/image/kryoflux.h"
#include "platform/image/mfi.h"
#include "platform/image/scp.h"
#include "platform/image/teledisk.h"

namespace dos::image {
namespace {

using Decoder = Result (*)(const uint8_t*, size_t, Raw&);

struct Format {
  const char* signature;
  size_t length;
  Decoder decode;
};

const Format kFormats[] = {
    {"IMD ", 4, decode_imd},
    {"TD", 2, decode_teledisk},  // normal
    {"td", 2, decode_teledisk},  // advanced compression
    {"CQ\x14", 3, decode_copyqm},
    {"HXCPICFE", 8, decode_hfe},  // version 1
    {"HXCHFEV3", 8, decode_hfe},
    {"SCP", 3, decode_scp},
    {"MAMEFLOP", 8, decode_mfi},  // the rest of the signature is the decoder's to check
    {"MESSFLOP", 8, decode_mfi},
};

bool is_archival(const uint8_t* data, size_t n) {
  for (const Format& f : kFormats)
    if (n >= f.length && memcmp(data, f.signature, f.length) == 0) return true;
  return false;
}

// Tries each archival format on bytes that are no container.
Result decode_archival(const uint8_t* data, size_t n, Raw& out) {
  for (const Format& f : kFormats)
    if (n >= f.length && memcmp(data, f.signature, f.length) == 0) return f.decode(data, n, out);
  return Result::not_mine;
}

// A member as a disk: decoded if archival (then *archival is set), else
// taken as raw.
Result member_disk(Member& m, Raw& out, bool* archival = nullptr) {
  Result r = decode_archival(m.bytes.data(), m.bytes.size(), out);
  if (archival) *archival = r != Result::not_mine;
  if (r != Result::not_mine) return r;
  out.bytes = std::move(m.bytes);
  out.holes.clear();
  return Result::decoded;
}

}  // namespace

bool looks_decodable(const uint8_t* head, size_t n) { return is_archival(head, n) || is_container(head, n); }

Result decode_image(const uint8_t* data, size_t n, Raw& out, DiskTest holds_disk) {
  if (!is_container(data, n)) return decode_archival(data, n, out);
  std::vector<Member> members;
  Result r = unpack_container(data, n, members);
  if (r != Result::decoded) return r;
  if ((r = decode_kryoflux_members(members, out)) != Result::not_mine) return r;
  if (members.size() == 1) return member_disk(members[0], out);
  for (Member& m : members) {
    bool archival;
    Raw disk;
    if (member_disk(m, disk, &archival) == Result::decoded && (archival || (holds_disk && holds_disk(disk)))) {
      out = std::move(disk);
      return Result::decoded;
    }
  }
  return Result::damaged;
}

}  // namespace dos::image
