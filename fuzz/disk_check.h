// What every decoder's fuzz target checks of the disk it is given, and a
// bounded walk of a drive's whole tree.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/image/disk_image.h"
#include "platform/drive/drive.h"

namespace fuzzcheck {

inline void check(dos::image::Result r, const dos::image::Raw& out) {
  if (r != dos::image::Result::decoded) return;
  if (out.bytes.size() > dos::image::kMaxDecoded) __builtin_trap();
  uint64_t at = 0;
  for (const auto& [from, to] : out.holes) {
    if (from < at || to <= from || to > out.bytes.size()) __builtin_trap();
    at = to;
  }
}

// For the decoders that promise it: a refusal leaves no disk behind.
inline void check_refused_empty(dos::image::Result r, const dos::image::Raw& out) {
  if (r != dos::image::Result::decoded && (!out.bytes.empty() || !out.holes.empty())) __builtin_trap();
}

inline void walk(dos::Volume& d, dos::DirPath& at, int& budget) {
  std::vector<dos::DirEntry> es;
  if (--budget < 0 || !d.list(at, es)) return;
  for (const dos::DirEntry& e : es) {
    if (e.name[0] == '.' || !(e.attrib & dos::FA_DIREC)) continue;
    at.push_back(e.name);
    walk(d, at, budget);
    at.pop_back();
  }
}

inline void walk(dos::Volume& d) {
  int budget = 64;
  dos::DirPath root;
  walk(d, root, budget);
}

}  // namespace fuzzcheck
