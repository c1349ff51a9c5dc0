// DSK images: those libdsk's dsktrans makes of raw CP/M disks decode to
// those disks with their shape and sector numbers; handmade extended
// images show what a sector's status bytes, a missing or doubled copy, an
// unformatted track and a file cut short become.
#include <cstring>

#include "platform/image/image_file.h"
#include "platform/image/sector/dsk.h"
#include "support/archival.h"
#include "support/cpm_images.h"

namespace {

using namespace fjtest;
using dos::image::Raw;
using dos::image::Result;

Result decode(const std::string& bytes, Raw& out) {
  Result r = dos::image::decode_dsk(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
  expect_sane(r, out);
  return r;
}

// Both kinds, of a disk of each Amstrad numbering, one and two sides:
// the raw image cpmtools wrote, sector for sector, in the shape the format
// has; the recogniser takes either by its signature.
TEST(Dsk, DsktransImagesGiveTheirRawDisks) {
  struct Case {
    const char* cpm;     // cpmtools' definition
    const char* libdsk;  // libdsk's name of the same format
    unsigned cylinders, heads, first;
  };
  const Case cases[] = {
      {"cpcdata", "cpcdata", 40, 1, 0xC1},
      {"cpcsys", "cpcsys", 40, 1, 0x41},
      {"pcw", "pcw180", 40, 1, 0x01},
      {"cf2dd", "pcw720", 80, 2, 0x01},
  };
  for (const Case& c : cases)
    for (const char* type : {"dsk", "edsk"}) {
      SCOPED_TRACE(std::string(c.cpm) + " as " + type);
      Tree t;
      std::string raw = cpm_image(t, c.cpm), made = t / "disk.dsk";
      write_file(t / "f", std::string(3000, 'f'));
      cpm_put(raw, c.cpm, t / "f", "0:f.txt");
      run(std::string("dsktrans -itype raw -otype ") + type + " -format " + c.libdsk + " " + q(raw) + " " + q(made) +
          " >/dev/null 2>&1");
      std::string bytes = read_file(made);
      Raw got;
      ASSERT_EQ(decode(bytes, got), Result::decoded);
      EXPECT_TRUE(got.bytes == load(raw));
      EXPECT_TRUE(got.holes.empty());
      EXPECT_EQ(got.cylinders, c.cylinders);
      EXPECT_EQ(got.heads, c.heads);
      EXPECT_EQ(got.sectors, 9u);
      EXPECT_EQ(got.sector, 512u);
      EXPECT_EQ(got.first, c.first);
      Raw recognised;
      ASSERT_EQ(dos::image::decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), recognised),
                Result::decoded);
      EXPECT_TRUE(recognised.bytes == got.bytes);
    }
}

// An extended image written from the format's layout: sectors with their
// IDs, status bytes and stored copies.
struct Sector {
  uint8_t r, n = 2, st1 = 0, st2 = 0;
  std::string stored;  // the copies kept, as many bytes as the image holds
};
struct Track {
  std::vector<Sector> sectors;
  bool unformatted = false;
};

std::string sector_bytes(unsigned cyl, const Sector& s) { return std::string(size_t(128) << s.n, char('A' + cyl + s.r)); }

std::string extended(const std::vector<Track>& tracks) {
  std::string disk = "EXTENDED CPC DSK File\r\nDisk-Info\r\n";
  disk.resize(256);
  disk[0x30] = char(tracks.size());
  disk[0x31] = 1;
  for (size_t k = 0; k < tracks.size(); k++) {
    if (tracks[k].unformatted) continue;
    std::string t = "Track-Info\r\n";
    t.resize(256);
    t[0x10] = char(k);
    t[0x14] = 2;
    t[0x15] = char(tracks[k].sectors.size());
    t[0x17] = char(0xE5);
    std::string data;
    for (size_t i = 0; i < tracks[k].sectors.size(); i++) {
      const Sector& s = tracks[k].sectors[i];
      char info[8] = {char(k), 0, char(s.r), char(s.n), char(s.st1), char(s.st2), char(s.stored.size() & 0xFF),
                      char(s.stored.size() >> 8)};
      memcpy(&t[0x18 + 8 * i], info, 8);
      data += s.stored;
    }
    t += data;
    t.resize((t.size() + 255) / 256 * 256);
    disk[0x34 + k] = char(t.size() / 256);
    disk += t;
  }
  return disk;
}

// Three tracks of sectors 1-4, each stored whole unless a case says.
std::vector<Track> plain() {
  std::vector<Track> tracks(3);
  for (unsigned c = 0; c < 3; c++)
    for (uint8_t r = 1; r <= 4; r++) {
      Sector s;
      s.r = r;
      s.stored = sector_bytes(c, s);
      tracks[c].sectors.push_back(s);
    }
  return tracks;
}

// What becomes of sector 3 of track 1 in each case: read well, or a hole
// with its reason; the sectors after it keep their places.
TEST(Dsk, SectorStatusAndStoredCopies) {
  struct Case {
    const char* name;
    uint8_t st1, st2;
    int copies;  // stored copies of the sector (0: none)
    const char* why;  // null: read well
  };
  const Case cases[] = {
      {"read well", 0, 0, 1, nullptr},
      {"a data error in the data field", 0x20, 0x20, 1, "data CRC error"},
      {"a data error in the ID", 0x20, 0x00, 1, "data CRC error"},
      {"not found", 0x04, 0x00, 1, "sector not found"},
      {"no data mark", 0x01, 0x01, 1, "no data field"},
      {"a deleted data mark", 0x00, 0x40, 1, nullptr},
      {"the end of the cylinder", 0x80, 0x00, 1, nullptr},
      {"no copy stored", 0, 0, 0, "no data field"},
      {"weak: three copies stored", 0x20, 0x20, 3, "data CRC error"},
      {"three copies, read well once", 0, 0, 3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Track> tracks = plain();
    Sector& s = tracks[1].sectors[2];
    s.st1 = c.st1, s.st2 = c.st2;
    s.stored.clear();
    for (int k = 0; k < c.copies; k++) s.stored += std::string(512, char('a' + k));
    Raw got;
    ASSERT_EQ(decode(extended(tracks), got), Result::decoded);
    ASSERT_EQ(got.bytes.size(), 3u * 4 * 512);
    uint64_t at = (1 * 4 + 2) * 512;
    if (c.why) {
      ASSERT_EQ(got.holes.size(), 1u);
      EXPECT_EQ(got.holes[0], std::make_pair(at, at + 512));
      ASSERT_EQ(got.missing.size(), 1u);
      EXPECT_STREQ(got.missing[0].why, c.why);
      EXPECT_EQ(got.missing[0].cylinder, 1u);
      EXPECT_EQ(got.missing[0].number, 3u);
    } else {
      EXPECT_TRUE(got.holes.empty());
      EXPECT_EQ(std::string(got.bytes.begin() + long(at), got.bytes.begin() + long(at) + 512), std::string(512, 'a'));
    }
    EXPECT_EQ(got.bytes[at + 512], uint8_t(sector_bytes(1, tracks[1].sectors[3])[0]));
  }
}

// Sectors in any order on a track take their places by number; an
// unformatted track is a track of holes; a file that ends inside a track
// ends the disk before it.
TEST(Dsk, OrderUnformattedTracksAndAShortFile) {
  std::vector<Track> tracks = plain();
  std::reverse(tracks[0].sectors.begin(), tracks[0].sectors.end());
  Raw got;
  ASSERT_EQ(decode(extended(tracks), got), Result::decoded);
  EXPECT_EQ(got.bytes[0], uint8_t('A' + 1));
  EXPECT_EQ(got.bytes[3 * 512], uint8_t('A' + 4));

  tracks = plain();
  tracks[1].unformatted = true;
  ASSERT_EQ(decode(extended(tracks), got), Result::decoded);
  EXPECT_EQ(got.cylinders, 3u);
  ASSERT_EQ(got.holes.size(), 1u);
  EXPECT_EQ(got.holes[0], std::make_pair(uint64_t(4 * 512), uint64_t(8 * 512)));
  EXPECT_STREQ(got.missing[0].why, "sector not found");

  std::string whole = extended(plain());
  ASSERT_EQ(decode(whole.substr(0, whole.size() - 100), got), Result::decoded);
  EXPECT_EQ(got.cylinders, 2u);
  EXPECT_TRUE(got.holes.empty());
}

// The CPCEMU format: one track size for all, sectors of the track's size
// code; not this format, or a header that gives no disk.
TEST(Dsk, StandardFormatAndHeaders) {
  std::string disk = "MV - CPCEMU Disk-File\r\nDisk-Info\r\n";
  disk.resize(256);
  disk[0x30] = 2;
  disk[0x31] = 1;
  disk[0x32] = 0x00, disk[0x33] = 0x05;  // 256 + 2 * 512
  for (int k = 0; k < 2; k++) {
    std::string t = "Track-Info\r\n";
    t.resize(256);
    t[0x14] = 2;
    t[0x15] = 2;
    for (int i = 0; i < 2; i++) t[0x18 + 8 * i + 2] = char(0x42 - i), t[0x18 + 8 * i + 3] = 2;
    disk += t + std::string(512, char('0' + k * 2)) + std::string(512, char('1' + k * 2));
  }
  Raw got;
  ASSERT_EQ(decode(disk, got), Result::decoded);
  EXPECT_EQ(got.first, 0x41u);
  EXPECT_EQ(got.sectors, 2u);
  EXPECT_EQ(std::string(got.bytes.begin(), got.bytes.end()),
            std::string(512, '1') + std::string(512, '0') + std::string(512, '3') + std::string(512, '2'));

  struct Bad {
    const char* name;
    std::string bytes;
    Result r;
  };
  std::string no_sides = disk, three = disk;
  no_sides[0x31] = 0;
  three[0x31] = 3;
  const Bad bads[] = {
      {"another signature", "MV - CPX" + disk.substr(8), Result::not_mine},
      {"a signature alone", "EXTENDED CPC DSK File\r\n", Result::damaged},
      {"no sides", no_sides, Result::damaged},
      {"three sides", three, Result::damaged},
      {"no track whole", disk.substr(0, 700), Result::damaged},
  };
  for (const Bad& b : bads) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(decode(b.bytes, got), b.r);
  }
}

}  // namespace
