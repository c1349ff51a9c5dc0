// Any bytes as KryoFlux streams: the input split at each "\n--\n" into
// members track00.0.raw, track00.1.raw, track01.0.raw, ... gives a disk
// with its holes inside it, or none, without crashing or hanging.
#include <cstring>
#include <string>
#include <vector>

#include "platform/image/flux/kryoflux.h"

#include "disk_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<dos::image::Member> members;
  const uint8_t* end = data + size;
  for (const uint8_t* p = data; p <= end && members.size() < 8;) {
    const uint8_t* q = p;
    while (q + 4 <= end && memcmp(q, "\n--\n", 4) != 0) q++;
    if (q + 4 > end) q = end;
    char name[32];
    snprintf(name, sizeof name, "track%02zu.%zu.raw", members.size() / 2, members.size() % 2);
    members.push_back({name, std::vector<uint8_t>(p, q)});
    p = q + 4;
  }
  dos::image::Raw out;
  dos::image::Result r = dos::image::decode_kryoflux_members(members, out);
  fuzzcheck::check(r, out);
  fuzzcheck::check_refused_empty(r, out);
  return 0;
}
