// Archival images for tests: the committed samples, the real tools that make
// every format from a raw image, and what any decoder may give back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/fat_images.h"
#include "platform/image/disk_image.h"

namespace fjtest {

// The samples made by other programs than the tools below.
inline const std::string kArchivalSamples = FJ_SOURCE_DIR "/tests/fixtures/archival/";

// The large flux images, read where the machine's shared fixtures keep them,
// beside the source tree. A build from the source alone (a Debian package's)
// has none; a test that reads them then skips, saying so.
inline const std::string kSharedBitstream = FJ_SHARED_FIXTURES "/bitstream/";
#define FJ_NEEDS_SHARED_FIXTURES()                                                      \
  if (!std::filesystem::is_directory(fjtest::kSharedBitstream))                         \
  GTEST_SKIP() << "no shared fixtures at " << fjtest::kSharedBitstream

struct Maker {
  const char* name;     // the image's file name
  const char* command;  // %i is the raw image, %o the image made of it
};

inline const Maker kMakers[] = {
    {"disk.imd", "dsktrans -itype raw -otype imd %i %o >/dev/null 2>&1"},
    {"disk.cqm", "dsktrans -itype raw -otype qm %i %o >/dev/null 2>&1"},
    {"disk.td0", "dsktrans -itype raw -otype tele %i %o >/dev/null 2>&1"},
    {"disk.dsk", "dsktrans -itype raw -otype edsk %i %o >/dev/null 2>&1"},
    {"disk.img.gz", "gzip -c %i > %o"},
    {"disk.img.xz", "xz -c %i > %o"},
    {"disk.img.bz2", "bzip2 -c %i > %o"},
    {"disk.imz", "zip -q -j %o %i"},
    {"disk.7z", "7z a -bd -bso0 %o %i"},
};

// A maker's command for the raw image in and the image out.
inline std::string make_command(std::string cmd, const std::string& in, const std::string& out) {
  cmd.replace(cmd.find("%i"), 2, q(in));
  cmd.replace(cmd.find("%o"), 2, q(out));
  return cmd;
}

// Whatever the outcome, what comes back is a disk or nothing, and its
// holes lie inside it in order.
inline void expect_sane(dos::image::Result r, const dos::image::Raw& out) {
  if (r != dos::image::Result::decoded) {
    EXPECT_TRUE(out.bytes.empty() && out.holes.empty());
    return;
  }
  EXPECT_LE(out.bytes.size(), dos::image::kMaxDecoded);
  uint64_t at = 0;
  for (auto [from, to] : out.holes) {
    EXPECT_LE(at, from);
    EXPECT_LT(from, to);
    at = to;
  }
  EXPECT_LE(at, out.bytes.size());
}

}  // namespace fjtest
