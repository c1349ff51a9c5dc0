// DiskCopy 4.2 images: known by their header's sizes and private word, the
// blocks given back whole with the disk's shape, and a FAT disk in one read
// through the drives as the raw image it wraps.
#include <gtest/gtest.h>

#include "platform/drive/drive.h"
#include "platform/image/image_file.h"
#include "platform/image/sector/diskcopy.h"
#include "support/diskcopy.h"
#include "support/fat_images.h"

namespace {

using namespace fjtest;
using dos::image::Raw;
using dos::image::Result;

std::vector<uint8_t> blocks(size_t n) {
  std::vector<uint8_t> b(n * 512);
  for (size_t i = 0; i < b.size(); i++) b[i] = uint8_t(i * 31 + i / 512);
  return b;
}

// Each size and format, with and without tags, through the recogniser
// from only the bytes it is given of a file's beginning: the blocks
// exactly, shaped where the format is one of the four disks.
TEST(DiskCopy, BlocksAndShape) {
  struct Case {
    uint8_t format;
    size_t blocks;
    bool tags;
    unsigned cylinders, heads, sectors, first;
  } cases[] = {
      {0, 800, false, 80, 1, 10, 0},   // 400K GCR
      {1, 1600, true, 80, 2, 10, 0},   // 800K GCR
      {2, 1440, false, 80, 2, 9, 1},   // 720K MFM
      {3, 2880, true, 80, 2, 18, 1},   // 1440K MFM
      {1, 800, false, 0, 0, 0, 1},     // a format whose size it is not
      {0xFF, 20, true, 0, 0, 0, 1},    // a disk of another size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + "/" + std::to_string(c.blocks));
    std::vector<uint8_t> data = blocks(c.blocks), img = diskcopy(data, c.format, c.tags);
    EXPECT_TRUE(dos::image::looks_decodable(img.data(), dos::image::kSignatureBytes, img.size()));
    EXPECT_STREQ(dos::image::format_name(img.data(), dos::image::kSignatureBytes, img.size()), "a DiskCopy image");
    Raw out;
    ASSERT_EQ(dos::image::decode_image(img.data(), img.size(), out), Result::decoded);
    EXPECT_TRUE(out.bytes == data);
    EXPECT_TRUE(out.holes.empty());
    EXPECT_EQ(out.cylinders, c.cylinders);
    EXPECT_EQ(out.heads, c.heads);
    EXPECT_EQ(out.sectors, c.sectors);
    EXPECT_EQ(out.first, c.first);
    EXPECT_EQ(out.sector, c.cylinders ? 512u : 0u);
  }
}

// A data checksum that does not hold (an emulator wrote to the disk) is
// read as it is; a header that does not hold together is no DiskCopy
// image, and the file is a raw one.
TEST(DiskCopy, ChecksumsAndHeaders) {
  std::vector<uint8_t> data = blocks(40), good = diskcopy(data, 0xFF, true);
  std::vector<uint8_t> summed = good;
  summed[0x4B] ^= 1;
  summed[0x4F] ^= 1;
  Raw out;
  ASSERT_EQ(dos::image::decode_diskcopy(summed.data(), summed.size(), out), Result::decoded);
  EXPECT_TRUE(out.bytes == data);

  using Image = std::vector<uint8_t>;
  struct Case {
    const char* what;
    void (*change)(Image&);
  } cases[] = {
      {"private word", [](Image& b) { b[0x53] = 0x01; }},
      {"name past its 63 bytes", [](Image& b) { b[0] = 64; }},
      // Each with the sizes still making up the file.
      {"data size not whole blocks", [](Image& b) { put_be32(b, 0x40, 40 * 512 + 40 * 12), put_be32(b, 0x44, 0); }},
      {"no data", [](Image& b) { b.resize(84), put_be32(b, 0x40, 0), put_be32(b, 0x44, 0); }},
      {"tags of 11 bytes a block", [](Image& b) { put_be32(b, 0x44, 40 * 11), b.resize(b.size() - 40); }},
      {"a byte short", [](Image& b) { b.pop_back(); }},
      {"a byte more", [](Image& b) { b.push_back(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image img = good;
    c.change(img);
    EXPECT_FALSE(dos::image::looks_decodable(img.data(), dos::image::kSignatureBytes, img.size()));
    EXPECT_EQ(dos::image::decode_diskcopy(img.data(), img.size(), out), Result::not_mine);
    EXPECT_TRUE(out.bytes.empty());
  }
}

// A 720K FAT disk that mformat made, in a DiskCopy image: the drives read
// the same tree from it as from the raw image.
TEST(DiskCopy, FatDiskInsideReadsAsTheRawImage) {
  Tree t;
  std::string raw = sample_image(t, "mformat -C -f 720 -i %s ::"), img = t / "sample.image";
  save(img, diskcopy(load(raw), 2));
  auto a = dos::open_drive(raw.c_str()), b = dos::open_drive(img.c_str());
  ASSERT_TRUE(a && b);
  Listing from_raw, from_image;
  ASSERT_TRUE(walk(*a, {}, from_raw));
  ASSERT_TRUE(walk(*b, {}, from_image));
  EXPECT_EQ(from_image, from_raw);
  EXPECT_EQ(b->filesystem(), "FAT12");
}

}  // namespace
