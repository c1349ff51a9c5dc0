// HFE images decoded to raw disks: the blank 160K floppy gives its raw
// image back exactly; handmade MFM tracks show that sectors are laid out by
// number, that a sector whose ID or data fails its CRC, or that has no data
// field, is a hole, and that version 3's opcodes are read past; damaged
// images give a shorter disk or none, never a crash.
#include <random>

#include "platform/image/bitcell/hfe.h"
#include "support/archival.h"
#include "support/mfm_cells.h"

namespace {

using namespace fjtest;
using dos::image::Raw;
using dos::image::Result;
using Bytes = std::vector<uint8_t>;
using Holes = std::vector<std::pair<uint64_t, uint64_t>>;

Result decode(const Bytes& b, Raw& out) { return dos::image::decode_hfe(b.data(), b.size(), out); }

// An image of the given tracks, each a list of sides' packed cells.
Bytes hfe(const std::vector<std::vector<Bytes>>& tracks, bool v3 = false) {
  unsigned sides = unsigned(tracks.at(0).size());
  Bytes img(1024, 0xFF);
  memcpy(img.data(), v3 ? "HXCHFEV3" : "HXCPICFE", 8);
  img[8] = 0, img[9] = uint8_t(tracks.size()), img[10] = uint8_t(sides), img[11] = 0;
  img[12] = 250, img[13] = 0, img[14] = 0, img[15] = 0, img[16] = 0, img[17] = 1;
  img[18] = 1, img[19] = 0;  // the track table in block 1
  for (size_t t = 0; t < tracks.size(); t++) {
    size_t len = 0;
    for (const Bytes& s : tracks[t]) len = std::max(len, s.size());
    size_t blocks = (len + 255) / 256, at = img.size() / 512;
    img[512 + 4 * t] = uint8_t(at), img[513 + 4 * t] = uint8_t(at >> 8);
    img[514 + 4 * t] = uint8_t(2 * len), img[515 + 4 * t] = uint8_t(2 * len >> 8);
    Bytes data(blocks * 512, 0);
    for (size_t s = 0; s < tracks[t].size(); s++)
      for (size_t i = 0; i < tracks[t][s].size(); i++) data[i / 256 * 512 + s * 256 + i % 256] = tracks[t][s][i];
    img.insert(img.end(), data.begin(), data.end());
  }
  return img;
}

Bytes sector_data(uint8_t seed) {
  Bytes s(512);
  for (size_t i = 0; i < s.size(); i++) s[i] = uint8_t(seed * 31 + i * 7 + (i >> 8));
  return s;
}

Bytes join(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(Hfe, TheBlank160KFloppyGivesItsRawImage) {
  Tree t;
  run("xz -dc " + q(kArchivalSamples + "blank_160k.hfe.xz") + " > " + q(t / "disk.hfe"));
  run("xz -dc " + q(kArchivalSamples + "blank_160k.raw.img.xz") + " > " + q(t / "disk.img"));
  Raw out;
  ASSERT_EQ(decode(load(t / "disk.hfe"), out), Result::decoded);
  EXPECT_TRUE(out.holes.empty());
  EXPECT_EQ(out.bytes.size(), 163840u);
  EXPECT_TRUE(out.bytes == load(t / "disk.img"));
}

TEST(Hfe, SectorsAreLaidOutByNumberAndEveryCrcIsChecked) {
  // Two cylinders, two sides, three sectors a track, written 3, 1, 2. On
  // cylinder 1 side 0, sector 1's data fails its CRC, sector 2's ID fails
  // its, sector 3 has no data field; on side 1, sector 2 has deleted data.
  std::vector<std::vector<Bytes>> tracks;
  std::vector<Bytes> want;
  Holes holes;
  for (uint8_t c = 0; c < 2; c++) {
    tracks.emplace_back();
    for (uint8_t h = 0; h < 2; h++) {
      MfmTrack t;
      t.bytes(Bytes(80, 0x4E));
      bool damaged = c == 1 && h == 0;
      t.sector(c, h, 3, sector_data(uint8_t(c * 6 + h * 3 + 3)), false, false, damaged);
      t.sector(c, h, 1, sector_data(uint8_t(c * 6 + h * 3 + 1)), false, damaged);
      t.sector(c, h, 2, sector_data(uint8_t(c * 6 + h * 3 + 2)), damaged, false, false,
               c == 1 && h == 1 ? 0xF8 : 0xFB);
      t.bytes(Bytes(300, 0x4E));
      tracks.back().push_back(t.packed());
      for (uint8_t s = 1; s <= 3; s++) want.push_back(damaged ? Bytes(512, 0) : sector_data(uint8_t(c * 6 + h * 3 + s)));
    }
  }
  Raw out;
  ASSERT_EQ(decode(hfe(tracks), out), Result::decoded);
  EXPECT_EQ(out.holes, (Holes{{6 * 512, 9 * 512}}));
  ASSERT_EQ(out.bytes.size(), 12 * 512u);
  for (size_t k = 0; k < 12; k++) {
    if (k >= 6 && k < 9) continue;
    EXPECT_TRUE(Bytes(out.bytes.begin() + k * 512, out.bytes.begin() + (k + 1) * 512) == want[k]) << k;
  }
}

TEST(Hfe, ASectorAcrossTheIndexIsRead) {
  // The track starts in the middle of sector 2's data: its ID and the rest
  // of its data come round again at the end.
  MfmTrack t;
  t.sector(0, 0, 1, sector_data(1));
  t.sector(0, 0, 2, sector_data(2));
  t.bytes(Bytes(50, 0x4E));
  size_t cut = t.cells.size() - 50 * 16 - 25 * 16 - 300 * 16;
  MfmTrack r;
  r.cells.assign(t.cells.begin() + cut, t.cells.end());
  r.cells.insert(r.cells.end(), t.cells.begin(), t.cells.begin() + cut);
  Raw out;
  ASSERT_EQ(decode(hfe({{r.packed()}}), out), Result::decoded);
  EXPECT_TRUE(out.holes.empty());
  EXPECT_TRUE(out.bytes == join({sector_data(1), sector_data(2)}));
}

TEST(Hfe, Version3OpcodesAreReadPast) {
  // A no-op, an index mark, a bit rate and a skip of 3 cells inside the
  // data of sector 1; the opcodes are stored bit-reversed like the cells.
  MfmTrack t;
  t.bytes(Bytes(20, 0x4E));
  t.sector(0, 0, 1, sector_data(1));
  t.sector(0, 0, 2, sector_data(2));
  Bytes plain = t.packed();
  size_t at = 2 * (20 + 44 + 16 + 100);  // a packed byte inside sector 1's data
  Bytes v3(plain.begin(), plain.begin() + at);
  v3.insert(v3.end(), {0x0F, 0x8F, 0x4F, 0x05});  // no-op, index, bit rate and its byte
  // Skip 3 cells (the count reversed, as 0xC0) of a byte whose other 5
  // cells are the next 5 of the track.
  uint8_t five = 0x07;
  for (size_t k = 0; k < 5; k++) five |= uint8_t(t.cells[8 * at + k] << (3 + k));
  v3.insert(v3.end(), {0xCF, 0xC0, five});
  MfmTrack rest;
  rest.cells.assign(t.cells.begin() + 8 * at + 5, t.cells.end());
  Bytes tail = rest.packed();
  v3.insert(v3.end(), tail.begin(), tail.end());
  Raw out;
  ASSERT_EQ(decode(hfe({{v3}}, true), out), Result::decoded);
  EXPECT_TRUE(out.holes.empty());
  EXPECT_TRUE(out.bytes == join({sector_data(1), sector_data(2)}));
  // Read as version 1, the opcodes are cells and sector 1 fails its CRC.
  ASSERT_EQ(decode(hfe({{v3}}, false), out), Result::decoded);
  EXPECT_EQ(out.holes, (Holes{{0, 512}}));
}

TEST(Hfe, WhatIsNotAnHfeImageIsNotMineAndABrokenOneIsDamaged) {
  MfmTrack t;
  t.sector(0, 0, 1, sector_data(1));
  Bytes good = hfe({{t.packed()}});
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
    Result want;
  } cases[] = {
      {"other signature", 0, 'h', Result::not_mine},
      {"version 2", 8, 1, Result::unread},
      {"no sides", 10, 0, Result::damaged},
      {"three sides", 10, 3, Result::damaged},
      {"track table past the end", 18, 200, Result::damaged},
      {"255 tracks, table cut off", 9, 255, Result::damaged},
      {"track data past the end", 512, 90, Result::damaged},
      {"track longer than the file", 515, 0x40, Result::damaged},
      {"no cells", 514, 0, Result::damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = good;
    b[c.at] = c.value;
    if (c.at == 9) b.resize(600);
    if (c.at == 514) b[515] = 0;
    Raw out;
    Result r = decode(b, out);
    expect_sane(r, out);
    EXPECT_EQ(r, c.want);
  }
  Raw out;
  EXPECT_EQ(decode(Bytes(good.begin(), good.begin() + 511), out), Result::not_mine);
}

TEST(Hfe, CutOffOrGarbledImagesNeverCrash) {
  // The blank floppy cut off anywhere; a small handmade disk, as version 1
  // and 3, with random bytes changed.
  Tree t;
  run("xz -dc " + q(kArchivalSamples + "blank_160k.hfe.xz") + " > " + q(t / "disk.hfe"));
  Bytes img = load(t / "disk.hfe");
  for (size_t n = 0; n < img.size(); n += img.size() / 11) {
    Raw out;
    expect_sane(decode(Bytes(img.begin(), img.begin() + n), out), out);
  }
  std::vector<Bytes> sides;
  for (uint8_t h = 0; h < 2; h++) {
    MfmTrack m;
    for (uint8_t s = 1; s <= 3; s++) m.sector(0, h, s, sector_data(s));
    sides.push_back(m.packed());
  }
  std::mt19937 rng(5);
  for (bool v3 : {false, true}) {
    Bytes small = hfe({sides, sides}, v3);
    for (int k = 0; k < 150; k++) {
      Bytes b = small;
      for (int j = 0; j < 1 + k % 8; j++) b[rng() % b.size()] = uint8_t(rng());
      Raw out;
      expect_sane(decode(b, out), out);
    }
  }
}

}  // namespace

namespace {

// Forged images that would cost time: every entry of the track table
// points at one track of back-to-back IDs whose CRCs hold (sectors 1 to 9
// of 8 KiB, over and over), alone or each followed by a data mark whose
// field runs over the next IDs. Every sector is an ID without data.
TEST(Hfe, ForgedTracksOfBackToBackIdsAreBounded) {
  for (bool marks : {false, true}) {
    SCOPED_TRACE(marks ? "with data marks" : "IDs alone");
    MfmTrack t;
    const size_t side = 32767;  // the longest a track table entry gives
    for (uint8_t k = 0; t.cells.size() + 400 < side * 8; k++) {
      Bytes id = {0xFE, 0, 0, uint8_t(1 + k % 9), 6};
      Bytes all = {0xA1, 0xA1, 0xA1};
      all.insert(all.end(), id.begin(), id.end());
      uint16_t crc = crc_ccitt(all);
      t.syncs();
      t.bytes(id);
      t.bytes({uint8_t(crc >> 8), uint8_t(crc)});
      if (marks) t.syncs(), t.byte(0xFB);
    }
    Bytes packed = t.packed();
    packed.resize(side, 0x4E);
    Bytes img(3 * 512, 0xFF);
    memcpy(img.data(), "HXCPICFE", 8);
    img[8] = 0, img[9] = 255, img[10] = 2;
    img[18] = 1, img[19] = 0;  // the track table in blocks 1 and 2, the one track from block 3
    for (size_t e = 0; e < 255; e++) img[512 + 4 * e] = 3, img[513 + 4 * e] = 0, img[514 + 4 * e] = 0xFE, img[515 + 4 * e] = 0xFF;
    Bytes blocks(128 * 512, 0);
    for (size_t i = 0; i < side; i++) blocks[i / 256 * 512 + i % 256] = blocks[i / 256 * 512 + 256 + i % 256] = packed[i];
    img.insert(img.end(), blocks.begin(), blocks.end());
    Raw out;
    ASSERT_EQ(decode(img, out), Result::decoded);
    const uint64_t disk = 255 * 2 * 9 * 8192;
    EXPECT_EQ(out.bytes.size(), disk);
    EXPECT_EQ(out.holes, (Holes{{0, disk}}));
  }
}

}  // namespace

namespace {

// A forged track of 20 IDs of 4 KiB sectors, each followed at once by a
// data mark whose field runs over the IDs after it: no more data fields
// are read than twice the track's cells and one 8 KiB sector's field, and
// the sectors past that are named as not read, not as CRC errors.
TEST(Hfe, OverlappingDataFieldsAreReadWithinTheBound) {
  MfmTrack t;
  for (uint8_t s = 1; s <= 20; s++) {
    Bytes id = {0xFE, 0, 0, s, 5};
    Bytes all = {0xA1, 0xA1, 0xA1};
    all.insert(all.end(), id.begin(), id.end());
    uint16_t crc = crc_ccitt(all);
    t.syncs();
    t.bytes(id);
    t.bytes({uint8_t(crc >> 8), uint8_t(crc)});
    t.syncs();
    t.byte(0xFB);
  }
  Bytes side = t.packed();
  side.resize(32767, 0x4E);  // the longest side a track table entry gives
  Raw out;
  ASSERT_EQ(decode(hfe({{side}}), out), Result::decoded);
  ASSERT_EQ(out.missing.size(), 20u);
  const size_t cells = side.size() * 8, field = 16 * (4096 + 3);
  size_t read = 0, not_read = 0;
  for (const auto& m : out.missing) {
    read += std::string(m.why) == "data CRC error";
    not_read += std::string(m.why) == "data field not read";
  }
  EXPECT_GT(read, 0u);
  EXPECT_LE(read * field, 2 * cells + 16 * (8192 + 3));
  EXPECT_EQ(read + not_read, 20u);
}

}  // namespace
