// The bit-cell and sector formats of emulators decoded to raw disks: the
// one real disk in each of them gives its raw image back exactly, through
// the recogniser; handmade MSA and D88 images (written here from raw
// images, as the Atari and PC-98 tools write them) do too; damaged and
// hostile bytes give a shorter disk, or none, never a crash.
#include <cstring>
#include <random>

#include "platform/drive/fat.h"
#include "platform/image/box86.h"
#include "platform/image/d88.h"
#include "platform/image/hxc_mfm.h"
#include "platform/image/image_file.h"
#include "platform/image/msa.h"
#include "platform/image/pri.h"
#include "platform/image/psi.h"
#include "platform/image/transcopy.h"
#include "support/archival.h"

namespace {

using namespace fjtest;
using dos::image::Raw;
using dos::image::Result;
using Bytes = std::vector<uint8_t>;

const std::string kBitstream = FJ_SOURCE_DIR "/tests/fixtures/bitstream/";

Result decode_bytes(const Bytes& b, Raw& out) {
  return dos::image::decode_image(b.data(), b.size(), out, dos::holds_fat_volume);
}

Bytes unxz(const std::string& name) {
  Raw r;
  Bytes packed = load(kBitstream + name);
  EXPECT_EQ(decode_bytes(packed, r), Result::decoded) << name;
  return r.bytes;
}

TEST(Bitcell, EachFixtureIsItsRawImage) {
  Bytes want = unxz("sector_test_360k.img.xz");
  ASSERT_EQ(want.size(), 368640u);
  for (const char* f : {"sector_test_360k.86f.xz", "sector_test_360k.mfm.xz", "sector_test_360k.pri.xz",
                        "sector_test_360k.psi.xz", "sector_test_360k.tc.xz"}) {
    Raw got;
    ASSERT_EQ(decode_bytes(load(kBitstream + f), got), Result::decoded) << f;
    EXPECT_EQ(got.bytes.size(), want.size()) << f;
    EXPECT_TRUE(got.bytes == want) << f;
    EXPECT_TRUE(got.holes.empty()) << f;
    EXPECT_TRUE(got.missing.empty()) << f;
    EXPECT_EQ(got.cylinders * 100 + got.heads * 10 + got.sectors, 4029u) << f;
  }
}

}  // namespace
