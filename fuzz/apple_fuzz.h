// The body of the Apple II file systems' fuzz targets: any bytes, bare or
// in a 2IMG file, as a disk the probe takes or leaves as it was; a volume
// it opens gives sane free space and names, and its whole tree is walked
// without reading outside the bytes, crashing or going round for ever.
// Every directory's short names are 8.3 names, distinct, with no control
// byte and nothing that makes a name a path; every long name is UTF-8 of
// at most max_long characters, none of them a control character.
#pragma once
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "base/cp437.h"
#include "disk_check.h"
#include "platform/drive/source.h"
#include "platform/image/sector/twomg.h"

namespace fuzzcheck {

using Probe = std::unique_ptr<dos::Volume> (*)(dos::Medium&);

inline void check_names(const std::vector<dos::DirEntry>& es, size_t max_long) {
  std::set<std::string> seen;
  for (const dos::DirEntry& e : es) {
    size_t n = strnlen(e.name, sizeof e.name);
    if (n == 0 || n == sizeof e.name || !seen.insert(e.name).second) __builtin_trap();
    const char* dot = strchr(e.name, '.');
    size_t base = dot ? size_t(dot - e.name) : n;
    if (base == 0 || base > 8 || (dot && (strchr(dot + 1, '.') || n - base - 1 > 3 || n - base - 1 == 0)))
      __builtin_trap();
    for (size_t i = 0; i < n; i++) {
      unsigned char c = static_cast<unsigned char>(e.name[i]);
      if (c < 0x20 || c == 0x7F || strchr("\\/:*? ", c)) __builtin_trap();
    }
    size_t chars = 0;
    for (size_t i = 0; i < e.long_name.size(); chars++) {
      char32_t u = dos::next_utf8(e.long_name, i);
      if (u == dos::kNotUtf8 || u < 0x20 || u == 0x7F) __builtin_trap();
    }
    if (chars > max_long) __builtin_trap();
    if (!e.dated && (e.fdate || e.ftime)) __builtin_trap();
  }
}

inline void walk_checked(dos::Volume& v, dos::DirPath& at, int& budget, size_t max_long) {
  std::vector<dos::DirEntry> es;
  if (--budget < 0 || !v.list(at, es)) return;
  check_names(es, max_long);
  for (const dos::DirEntry& e : es) {
    if (!(e.attrib & dos::FA_DIREC)) continue;
    at.push_back(e.name);
    walk_checked(v, at, budget, max_long);
    at.pop_back();
  }
}

inline int apple_disk(Probe probe, const char* name, size_t max_long, const uint8_t* data, size_t size) {
  dos::image::Raw raw;
  dos::Medium m;
  dos::image::Result r = dos::image::decode_twomg(data, size, raw);
  check(r, raw);
  if (r == dos::image::Result::decoded)
    m.bytes = std::make_unique<dos::DecodedSource>(&raw);
  else
    m.bytes = std::make_unique<dos::MemorySource>(data, size);
  auto v = probe(m);
  if (!v) {
    if (!m.bytes) __builtin_trap();  // a refusal leaves the bytes for the next probe
    return 0;
  }
  if (v->filesystem() != name) __builtin_trap();
  dos::dfree df;
  if (v->free_space(df) && (df.df_avail > df.df_total || uint32_t(df.df_bsec) * df.df_sclus > 65535))
    __builtin_trap();
  for (unsigned char c : v->label())
    if (c < 0x20) __builtin_trap();
  if (v->label().size() > 15 || v->serial().size() > 3) __builtin_trap();
  int budget = 64;
  dos::DirPath root;
  walk_checked(*v, root, budget, max_long);
  v->refresh();
  std::vector<dos::DirEntry> es;
  v->list({}, es);
  return 0;
}

}  // namespace fuzzcheck
