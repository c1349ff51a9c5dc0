// TeleDisk images decoded to raw disks: the image TeleDisk made with
// advanced compression and the images dsktrans makes from mformat disks
// give their raw images back exactly; handmade images show what a missing,
// unreadable, duplicated or misplaced sector becomes; damaged images give a
// shorter disk or none, never a crash.
#include <random>

#include "platform/image/codec/lzh.h"
#include "platform/image/sector/teledisk.h"
#include "support/archival.h"

namespace {

using namespace fjtest;
using dos::image::Raw;
using dos::image::Result;
using Bytes = std::vector<uint8_t>;
using Holes = std::vector<std::pair<uint64_t, uint64_t>>;

Result decode(const Bytes& b, Raw& out) { return dos::image::decode_teledisk(b.data(), b.size(), out); }

uint16_t td_crc(const uint8_t* p, size_t n) { return dos::image::teledisk_crc(p, n); }

// The CRC every header is checked with, against values known from outside:
// the CRC-16 catalogue's check value for this polynomial and preset, and
// the header of the image TeleDisk itself made.
TEST(TeleDisk, TheHeadersCrcGivesKnownValues) {
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(td_crc(check, sizeof check), 0x0FB3);
  EXPECT_EQ(td_crc(nullptr, 0), 0);
  Bytes made = load(kArchivalSamples + "sector_test_360k.td0");
  EXPECT_EQ(td_crc(made.data(), 10), made[10] | made[11] << 8);
}

// An advanced-compression stream of the given bytes, as an encoder would
// write it: literals, and runs of one byte as copies of the byte before.
struct LzhWriter {
  dos::image::LzhTree tree;
  Bytes out;
  uint64_t bits = 0;
  void bit(unsigned b) {
    if (bits % 8 == 0) out.push_back(0);
    if (b) out.back() |= uint8_t(0x80 >> (bits % 8));
    bits++;
  }
  void symbol(unsigned c) {
    for (uint8_t b : tree.encode(c)) bit(b);
  }
  // len (3 to 60) bytes copied from the one just written: the length's
  // symbol, then position 0 in the shortest position code (3 bits of 0 and 6
  // of the position).
  void repeat(unsigned len) {
    symbol(253 + len);
    for (int k = 0; k < 9; k++) bit(0);
  }
  LzhWriter& bytes(const Bytes& b) {
    for (uint8_t v : b) symbol(v);
    return *this;
  }
  LzhWriter& run(uint8_t v, size_t n) {
    symbol(v);
    for (n--; n >= 3;) {
      unsigned k = unsigned(std::min<size_t>(n, 60));
      repeat(k), n -= k;
    }
    for (; n > 0; n--) symbol(v);
    return *this;
  }
};

// An advanced image of the given version: a header, then the stream.
Bytes advanced(uint8_t version, const Bytes& stream) {
  Bytes b = {'t', 'd', 0, 0, version, 0, 1, 0, 0, 2};
  uint16_t crc = td_crc(b.data(), 10);
  b.push_back(uint8_t(crc)), b.push_back(uint8_t(crc >> 8));
  b.insert(b.end(), stream.begin(), stream.end());
  return b;
}

// A handmade, uncompressed image.
struct Td {
  Bytes b;
  explicit Td(const std::string& comment = "") {
    b = {'T', 'D', 0, 0, 0x15, 0, 1, uint8_t(comment.empty() ? 0 : 0x80), 0, 2};
    uint16_t crc = td_crc(b.data(), 10);
    b.push_back(uint8_t(crc)), b.push_back(uint8_t(crc >> 8));
    if (!comment.empty()) {
      Bytes h = {0, 0, uint8_t(comment.size()), uint8_t(comment.size() >> 8), 124, 11, 24, 10, 30, 0};
      h.insert(h.end(), comment.begin(), comment.end());
      b.insert(b.end(), h.begin(), h.end());
    }
  }
  Td& track(uint8_t sectors, uint8_t cyl, uint8_t head) {
    uint8_t th[3] = {sectors, cyl, head};
    b.insert(b.end(), {sectors, cyl, head, uint8_t(td_crc(th, 3))});
    return *this;
  }
  // A sector record; block is the encoding byte and what it encodes.
  Td& sector(uint8_t cyl, uint8_t head, uint8_t number, uint8_t flags, const Bytes& block,
             uint8_t size_code = 0) {
    b.insert(b.end(), {cyl, head, number, size_code, flags, 0});
    if (!(flags & 0x30)) {
      b.push_back(uint8_t(block.size())), b.push_back(uint8_t(block.size() >> 8));
      b.insert(b.end(), block.begin(), block.end());
    }
    return *this;
  }
  Bytes end() {
    b.push_back(0xFF);
    return b;
  }
};

// 128-byte sectors: raw, a repeated pair, and RLE runs.
Bytes raw_sector(uint8_t seed) {
  Bytes s(128);
  for (size_t i = 0; i < s.size(); i++) s[i] = uint8_t(seed * 7 + i * 13);
  return s;
}
Bytes raw_block(const Bytes& s) {
  Bytes b{0};
  b.insert(b.end(), s.begin(), s.end());
  return b;
}
const Bytes kPairBlock = {1, 32, 0, 'A', 'B', 32, 0, 'C', 'D'};  // ABAB... then CDCD...
Bytes pair_sector() {
  Bytes s;
  for (int i = 0; i < 32; i++) s.insert(s.end(), {'A', 'B'});
  for (int i = 0; i < 32; i++) s.insert(s.end(), {'C', 'D'});
  return s;
}
// Three literal bytes, then "xyzw" 30 times, then 5 literal bytes.
const Bytes kRleBlock = {2, 0, 3, 'a', 'b', 'c', 2, 30, 'x', 'y', 'z', 'w', 0, 5, '1', '2', '3', '4', '5'};
Bytes rle_sector() {
  Bytes s = {'a', 'b', 'c'};
  for (int i = 0; i < 30; i++) s.insert(s.end(), {'x', 'y', 'z', 'w'});
  s.insert(s.end(), {'1', '2', '3', '4', '5'});
  return s;
}

TEST(TeleDisk, TheImageTeleDiskMadeWithAdvancedCompressionGivesItsRawImage) {
  Tree t;
  run("unzip -p " + q(kArchivalSamples + "sector_test_360k.imz") + " > " + q(t / "raw.ima"));
  Raw out;
  ASSERT_EQ(decode(load(kArchivalSamples + "sector_test_360k.td0"), out), Result::decoded);
  EXPECT_TRUE(out.holes.empty());
  EXPECT_EQ(out.bytes.size(), 368640u);
  EXPECT_TRUE(out.bytes == load(t / "raw.ima"));
}

// A file of bytes no run-length encoding shrinks, so dsktrans stores some
// sectors raw besides its repeated patterns and runs.
void add_noise(const Tree& t, const std::string& img) {
  std::mt19937 rng(7);
  Bytes noise(5000);
  for (auto& c : noise) c = uint8_t(rng());
  save(t / "NOISE.BIN", noise);
  run("mcopy -i " + q(img) + " " + q(t / "NOISE.BIN") + " ::/");
}

TEST(TeleDisk, ImagesDsktransMakesGiveTheirRawImages) {
  for (int kib : {160, 360, 720, 1440}) {
    SCOPED_TRACE(kib);
    Tree t;
    std::string img = sample_image(t, "mformat -C -f " + std::to_string(kib) + " -i %s ::");
    add_noise(t, img);
    run("dsktrans -itype raw -otype tele " + q(img) + " " + q(t / "disk.td0") + " >/dev/null");
    Bytes td = load(t / "disk.td0");
    ASSERT_EQ(std::string(td.begin(), td.begin() + 2), "TD");
    Raw out;
    ASSERT_EQ(decode(td, out), Result::decoded);
    EXPECT_TRUE(out.holes.empty());
    EXPECT_TRUE(out.bytes == load(img));
  }
}

TEST(TeleDisk, SectorsAreLaidOutByNumberAndWhatHasNoGoodDataIsAHole) {
  // Two cylinders of one side, three 128-byte sectors each, recorded out of
  // order. Cylinder 1 lacks sector 2, has sector 3 only as an ID, and holds
  // sector 1 twice: first read with a CRC error, then good. A record of
  // data outside any sector (numbered 100) is no sector of the disk.
  Bytes s1 = raw_sector(1), s3 = raw_sector(3), s5 = raw_sector(5);
  Bytes img = Td(std::string("made by hand\0for the test", 25))
                  .track(4, 0, 0)
                  .sector(0, 0, 3, 0, kRleBlock)
                  .sector(0, 0, 1, 0, raw_block(s1))
                  .sector(0, 0, 100, 0x40, raw_block(s3))
                  .sector(0, 0, 2, 0, kPairBlock)
                  .track(3, 1, 0)
                  .sector(1, 0, 3, 0x20, {})
                  .sector(1, 0, 1, 0x02, raw_block(s3))
                  .sector(1, 0, 1, 0, raw_block(s5))
                  .end();
  Raw out;
  ASSERT_EQ(decode(img, out), Result::decoded);
  Bytes want = s1;
  for (const Bytes& s : {pair_sector(), rle_sector(), s5}) want.insert(want.end(), s.begin(), s.end());
  want.resize(6 * 128);
  EXPECT_EQ(out.bytes.size(), want.size());
  EXPECT_TRUE(Bytes(out.bytes.begin(), out.bytes.begin() + 4 * 128) == Bytes(want.begin(), want.begin() + 4 * 128));
  EXPECT_EQ(out.holes, (Holes{{4 * 128, 6 * 128}}));
}

TEST(TeleDisk, ASectorWhoseDataDoesNotFillItIsAHole) {
  struct Case {
    const char* what;
    Bytes block;
  } cases[] = {
      {"raw, short", Bytes(100, 0)},
      {"pattern past the sector", {1, 65, 0, 'A', 'B'}},
      {"pattern short of the sector", {1, 63, 0, 'A', 'B'}},
      {"run past the sector", {2, 1, 65, 'x', 'y'}},
      {"run cut off", {2, 2, 30, 'x'}},
      {"literal cut off", {2, 0, 9, 'a'}},
      {"unknown encoding", {3, 0, 0}},
      {"no encoding byte", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes img = Td().track(2, 0, 0).sector(0, 0, 1, 0, c.block).sector(0, 0, 2, 0, kPairBlock).end();
    Raw out;
    ASSERT_EQ(decode(img, out), Result::decoded);
    EXPECT_EQ(out.holes, (Holes{{0, 128}}));
    EXPECT_TRUE(Bytes(out.bytes.begin() + 128, out.bytes.end()) == pair_sector());
  }
}

// A sector without good data is named as every format names its
// condition: read with a CRC error, an ID without data, passed over as DOS
// did not use it, or a block that does not make it up.
TEST(TeleDisk, ASectorWithoutGoodDataIsNamedForWhy) {
  struct Case {
    const char* what;
    uint8_t flags;
    Bytes block;
    const char* why;
  } cases[] = {
      {"a CRC error", 0x02, raw_block(raw_sector(1)), "data CRC error"},
      {"an ID without data", 0x20, {}, "no data field"},
      {"passed over as unused", 0x10, {}, "not recorded"},
      {"a block short of the sector", 0x00, Bytes(100, 0), "unreadable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes img = Td().track(2, 0, 0).sector(0, 0, 1, c.flags, c.block).sector(0, 0, 2, 0, kPairBlock).end();
    Raw out;
    ASSERT_EQ(decode(img, out), Result::decoded);
    EXPECT_EQ(out.holes, (Holes{{0, 128}}));
    ASSERT_EQ(out.missing.size(), 1u);
    EXPECT_STREQ(out.missing[0].why, c.why);
  }
}

TEST(TeleDisk, WhatIsNotATeleDiskImageIsNotMine) {
  Bytes good = Td().track(1, 0, 0).sector(0, 0, 1, 0, kPairBlock).end();
  Bytes bad_crc = good, lower = good, short_header(good.begin(), good.begin() + 11);
  bad_crc[10] ^= 1;
  lower[0] = 't', lower[1] = 'd';  // advanced compression's signature, with the CRC of "TD"
  for (const Bytes& b : {bad_crc, lower, short_header, Bytes{}}) {
    Raw out;
    EXPECT_EQ(decode(b, out), Result::not_mine);
  }
}

TEST(TeleDisk, DamagedImagesGiveAShorterDiskOrNone) {
  Tree t;
  std::string img = sample_image(t, "mformat -C -f 360 -i %s ::");
  run("dsktrans -itype raw -otype tele " + q(img) + " " + q(t / "disk.td0") + " >/dev/null");
  Bytes td = load(t / "disk.td0"), raw = load(img);
  // The image's records: where the track header of cylinder 20 starts.
  size_t at = 12, track20 = 0;
  while (td[at] != 0xFF) {
    if (td[at + 1] == 20 && td[at + 2] == 0 && !track20) track20 = at;
    unsigned sectors = td[at];
    at += 4;
    for (unsigned s = 0; s < sectors; s++) {
      bool data = !(td[at + 4] & 0x30);
      at += 6;
      if (data) at += 2 + (td[at] | td[at + 1] << 8);
    }
  }
  ASSERT_GT(track20, 0u);
  const size_t kept = 20 * 2 * 9 * 512;  // cylinders 0 to 19

  struct Case {
    const char* what;
    Bytes image;
    Result want;
    size_t size;  // of the disk, when decoded
  };
  Bytes cut = Bytes(td.begin(), td.begin() + track20 + 100);
  Bytes bad_track = td;
  bad_track[track20 + 3] ^= 0x55;
  Bytes no_end(td.begin(), td.end() - 1);
  // The same records compressed as version 2 does it, in an image of
  // version 2.1 and one of 1.0, whose advanced compression was another.
  Bytes packed = LzhWriter().bytes(Bytes(td.begin() + 12, td.end())).out;
  Bytes new_advanced = advanced(0x15, packed), old_advanced = advanced(0x10, packed);
  Bytes header_only(td.begin(), td.begin() + 12);
  const size_t cylinder = 2 * 9 * 512;
  Case cases[] = {
      // Cylinder 20's first side is read as far as it goes; the disk ends with it.
      {"cut off inside cylinder 20", cut, Result::decoded, kept + cylinder},
      {"track header of cylinder 20 broken", bad_track, Result::decoded, kept},
      {"no end mark", no_end, Result::decoded, raw.size()},
      {"advanced compression of version 2", new_advanced, Result::decoded, raw.size()},
      {"advanced compression of version 1", old_advanced, Result::damaged, 0},
      {"header only", header_only, Result::damaged, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Raw out;
    Result r = decode(c.image, out);
    expect_sane(r, out);
    ASSERT_EQ(r, c.want);
    if (r != Result::decoded) continue;
    ASSERT_EQ(out.bytes.size(), c.size);
    EXPECT_TRUE(Bytes(out.bytes.begin(), out.bytes.begin() + kept) == Bytes(raw.begin(), raw.begin() + kept));
    EXPECT_TRUE(out.holes.empty() || out.holes.front().first >= kept);
  }
}

TEST(TeleDisk, CutOffOrGarbledImagesNeverCrash) {
  // The compressed image at every cut, and with random bytes changed: any
  // result, but a sane one. A handmade normal image is garbled too.
  std::vector<Bytes> images = {load(kArchivalSamples + "sector_test_360k.td0"),
                               Td("x").track(2, 0, 0).sector(0, 0, 1, 0, kRleBlock).sector(0, 0, 2, 0, kPairBlock).end()};
  std::mt19937 rng(11);
  for (const Bytes& img : images) {
    for (size_t n = 0; n < img.size(); n += 7) {
      Raw out;
      expect_sane(decode(Bytes(img.begin(), img.begin() + n), out), out);
    }
    for (int k = 0; k < 300; k++) {
      Bytes b = img;
      for (int j = 0; j < 1 + k % 4; j++) b[12 + rng() % (b.size() - 12)] = uint8_t(rng());
      Raw out;
      expect_sane(decode(b, out), out);
    }
  }
}

TEST(TeleDisk, AnImageThatKnowsTooLittleOfItsDiskIsDamaged) {
  // Cylinders 0 and 200 of 201: a stray track record, not a disk of 201
  // cylinders with 199 of them missing. Half the cylinders known is a disk.
  for (uint8_t far : {200, 3}) {
    Td td;
    for (uint8_t c : {uint8_t(0), far}) {
      td.track(2, c, 0);
      for (uint8_t s = 1; s <= 2; s++) td.sector(c, 0, s, 0, kPairBlock);
    }
    Raw out;
    Result r = decode(td.end(), out);
    EXPECT_EQ(r, far == 200 ? Result::damaged : Result::decoded);
    if (far == 3) {
      EXPECT_EQ(out.holes, (Holes{{2 * 128, 6 * 128}}));
    }
  }
}

TEST(TeleDisk, ADiskPastTheSizeLimitIsRefused) {
  // Two tracks far apart with sectors 0 and 255 of 8 KiB: 256 cylinders,
  // 2 heads, 256 sectors of 8 KiB would be 1 GiB.
  Bytes fill = {1, 0, 16, 0, 0};  // 4096 times a zero pair
  Bytes img = Td()
                  .track(2, 0, 0)
                  .sector(0, 0, 0, 0, fill, 6)
                  .sector(0, 0, 255, 0, fill, 6)
                  .track(2, 255, 1)
                  .sector(255, 1, 0, 0, fill, 6)
                  .sector(255, 1, 255, 0, fill, 6)
                  .end();
  Raw out;
  EXPECT_EQ(decode(img, out), Result::too_large);
  EXPECT_TRUE(out.bytes.empty());
}

}  // namespace

namespace {

// Advanced streams whose few bytes expand to records without end: track
// records of no sectors past the most a disk has, and tracks of records
// outside the disk (flag 40) whose 60000-byte blocks go past the largest
// disk. The track of a real disk that follows either is never reached.
TEST(TeleDisk, EndlessRecordsOfAnAdvancedStreamAreCutShort) {
  auto sector_track = [](LzhWriter& w, uint8_t cyl) {
    uint8_t th[3] = {1, cyl, 0};
    w.bytes({1, cyl, 0, uint8_t(td_crc(th, 3))});
    w.bytes({cyl, 0, 1, 0, 0, 0, uint8_t(kPairBlock.size()), 0}).bytes(kPairBlock);
  };
  LzhWriter empty;
  empty.run(0, 4 * 100000);  // a record of no sectors on cylinder 0, head 0, is 4 zeros
  sector_track(empty, 0);

  LzhWriter skipped;
  for (int t = 0; t < 20; t++) {
    uint8_t th[3] = {254, 0, 0};  // 255 would end the image
    skipped.bytes({254, 0, 0, uint8_t(td_crc(th, 3))});
    for (int s = 0; s < 254; s++) skipped.bytes({0, 0, uint8_t(s), 2, 0x40, 0, 0x60, 0xEA}).run(0xE5, 60000);
  }
  sector_track(skipped, 0);

  for (LzhWriter* w : {&empty, &skipped}) {
    w->bytes({0xFF});
    Raw out;
    EXPECT_EQ(decode(advanced(0x15, w->out), out), Result::damaged);
    EXPECT_TRUE(out.bytes.empty());
  }
  // The same track alone is a disk.
  LzhWriter alone;
  sector_track(alone, 0);
  Raw out;
  EXPECT_EQ(decode(advanced(0x15, alone.bytes({0xFF}).out), out), Result::decoded);
  EXPECT_TRUE(out.bytes == pair_sector());
}

}  // namespace
