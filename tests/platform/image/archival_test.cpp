// Archival images and containers decoded to raw disks: images made by the
// real tools from raw images made by mformat must give those raw images
// back exactly; handmade ImageDisk and CopyQM images show what a missing,
// unreadable or damaged sector becomes.
#include <algorithm>
#include <cstring>

#include "platform/image/container/container.h"
#include "platform/image/sector/copyqm.h"
#include "platform/drive/fat.h"
#include "platform/image/image_file.h"
#include "platform/image/sector/imd.h"
#include "platform/image/sector_map.h"
#include "support/archival.h"

namespace {

using namespace fjtest;
using dos::image::Raw;
using dos::image::Result;

Result decode_file(const std::string& path, Raw& out) {
  std::vector<uint8_t> b = load(path);
  return dos::image::decode_image(b.data(), b.size(), out, dos::holds_volume);
}

// A raw image made by mformat in the given size, holding the sample files.
std::string raw_image(const Tree& t, int kib) {
  return sample_image(t, "mformat -C -f " + std::to_string(kib) + " -i %s ::", "raw" + std::to_string(kib) + ".img");
}

class Made : public ::testing::TestWithParam<int> {};

// Every format, from every floppy size mformat makes, decodes to exactly
// the raw image, with nothing missing.
TEST_P(Made, EveryFormatGivesTheRawImageBack) {
  Tree t;
  std::string raw = raw_image(t, GetParam());
  std::vector<uint8_t> want = load(raw);
  for (const Maker& m : kMakers) {
    std::string made = t / m.name;
    run(make_command(m.command, raw, made));
    Raw got;
    ASSERT_EQ(decode_file(made, got), Result::decoded) << m.name;
    EXPECT_TRUE(got.bytes == want) << m.name << ": " << got.bytes.size() << " bytes";
    EXPECT_TRUE(got.holes.empty()) << m.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Made, ::testing::Values(160, 180, 320, 360, 720, 1200, 1440, 2880));

// The shared fixtures, made by other programs than libdsk, through the
// recogniser: the ImageDisk and advanced TeleDisk images are the disk
// inside the zip, sector for sector; the xz'd HFE image is the xz'd raw one.
TEST(Archival, SharedFixturesAreTheirRawImages) {
  Raw zipped, raw160;
  ASSERT_EQ(decode_file(kArchivalSamples + "sector_test_360k.imz", zipped), Result::decoded);
  ASSERT_EQ(zipped.bytes.size(), 368640u);
  ASSERT_EQ(decode_file(kArchivalSamples + "blank_160k.raw.img.xz", raw160), Result::decoded);
  ASSERT_EQ(raw160.bytes.size(), 163840u);

  struct Case {
    const char* file;
    const std::vector<uint8_t>& want;
  } cases[] = {{"sector_test_360k.imd", zipped.bytes},
               {"sector_test_360k.td0", zipped.bytes},
               {"blank_160k.hfe.xz", raw160.bytes}};
  for (const Case& c : cases) {
    Raw got;
    ASSERT_EQ(decode_file(kArchivalSamples + c.file, got), Result::decoded) << c.file;
    EXPECT_TRUE(got.bytes == c.want) << c.file;
    EXPECT_TRUE(got.holes.empty()) << c.file;
  }
}

// A handmade ImageDisk image of a raw disk: each track's sectors in the
// given order of numbers, each one recorded as the function says (a type
// byte 0 to 8); the cylinder and head maps are recorded too.
std::vector<uint8_t> make_imd(const std::vector<uint8_t>& raw, int cyls, int heads, int spt,
                              const std::vector<int>& order, int (*type)(int track, int id)) {
  std::string head = "IMD 1.18: 01/01/2000 00:00:00\r\nmade by hand\x1a";
  std::vector<uint8_t> b(head.begin(), head.end());
  for (int c = 0; c < cyls; c++)
    for (int h = 0; h < heads; h++) {
      int track = c * heads + h;
      b.insert(b.end(), {5, uint8_t(c), uint8_t(h | 0xC0), uint8_t(spt), 2});
      for (int id : order) b.push_back(uint8_t(id));
      for (int k = 0; k < spt; k++) b.push_back(uint8_t(c));
      for (int k = 0; k < spt; k++) b.push_back(uint8_t(h));
      for (int id : order) {
        const uint8_t* s = raw.data() + (size_t(track) * spt + size_t(id - 1)) * 512;
        int ty = type(track, id);
        b.push_back(uint8_t(ty));
        if (ty == 0) continue;
        if (ty % 2 == 0) b.push_back(s[0]);
        else b.insert(b.end(), s, s + 512);
      }
    }
  return b;
}

const std::vector<int> kInterleaved = {1, 4, 7, 2, 5, 8, 3, 6, 9};

// Sector 3 of track 1 as the case records it; every other sector whole.
// A hole is named as every format names its condition.
struct ImdCase {
  const char* what;
  int type;
  bool hole;
  const char* why = nullptr;
};

class ImdSector : public ::testing::TestWithParam<ImdCase> {};

TEST_P(ImdSector, RecordedAsTheTypeSays) {
  Tree t;
  std::vector<uint8_t> raw = load(raw_image(t, 360));
  const uint64_t at = (9 + 2) * 512;  // track 1 (cylinder 0, head 1), sector 3
  memset(raw.data() + at, 0xAB, 512);  // uniform, so a one-byte fill records it
  static int type;
  type = GetParam().type;
  auto img = make_imd(raw, 40, 2, 9, kInterleaved, [](int track, int id) { return track == 1 && id == 3 ? type : 1; });
  Raw got;
  ASSERT_EQ(dos::image::decode_imd(img.data(), img.size(), got), Result::decoded);
  ASSERT_EQ(got.bytes.size(), raw.size());
  std::vector<std::pair<uint64_t, uint64_t>> holes;
  if (GetParam().hole) holes.emplace_back(at, at + 512);
  EXPECT_EQ(got.holes, holes);
  ASSERT_EQ(got.missing.size(), GetParam().hole ? 1u : 0u);
  if (GetParam().hole) {
    EXPECT_STREQ(got.missing[0].why, GetParam().why);
  }
  if (GetParam().type != 0) {
    EXPECT_TRUE(got.bytes == raw);
  }
}

INSTANTIATE_TEST_SUITE_P(Types, ImdSector,
                         ::testing::Values(ImdCase{"whole", 1, false}, ImdCase{"filled", 2, false},
                                           ImdCase{"deleted", 3, false}, ImdCase{"deleted_filled", 4, false},
                                           ImdCase{"unavailable", 0, true, "unreadable"},
                                           ImdCase{"bad_crc", 5, true, "data CRC error"},
                                           ImdCase{"bad_crc_filled", 6, true, "data CRC error"},
                                           ImdCase{"deleted_bad_crc", 7, true, "data CRC error"},
                                           ImdCase{"deleted_bad_crc_filled", 8, true, "data CRC error"}),
                         [](const auto& i) { return std::string(i.param.what); });

// A cut-short image keeps every sector it holds in full, and the disk ends
// with the last cylinder it records; the sectors of that cylinder it lacks
// read as missing. Bytes that are no track end the image there.
TEST(Archival, ImageDiskCutShortOrMalformed) {
  Tree t;
  std::vector<uint8_t> raw = load(raw_image(t, 360));
  auto img = make_imd(raw, 40, 2, 9, kInterleaved, [](int, int) { return 1; });
  size_t header = std::string("IMD 1.18: 01/01/2000 00:00:00\r\nmade by hand\x1a").size();
  size_t track = 5 + 3 * 9 + 9 * 513;
  // Cut inside the fourth sector recorded on track 3 (its numbers 1, 4, 7, 2).
  std::vector<uint8_t> cut(img.begin(), img.begin() + long(header + 3 * track + 5 + 27 + 3 * 513 + 100));
  Raw got;
  ASSERT_EQ(dos::image::decode_imd(cut.data(), cut.size(), got), Result::decoded);
  ASSERT_EQ(got.bytes.size(), 4 * 9 * 512u);
  EXPECT_TRUE(std::equal(raw.begin(), raw.begin() + 3 * 9 * 512, got.bytes.begin()));
  // On track 3, sectors 1, 4 and 7 were read; 2, 3, 5, 6, 8 and 9 are holes.
  std::vector<std::pair<uint64_t, uint64_t>> want = {
      {(27 + 1) * 512, (27 + 3) * 512}, {(27 + 4) * 512, (27 + 6) * 512}, {(27 + 7) * 512, 36 * 512}};
  EXPECT_EQ(got.holes, want);

  std::vector<uint8_t> bad = img;
  bad[header + 2 * track] = 9;  // track 2's mode byte
  ASSERT_EQ(dos::image::decode_imd(bad.data(), bad.size(), got), Result::decoded);
  EXPECT_EQ(got.bytes.size(), 2 * 9 * 512u);
  EXPECT_TRUE(got.holes.empty());

  // One stray track far out: the image knows too little of such a disk.
  std::vector<uint8_t> stray(img.begin(), img.begin() + long(header + 3 * track));
  stray[header + 2 * track + 1] = 250;
  EXPECT_EQ(dos::image::decode_imd(stray.data(), stray.size(), got), Result::damaged);

  // A sector of no size, from a table of sizes, is no sector.
  std::vector<uint8_t> sizeless(img.begin(), img.begin() + long(header));
  sizeless.insert(sizeless.end(), {5, 0, 0, 1, 0xFF, 1, 0, 0, 2, 0xE5});
  EXPECT_EQ(dos::image::decode_imd(sizeless.data(), sizeless.size(), got), Result::damaged);

  std::vector<uint8_t> none(img.begin(), img.begin() + long(header));
  EXPECT_EQ(dos::image::decode_imd(none.data(), none.size(), got), Result::damaged);
  none.pop_back();  // no end to the comment
  EXPECT_EQ(dos::image::decode_imd(none.data(), none.size(), got), Result::damaged);
}

// A sector the image lacks is a read error for the FAT drive: with the root
// directory's first sector missing the root cannot be listed; with a
// subdirectory's cluster missing only that directory fails.
TEST(Archival, MissingSectorsAreReadErrors) {
  Tree t;
  std::string img = raw_image(t, 360);
  std::vector<uint8_t> raw = load(img);
  // 360K: boot sector, two FATs of 2 sectors, 7 root sectors from sector 5.
  static int lost;
  for (int id : {6, 1}) {  // logical sector 5 is track 0's sector 6
    lost = id;
    auto made = make_imd(raw, 40, 2, 9, kInterleaved, [](int track, int s) { return track == 0 && s == lost ? 0 : 1; });
    save(t / "lost.imd", made);
    auto drive = dos::open_drive((t / "lost.imd").c_str());
    if (id == 1) {  // no boot sector: no volume at all
      EXPECT_FALSE(drive);
      continue;
    }
    ASSERT_TRUE(drive);
    std::vector<dos::DirEntry> es;
    EXPECT_FALSE(drive->list({}, es));
  }

  auto whole = dos::open_drive(img.c_str());
  ASSERT_TRUE(whole);
  Listing full;
  ASSERT_TRUE(walk(*whole, {}, full));
}

// A hole ends exactly where a readable sector starts, which is no part of
// it: in the disk the map lays out (holes in a row, across a track's end,
// are one), and in one cut from it to fewer sectors a track.
TEST(Archival, AHoleEndsWhereAReadableSectorStarts) {
  dos::image::SectorMap map;
  std::vector<uint8_t> data(512, 0x33);
  for (unsigned c = 0; c < 2; c++)
    for (unsigned s = 1; s <= 10; s++) {
      bool lost = c == 0 ? s == 2 || s == 4 || s == 10 : s == 1;
      map.add(c, 0, s, lost ? nullptr : data.data(), 512, "data CRC error");
    }
  Raw disk;
  ASSERT_EQ(map.build(disk), Result::decoded);
  using Holes = std::vector<std::pair<uint64_t, uint64_t>>;
  EXPECT_EQ(disk.holes, (Holes{{512, 1024}, {1536, 2048}, {4608, 5632}}));
  Raw cut;
  ASSERT_TRUE(dos::image::cut_disk(disk, 2, 1, 9, cut));
  EXPECT_EQ(cut.holes, (Holes{{512, 1024}, {1536, 2048}, {4608, 5120}}));
  ASSERT_EQ(cut.missing.size(), 3u);
  EXPECT_EQ(cut.missing[2].cylinder * 10 + cut.missing[2].number, 11u);
  EXPECT_STREQ(cut.missing[2].why, "data CRC error");
  EXPECT_EQ(std::count(cut.bytes.begin(), cut.bytes.end(), 0x33), 15 * 512);
}

// Makes a CopyQM header sum to zero again after a change.
void reseal(std::vector<uint8_t>& b) {
  uint8_t sum = 0;
  for (size_t k = 0; k < 133; k++)
    if (k != 0x84) sum = uint8_t(sum + b[k]);
  b[0x84] = uint8_t(-sum);
}

// CopyQM: the header must sum to zero and the contents match its CRC.
TEST(Archival, CopyQmChecksAndBounds) {
  Tree t;
  std::string raw = raw_image(t, 720);
  run(make_command("dsktrans -itype raw -otype qm %i %o >/dev/null 2>&1", raw, t / "d.cqm"));
  std::vector<uint8_t> good = load(t / "d.cqm");
  Raw got;
  ASSERT_EQ(dos::image::decode_copyqm(good.data(), good.size(), got), Result::decoded);

  // Each change but the first keeps the header's sum at zero.
  struct Case {
    const char* what;
    void (*spoil)(std::vector<uint8_t>&);
    Result want;
  } cases[] = {
      {"header sum", [](std::vector<uint8_t>& b) { b[0x40] ^= 1; }, Result::damaged},
      {"crc", [](std::vector<uint8_t>& b) { b[0x5C] ^= 1, reseal(b); }, Result::damaged},
      {"a data byte", [](std::vector<uint8_t>& b) { b[b.size() - 1] ^= 0x10; }, Result::damaged},
      {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }, Result::damaged},
      {"header only", [](std::vector<uint8_t>& b) { b.resize(100); }, Result::damaged},
      {"sector size", [](std::vector<uint8_t>& b) { b[0x03] = 1, reseal(b); }, Result::damaged},
      {"no heads", [](std::vector<uint8_t>& b) { b[0x12] = 0, reseal(b); }, Result::damaged},
      {"comment past the end", [](std::vector<uint8_t>& b) { b[0x70] = 0xFF, reseal(b); }, Result::damaged},
      {"huge", [](std::vector<uint8_t>& b) { b[0x10] = 0xFF, b[0x11] = 0x7F, reseal(b); }, Result::too_large},
      // The 720K of sectors recorded, of a disk of 80 sectors a track
      // (6400K): less than an eighth. Of 70 (5600K) a little more.
      {"less than an eighth", [](std::vector<uint8_t>& b) { b[0x10] = 80, reseal(b); }, Result::damaged},
      {"more than an eighth", [](std::vector<uint8_t>& b) { b[0x10] = 70, reseal(b); }, Result::decoded},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    c.spoil(b);
    EXPECT_EQ(dos::image::decode_copyqm(b.data(), b.size(), got), c.want) << c.what;
  }
}

// A zip or 7z of several files gives its one disk image, or the first in
// name order; none, nothing.
TEST(Archival, ArchiveMemberChoice) {
  Tree t;
  std::string a = raw_image(t, 720), b = raw_image(t, 360);
  run("cp " + q(a) + " " + q(t / "B.IMA") + " && cp " + q(b) + " " + q(t / "C.IMA") + " && echo notes > " +
      q(t / "A.TXT"));
  run(make_command("dsktrans -itype raw -otype imd %i %o >/dev/null 2>&1", b, t / "A2.IMD"));
  struct Case {
    const char* command;
    size_t size;  // of the disk chosen; 0: none
  } cases[] = {
      {"zip -q -j %o A.TXT C.IMA", 368640},
      {"zip -q -j %o C.IMA B.IMA A.TXT", 737280},
      {"zip -q -j %o A.TXT C.IMA A2.IMD", 368640},  // A2.IMD, decoded
      {"7z a -bd -bso0 %o C.IMA A.TXT B.IMA", 737280},
      {"zip -q -j %o A.TXT", 6},  // a single member is the disk, such as it is
  };
  int k = 0;
  for (const Case& c : cases) {
    std::string out = t / ("m" + std::to_string(k++) + (c.command[0] == '7' ? ".7z" : ".zip"));
    std::string cmd = c.command;
    run("cd " + q(t.path()) + " && " + cmd.replace(cmd.find("%o"), 2, q(out)));
    Raw got;
    ASSERT_EQ(decode_file(out, got), Result::decoded) << c.command;
    EXPECT_EQ(got.bytes.size(), c.size) << c.command;
  }
  run("cd " + q(t.path()) + " && zip -q none.zip A.TXT && echo more > B.TXT && zip -q none.zip B.TXT");
  Raw got;
  EXPECT_EQ(decode_file(t / "none.zip", got), Result::damaged);
  run("cd " + q(t.path()) + " && zip -q -P secret locked.zip B.IMA C.IMA");
  EXPECT_EQ(decode_file(t / "locked.zip", got), Result::damaged);
}

// Containers are bounded by what they unpack to, however small they are;
// a broken stream gives no disk.
TEST(Archival, ContainerBoundsAndDamage) {
  Tree t;
  run("head -c 300M /dev/zero | xz -1 -T1 > " + q(t / "big.xz"));
  Raw got;
  EXPECT_EQ(decode_file(t / "big.xz", got), Result::too_large);
  std::string raw = raw_image(t, 360);
  run("gzip -c " + q(raw) + " > " + q(t / "d.gz"));
  std::vector<uint8_t> gz = load(t / "d.gz");
  gz.resize(gz.size() / 2);
  EXPECT_EQ(dos::image::decode_image(gz.data(), gz.size(), got), Result::damaged);
  std::vector<uint8_t> plain = load(raw);
  EXPECT_EQ(dos::image::decode_image(plain.data(), plain.size(), got), Result::not_mine);
}

// Each xz file made of a 360K raw image by the real xz: read by liblzma
// (one stream, any check, a BCJ filter before LZMA2) or passed on (several
// streams, padding, a gzip inside, damage), each gives the raw image or is
// damaged.
TEST(Archival, XzStreamsGiveWhatTheToolsUnpack) {
  Tree t;
  std::string raw = sample_image(t, "mformat -C -f 360 -i %s ::", "raw.img");
  std::vector<uint8_t> want = load(raw);
  run("cd " + q(t.path()) + " && head -c 100000 raw.img > a && tail -c +100001 raw.img > b");
  struct Case {
    const char* what;
    const char* command;  // run in the folder, makes d.xz from raw.img
    bool decoded;
  } cases[] = {
      {"one stream", "xz -c raw.img > d.xz", true},
      {"no check", "xz -c -9e --check=none raw.img > d.xz", true},
      {"SHA-256", "xz -c --check=sha256 raw.img > d.xz", true},
      {"x86 BCJ and LZMA2", "xz -c --x86 --lzma2=preset=6 raw.img > d.xz", true},
      {"delta and LZMA2", "xz -c --delta=dist=2 --lzma2 raw.img > d.xz", true},
      {"two streams", "xz -c a > d.xz && xz -c b >> d.xz", true},
      {"stream padding", "xz -c raw.img > d.xz && head -c 8 /dev/zero >> d.xz", true},
      {"a gzip inside", "gzip -c raw.img | xz -c > d.xz", true},
      {"an xz inside", "xz -c raw.img | xz -c > d.xz", true},
      {"cut short", "xz -c raw.img > x && head -c $(( $(stat -c %s x) / 2 )) x > d.xz", false},
      {"without its index", "xz -c raw.img > x && head -c $(( $(stat -c %s x) - 40 )) x > d.xz", false},
      {"a byte spoilt", "xz -c raw.img > d.xz && printf '\\377' | dd of=d.xz bs=1 seek=$(( $(stat -c %s d.xz) / 2 )) conv=notrunc 2>/dev/null",
       false},
      {"garbage after it", "xz -c raw.img > d.xz && echo garbage >> d.xz", false},
      {"an empty stream", "xz -c < /dev/null > d.xz", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run("cd " + q(t.path()) + " && rm -f d.xz && " + c.command);
    Raw got;
    Result r = decode_file(t / "d.xz", got);
    expect_sane(r, got);
    EXPECT_EQ(r, c.decoded ? Result::decoded : Result::damaged);
    if (c.decoded) {
      EXPECT_TRUE(got.bytes == want) << got.bytes.size();
    }
  }
}

// Every archive, whole or damaged, gives through the containers' own
// readers exactly what libarchive alone gives: the same result, the same
// disk. The 7z archives are 7-Zip's own, of each method and filter, of one
// file and of several (solid or not, with a directory and an empty file),
// and each spoilt where a reader could go wrong.
TEST(Archival, OwnReadersGiveWhatLibarchiveGives) {
  Tree t;
  std::string raw = sample_image(t, "mformat -C -f 360 -i %s ::", "R.IMA");
  run("cd " + q(t.path()) + " && cp R.IMA B.IMA && echo notes > N.TXT && mkdir D && touch E.TXT");
  // Spoils byte AT (a shell expression of the file's size S) of f.
  auto spoil = [](const std::string& at) {
    return " && S=$(stat -c %s f) && printf '\\125' | dd of=f bs=1 seek=$((" + at + ")) conv=notrunc 2>/dev/null";
  };
  // 7-Zip with these options, over these files, into f.
  auto seven = [](const std::string& options, const std::string& files = "R.IMA") {
    return "7z a -bd -bso0 " + options + " f.7z " + files + " && mv f.7z f";
  };
  const std::string one = seven(""), several = seven("", "N.TXT B.IMA R.IMA D E.TXT");
  struct Case {
    const char* what;
    std::string command;  // run in the folder, makes f
  } cases[] = {
      {"LZMA2", one},
      {"LZMA", seven("-m0=LZMA")},
      {"LZMA2 and BCJ", seven("-mf=BCJ")},
      {"LZMA and BCJ", seven("-m0=BCJ -m1=LZMA")},
      {"BCJ after LZMA", seven("-m0=LZMA -m1=BCJ")},
      {"delta of 1", seven("-m0=Delta:1 -m1=LZMA2")},
      {"delta of 4", seven("-m0=Delta:4 -m1=LZMA2")},
      {"ARM64", seven("-m0=ARM64 -m1=LZMA2")},
      {"a plain header", seven("-mhc=off")},
      {"stored", seven("-mx0")},
      {"PPMd", seven("-m0=PPMd")},
      {"encrypted", seven("-pSECRET")},
      {"several, solid", several},
      {"several, not solid", seven("-ms=off", "N.TXT B.IMA R.IMA D E.TXT")},
      {"cut in half", one + " && head -c $(( $(stat -c %s f) / 2 )) f > g && mv g f"},
      {"its header cut short", one + " && head -c $(( $(stat -c %s f) - 10 )) f > g && mv g f"},
      {"a packed byte spoilt", one + spoil("S / 3")},
      {"a byte of the packed header spoilt", one + spoil("S - 20")},
      {"a byte of a plain header spoilt", seven("-mhc=off") + spoil("S - 30")},
      {"the start header spoilt", one + spoil("14")},
      {"a member's bytes spoilt", several + spoil("S / 2")},
      {"garbage after it", one + " && echo garbage >> f"},
      {"an xz stream", "xz -c R.IMA > f"},
      {"an xz stream spoilt", "xz -c R.IMA > f" + spoil("S / 2")},
      {"two xz streams", "head -c 1000 R.IMA | xz -c > f && tail -c +1001 R.IMA | xz -c >> f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run("cd " + q(t.path()) + " && rm -f f && " + c.command);
    ASSERT_TRUE(exists(t / "f"));
    std::vector<uint8_t> b = load(t / "f");
    Raw own, alone;
    Result r = dos::image::decode_image(b.data(), b.size(), own, dos::holds_volume);
    dos::image::use_own_readers(false);
    Result want = dos::image::decode_image(b.data(), b.size(), alone, dos::holds_volume);
    dos::image::use_own_readers(true);
    expect_sane(r, own);
    EXPECT_EQ(r, want);
    EXPECT_TRUE(own.bytes == alone.bytes) << own.bytes.size() << " " << alone.bytes.size();
    EXPECT_EQ(own.format, alone.format);
  }
}

}  // namespace

namespace {

// An ImageDisk image of a 1.44M disk, every sector one filled byte,
// recorded over and over to 250 MiB, then an 81st cylinder, xz'd: its
// first records are the disk.
void write_endless_imd_xz(const std::string& path) {
  FILE* xz = popen(("xz -1 -T1 > " + q(path)).c_str(), "w");
  ASSERT_TRUE(xz);
  std::string head = "IMD 1.18: 01/01/2000 00:00:00\r\nover and over\x1a";
  fwrite(head.data(), 1, head.size(), xz);
  std::vector<uint8_t> tracks;
  for (int c = 0; c < 80; c++)
    for (int h = 0; h < 2; h++) {
      tracks.insert(tracks.end(), {5, uint8_t(c), uint8_t(h), 18, 2});
      for (int s = 1; s <= 18; s++) tracks.push_back(uint8_t(s));
      for (int s = 1; s <= 18; s++) tracks.insert(tracks.end(), {2, uint8_t(c + s)});
    }
  for (size_t written = 0; written < (size_t(250) << 20); written += tracks.size())
    fwrite(tracks.data(), 1, tracks.size(), xz);
  // Cylinder 80 at the very end, after far more records than a disk has.
  std::vector<uint8_t> more(tracks.begin(), tracks.begin() + long(tracks.size() / 80));
  more[1] = more[1 + more.size() / 2] = 80;
  fwrite(more.data(), 1, more.size(), xz);
  ASSERT_EQ(pclose(xz), 0);
}

// What a container claims or holds past reason is bounded member by member:
// archives of many empty members, a floppy beside a file larger than any
// disk (in either name order), a stream of an image whose records go on
// far past its disk.
TEST(Archival, ContainersAreBoundedMemberByMember) {
  Tree t;
  std::string floppy = raw_image(t, 1440);
  std::string d = t.path();
  run("mkdir " + q(d + "/many") + " && cd " + q(d + "/many") + " && seq -f 'e%g' 60000 | xargs touch");
  run("head -c 300M /dev/zero > " + q(d + "/BIG.BIN") + " && cp " + q(floppy) + " " + q(d + "/DISK.IMA") +
      " && cp " + q(floppy) + " " + q(d + "/A.IMA"));
  run("cd " + q(d + "/many") + " && 7z a -bd -bso0 ../empty.7z . && ls | head -20000 | zip -q ../empty.zip -@");
  run("cd " + q(d) + " && zip -q floppy_first.zip A.IMA && cd many && ls | head -20000 | zip -q ../floppy_first.zip -@");
  run("cd " + q(d) + " && zip -q -1 big_first.zip BIG.BIN DISK.IMA && zip -q -1 big_after.zip A.IMA BIG.BIN");
  run("cd " + q(d) + " && 7z a -bd -bso0 -mx1 big.7z BIG.BIN DISK.IMA");
  write_endless_imd_xz(d + "/endless.imd.xz");

  struct Case {
    const char* file;
    Result want;
    size_t size;
  } cases[] = {
      {"empty.7z", Result::damaged, 0},           // 60,000 empty files
      {"empty.zip", Result::damaged, 0},          // 20,000 empty members
      {"floppy_first.zip", Result::decoded, 1474560},
      {"big_first.zip", Result::decoded, 1474560},
      {"big_after.zip", Result::decoded, 1474560},
      {"big.7z", Result::decoded, 1474560},
      {"endless.imd.xz", Result::decoded, 1474560},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Raw got;
    Result r = decode_file(d + "/" + c.file, got);
    expect_sane(r, got);
    EXPECT_EQ(r, c.want);
    EXPECT_EQ(got.bytes.size(), c.size);
  }
}

}  // namespace
