// What the MFS and HFS fuzz targets check of a volume: the checks of every
// file system (volume_check.h), and the Mac's own: a label of at most 27
// bytes with no trailing blank, no serial, free space counted in
// allocation blocks of 512-byte sectors.
#pragma once
#include "volume_check.h"

namespace maccheck {

// The checks on a volume whose names are at most longest characters.
inline void check(dos::Volume& v, size_t longest) {
  std::string label = v.label();
  if (!label.empty() && label.back() == ' ') __builtin_trap();
  dos::dfree df;
  if (v.free_space(df) && (df.df_bsec != 512 || df.df_sclus == 0 || df.df_sclus > 64)) __builtin_trap();
  fuzzcheck::check_volume(v, {27, 0, longest});
}

}  // namespace maccheck
