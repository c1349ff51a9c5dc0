// Any bytes as a CP/M disk: the probe finds a disk definition or none,
// and a definition chosen by name reads whatever holds up of the
// directory; the whole tree is walked without reading outside the bytes,
// crashing or going round for ever. Names carry no control byte and are
// no path: no "\", "/", ":", "*" or "?", at most one dot; a long name is
// ASCII; the label is at most 11 characters of no control byte; the free
// space is within the disk's and its cluster within 16 bits.
#include <cstring>
#include <string>

#include "disk_check.h"
#include "platform/drive/fs/cpm.h"

namespace {

// Definitions of each kind: 8- and 16-bit block numbers, skews stepped
// and tabled, sectors of 128 to 1024 bytes.
const char* const kChosen[] = {"kpii", "ibm-3740", "cpcdata", "apple-do", "cf2dd", "pc1.2m", "xerox820", "osborne1"};

void check_names(dos::Volume& v, const dos::DirPath& at) {
  std::vector<dos::DirEntry> es;
  if (!v.list(at, es)) return;
  for (const dos::DirEntry& e : es) {
    size_t n = strnlen(e.name, sizeof e.name);
    if (n == 0 || n == sizeof e.name) __builtin_trap();
    int dots = 0;
    for (size_t i = 0; i < n; i++) {
      unsigned char c = static_cast<unsigned char>(e.name[i]);
      if (c < 0x20 || strchr("\\/:*?", c)) __builtin_trap();
      dots += c == '.';
    }
    if (dots > 1) __builtin_trap();
    for (unsigned char c : e.long_name)
      if (c < 0x20 || c > 0x7E) __builtin_trap();
    if ((e.attrib & dos::FA_DIREC) && !at.empty()) __builtin_trap();  // user areas hold no directories
    if (!e.dated && (e.fdate || e.ftime)) __builtin_trap();
    if (e.attrib & dos::FA_DIREC) check_names(v, {e.name});
  }
}

void check(std::unique_ptr<dos::Volume> v) {
  if (!v) return;
  dos::dfree df;
  if (v->free_space(df) && (df.df_avail > df.df_total || uint32_t(df.df_bsec) * df.df_sclus > 65535))
    __builtin_trap();
  std::string label = v->label();
  if (label.size() > 11) __builtin_trap();
  for (unsigned char c : label)
    if (c < 0x20) __builtin_trap();
  if (!v->serial().empty() || v->create_file({}, "X") != nullptr) __builtin_trap();
  check_names(*v, {});
  fuzzcheck::walk(*v);
  v->refresh();
  fuzzcheck::walk(*v);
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
