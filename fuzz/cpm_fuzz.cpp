// Any bytes as a CP/M disk: the probe finds a disk definition or none,
// and a definition chosen by name reads whatever holds up of the
// directory; the whole tree is walked without reading outside the bytes,
// crashing or going round for ever. Names carry no control byte and are
// no path: no "\", "/", ":", "*" or "?", at most one dot; a long name is
// ASCII; the label is at most 11 characters of no control byte; the free
// space is within the disk's and its cluster within 16 bits.
#include <cstring>
#include <string>

#include "volume_check.h"
#include "platform/drive/fs/cpm.h"

namespace {

// Definitions of each kind: 8- and 16-bit block numbers, skews stepped
// and tabled, sectors of 128 to 1024 bytes.
const char* const kChosen[] = {"kpii", "ibm-3740", "cpcdata", "apple-do", "cf2dd", "pc1.2m", "xerox820", "osborne1"};

// CP/M's own promises beside every file system's: 7-bit printable names,
// user areas that hold no directories.
void check_names(dos::Volume& v, const dos::DirPath& at) {
  std::vector<dos::DirEntry> es;
  if (!v.list(at, es)) return;
  for (const dos::DirEntry& e : es) {
    for (unsigned char c : e.long_name)
      if (c < 0x20 || c > 0x7E) __builtin_trap();
    if ((e.attrib & dos::FA_DIREC) && !at.empty()) __builtin_trap();  // user areas hold no directories
    if (e.attrib & dos::FA_DIREC) check_names(v, {e.name});
  }
}

void check(std::unique_ptr<dos::Volume> v) {
  if (!v) return;
  check_names(*v, {});
  fuzzcheck::check_volume(*v, {11, 0, 12});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dos::Medium m;
  m.path = "fuzz.po";
  m.bytes = std::make_unique<dos::MemorySource>(data, size);
  check(dos::probe_cpm(m));
  if (size == 0) return 0;
  dos::choose_cpm_format(kChosen[data[size - 1] % (sizeof kChosen / sizeof *kChosen)]);
  m.bytes = std::make_unique<dos::MemorySource>(data, size);
  check(dos::probe_cpm(m));
  dos::choose_cpm_format(nullptr);
  return 0;
}
