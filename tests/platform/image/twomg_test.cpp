// 2IMG images, written by the tests' own writer: the disk comes back in
// the order the header names, with the shape that says which, and a
// header that does not hold together gives no disk.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/image/image_file.h"
#include "platform/image/sector/twomg.h"
#include "support/apple_disks.h"

namespace {

using dos::image::Raw;
using dos::image::Result;
using Bytes = std::vector<uint8_t>;

Bytes disk(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; i++) b[i] = uint8_t(i * 7 + i / 256);
  return b;
}

void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}

// The data whole and alone (not the comment after it), through the
// recogniser as through the decoder, and the shape of its order.
TEST(TwoImg, GivesTheDiskInTheHeadersOrder) {
  struct Case {
    uint32_t format;
    size_t size;
    unsigned cylinders, sectors, sector;
  };
  for (const Case& c : {Case{0, 143360, 35, 16, 256}, Case{1, 143360, 35, 8, 512}, Case{1, 819200, 200, 8, 512},
                        Case{1, 512 * 7, 7, 1, 512}, Case{0, 40 * 4096, 40, 16, 256}}) {
    SCOPED_TRACE(c.size);
    Bytes want = disk(c.size), file = fjtest::two_img(want, c.format);
    for (bool recogniser : {false, true}) {
      Raw out;
      Result r = recogniser ? dos::image::decode_image(file.data(), file.size(), out)
                            : dos::image::decode_twomg(file.data(), file.size(), out);
      ASSERT_EQ(r, Result::decoded);
      EXPECT_TRUE(out.bytes == want);
      EXPECT_TRUE(out.holes.empty());
      EXPECT_EQ(out.cylinders, c.cylinders);
      EXPECT_EQ(out.heads, 1u);
      EXPECT_EQ(out.sectors, c.sectors);
      EXPECT_EQ(out.sector, c.sector);
      EXPECT_EQ(out.first, 0u);
    }
  }
}

// A header with the data's length 0 gives it by its blocks.
TEST(TwoImg, ALengthOfNoneIsTheBlocks) {
  Bytes want = disk(280 * 512), file = fjtest::two_img(want, 1);
  put32(file, 28, 0);
  Raw out;
  ASSERT_EQ(dos::image::decode_twomg(file.data(), file.size() - 7, out), Result::decoded);
  EXPECT_TRUE(out.bytes == want);
}

TEST(TwoImg, RefusesWhatDoesNotHoldTogether) {
  struct Case {
    const char* what;
    void (*change)(Bytes&);
    Result want;
  };
  const Case cases[] = {
      {"another signature", [](Bytes& b) { b[3] = 'H'; }, Result::not_mine},
      {"a header cut short", [](Bytes& b) { b.resize(40); }, Result::damaged},
      {"nibbles", [](Bytes& b) { put32(b, 12, 2); }, Result::unread},
      {"an unknown format", [](Bytes& b) { put32(b, 12, 7); }, Result::unread},
      {"data past the file's end", [](Bytes& b) { put32(b, 24, 64 + 8); }, Result::damaged},
      {"an offset past the file's end", [](Bytes& b) { put32(b, 24, uint32_t(b.size() + 1)); }, Result::damaged},
      {"an offset into the signature", [](Bytes& b) { put32(b, 24, 4); }, Result::damaged},
      {"a length past the file's end", [](Bytes& b) { put32(b, 28, uint32_t(b.size())); }, Result::damaged},
      {"DOS order in no whole tracks", [](Bytes& b) { put32(b, 28, 143360 - 256); }, Result::damaged},
      {"DOS order of no data", [](Bytes& b) { put32(b, 28, 0); }, Result::damaged},
      {"ProDOS order in no whole blocks",
       [](Bytes& b) {
         put32(b, 12, 1);
         put32(b, 28, 1000);
       },
       Result::damaged},
  };
  for (const Case& c : cases) {
    Bytes file = fjtest::two_img(disk(143360), 0);
    c.change(file);
    Raw out;
    EXPECT_EQ(dos::image::decode_twomg(file.data(), file.size(), out), c.want) << c.what;
    EXPECT_TRUE(out.bytes.empty()) << c.what;
  }
  Bytes nibbles = fjtest::two_img(disk(232960), 2);
  EXPECT_STREQ(dos::image::format_name(nibbles.data(), nibbles.size()), "a 2IMG image");
}

}  // namespace
