// Free space from the free-space record, as DOS programs multiplied it.
#include <gtest/gtest.h>

#include "control/control.h"

namespace {

TEST(FreeSpace, SixteenBitClusterProduct) {
  struct Case {
    dos::dfree df;
    uint32_t per_cluster;
    uint32_t free;
  } cases[] = {
      {{700, 713, 512, 2}, 1024, 716800},                  // a 720K floppy
      {{65535, 65535, 512, 64}, 32768, 2147450880u},       // a host drive at its cap
      {{100, 200, 512, 128}, 0, 0},                        // 65536 keeps no low bits
      {{3, 4, 4096, 17}, (4096 * 17) & 0xFFFF, 3 * ((4096 * 17) & 0xFFFF)},
      {{65535, 65535, 65535, 65535}, 1, 65535},            // 0xFFFE0001
      {{0, 0, 0, 0}, 0, 0},                                // a failed query
  };
  for (const Case& c : cases) {
    dfinfo = c.df;
    compute_free_space();
    EXPECT_EQ(bytes_per_cluster, c.per_cluster) << c.df.df_bsec << "x" << c.df.df_sclus;
    EXPECT_EQ(free_space, c.free) << c.df.df_bsec << "x" << c.df.df_sclus;
  }
}

}  // namespace
