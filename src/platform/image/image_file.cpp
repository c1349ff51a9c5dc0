// The recogniser: each decoder in turn, then the containers.
#include "platform/image/image_file.h"

#include <cstring>

#include "platform/image/container.h"
#include "platform/image/copyqm.h"
#include "platform/image/hfe.h"
#include "platform/image/imd.h"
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
Result member_disk(std::vector<uint8_t>& bytes, Raw& out, bool* archival) {
  Result r = decode_archival(bytes.data(), bytes.size(), out);
  *archival = r != Result::not_mine;
  if (r != Result::not_mine) return r;
  out.bytes = std::move(bytes);
  out.holes.clear();
  return Result::decoded;
}

}  // namespace

bool looks_decodable(const uint8_t* head, size_t n) { return is_archival(head, n) || is_container(head, n); }

Result decode_image(const uint8_t* data, size_t n, Raw& out, DiskTest holds_disk) {
  if (!is_container(data, n)) return decode_archival(data, n, out);
  return unpack_container(data, n, out, [holds_disk](std::vector<uint8_t>& bytes, Raw& disk, bool* wanted) {
    bool archival;
    Result r = member_disk(bytes, disk, &archival);
    *wanted = r == Result::decoded && (archival || (holds_disk && holds_disk(disk)));
    return r;
  });
}

}  // namespace dos::image
