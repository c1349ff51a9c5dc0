// A disk read whole as a drive with bad sectors gives it, and the shape
// given to a disk read whole: its image's, its BPB's, its FAT ID's, its
// size's.
#include "platform/drive/disk_file.h"

#include <cstring>
#include <set>

#include "support/fat_images.h"

namespace {

using namespace fjtest;

// The bytes of a disk whose sectors in `bad` (numbered from 0) fail every
// read that touches them, as a drive's do.
class BadSectors final : public dos::Source {
 public:
  BadSectors(const std::vector<uint8_t>& bytes, std::set<uint64_t> bad)
      : Source(bytes.size()), bytes_(bytes), bad_(std::move(bad)) {}
  int reads = 0;

 private:
  bool fetch(uint64_t off, void* buf, size_t n) override {
    ++reads;
    for (uint64_t s = off / 512; s * 512 < off + n; ++s)
      if (bad_.count(s)) return false;
    std::memcpy(buf, bytes_.data() + off, n);
    return true;
  }
  const std::vector<uint8_t>& bytes_;
  std::set<uint64_t> bad_;
};

struct Told {
  unsigned cylinder, cylinders, failed;
};
std::vector<Told> told;
unsigned stop_at = ~0u;
bool note(unsigned cylinder, unsigned cylinders, unsigned failed) {
  told.push_back({cylinder, cylinders, failed});
  return cylinder != stop_at;
}

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + i / 512);
  return b;
}

TEST(ReadCylinders, BadSectorsReadAsZerosEachNamedTheRestAsItIs) {
  struct Case {
    const char* what;
    size_t size;
    std::set<uint64_t> bad;
    std::vector<dos::image::Raw::Missing> missing;  // by cylinder, head, sector
    unsigned cylinders;
  } cases[] = {
      {"1.44M", 1474560, {0, 18 * 2 * 5 + 18 + 3, 18 * 2 * 5 + 18 + 4, 2879},
       {{0, 0, 1, "read error"}, {5, 1, 4, "read error"}, {5, 1, 5, "read error"}, {79, 1, 18, "read error"}}, 80},
      {"360K, none bad", 368640, {}, {}, 40},
      {"no floppy's size", 100 * 1024 + 512, {3, 200}, {}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = pattern(c.size);
    BadSectors src(bytes, c.bad);
    told.clear();
    dos::image::Raw out;
    dos::NoDisk why;
    ASSERT_TRUE(dos::read_cylinders(src, out, &why, note));
    ASSERT_EQ(out.bytes.size(), c.size);
    std::vector<uint8_t> want = bytes;
    for (uint64_t s : c.bad) std::fill_n(want.begin() + ptrdiff_t(s * 512), 512, uint8_t(0));
    EXPECT_TRUE(out.bytes == want);
    ASSERT_EQ(out.missing.size(), c.missing.size());
    for (size_t k = 0; k < c.missing.size(); ++k) {
      EXPECT_EQ(out.missing[k].cylinder, c.missing[k].cylinder) << k;
      EXPECT_EQ(out.missing[k].head, c.missing[k].head) << k;
      EXPECT_EQ(out.missing[k].number, c.missing[k].number) << k;
    }
    EXPECT_EQ(dos::missing_sectors(out), c.bad.size());
    // Two bad sectors side by side are one hole.
    if (std::string(c.what) == "1.44M") {
      EXPECT_EQ(out.holes.size(), 3u);
    }
    // Each cylinder told before it is read, then the end with the count.
    ASSERT_EQ(told.size(), c.cylinders + 1);
    for (unsigned k = 0; k <= c.cylinders; ++k) EXPECT_EQ(told[k].cylinder, k);
    EXPECT_EQ(told.back().cylinders, c.cylinders);
    EXPECT_EQ(told.back().failed, c.bad.size());
    // A whole cylinder is one read when none of it is bad.
    if (c.bad.empty()) {
      EXPECT_EQ(src.reads, int(c.cylinders));
    }
  }
}

TEST(ReadCylinders, ProgressThatSaysStopEndsTheRead) {
  std::vector<uint8_t> bytes = pattern(737280);
  BadSectors src(bytes, {});
  told.clear();
  stop_at = 12;
  dos::image::Raw out;
  dos::NoDisk why;
  EXPECT_FALSE(dos::read_cylinders(src, out, &why, note));
  stop_at = ~0u;
  EXPECT_EQ(why.text, "the read was stopped");
  EXPECT_TRUE(out.bytes.empty());
  EXPECT_EQ(told.size(), 13u);
}

// A floppy drive without a disk knows its size but reads nothing: it holds
// no disk, as an empty drive, not a disk of nothing but bad sectors. One
// good sector of the first cylinder is a disk.
TEST(ReadCylinders, NothingReadOfTheFirstCylinderIsNoDisk) {
  std::vector<uint8_t> bytes = pattern(1474560);
  std::set<uint64_t> first;
  for (uint64_t s = 0; s < 36; ++s) first.insert(s);
  BadSectors none(bytes, first);
  dos::image::Raw out;
  dos::NoDisk why;
  EXPECT_FALSE(dos::read_cylinders(none, out, &why));
  EXPECT_EQ(why.kind, dos::NoDisk::empty);
  EXPECT_TRUE(out.bytes.empty());
  first.erase(35);
  BadSectors one(bytes, first);
  EXPECT_TRUE(dos::read_cylinders(one, out, &why));
  EXPECT_EQ(out.missing.size(), 35u);
}

TEST(DiskGeometry, FromTheImageTheBpbTheFatIdOrTheSize) {
  Tree t;
  std::string bpb = t / "odd.img", dos1 = t / "dos1.img";
  run("mformat -C -t 20 -h 2 -s 12 -i " + q(bpb) + " ::");
  run("mformat -C -f 160 -i " + q(dos1) + " ::");
  std::vector<uint8_t> old = load(dos1);
  std::fill(old.begin() + 11, old.begin() + 62, 0);  // DOS 1.x kept no BPB
  dos::image::Raw shaped;
  shaped.bytes = load(bpb);
  shaped.cylinders = 77, shaped.heads = 1, shaped.sectors = 26, shaped.sector = 128;
  auto raw = [](std::vector<uint8_t> b) {
    dos::image::Raw r;
    r.bytes = std::move(b);
    return r;
  };
  struct Case {
    const char* what;
    dos::image::Raw disk;
    const char* geometry;
  } cases[] = {
      {"the image's shape first", shaped, "77x1x26x128"},
      {"the BPB", raw(load(bpb)), "20x2x12x512"},
      {"the FAT ID of a disk without a BPB", raw(old), "40x1x8x512"},
      {"the size of an Amiga floppy", raw(std::vector<uint8_t>(901120)), "80x2x11x512"},
      {"no floppy's size", raw(std::vector<uint8_t>(5000)), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::disk_geometry(c.disk), c.geometry) << c.what;
}

}  // namespace
