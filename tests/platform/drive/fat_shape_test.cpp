// Disks whose decoded shape differs from what their FAT ID says, read as
// mtools reads the disk that FAT ID lays out: a DOS 1.x disk whose tracks
// carry a ninth sector, a disk without a BPB with a 41st track holding an
// unreadable sector. And image formats that are recognised but not read,
// named as such.
#include "platform/drive/fat.h"
#include "support/fat_images.h"
#include "support/track_images.h"

namespace {

using namespace fjtest;

// A DOS 1.x floppy: made by mformat with the sample files, its BPB then
// cleared as DOS 1.x left it, so only the FAT ID tells its geometry.
std::string no_bpb_floppy(const Tree& t, int kib) {
  std::string img = sample_image(t, "mformat -C -f " + std::to_string(kib) + " -i %s ::", "dos1.img");
  Bytes b = load(img);
  std::fill(b.begin() + 11, b.begin() + 62, 0);
  save(img, b);
  return img;
}

TEST(FatShape, ExtraSectorsAndTracksBeyondTheFatIdAreLeftOut) {
  struct Case {
    const char* what;
    int kib;
    unsigned heads, spt;
    uint8_t fat_id;
    bool ninth_sector, extra_track;
  } cases[] = {
      {"160K with a 9th sector a track", 160, 1, 8, 0xFE, true, false},
      {"320K with a 9th sector a track", 320, 2, 8, 0xFF, true, false},
      {"360K with a 41st track", 360, 2, 9, 0xFD, false, true},
      {"160K with both", 160, 1, 8, 0xFE, true, true},
  };
  for (const Case& c : cases) {
    Tree t;
    std::string img = no_bpb_floppy(t, c.kib);
    Bytes raw = load(img);
    ASSERT_EQ(raw[512], c.fat_id) << c.what;
    auto tracks = imd_tracks_of(raw, 40, c.heads, c.spt);
    if (c.ninth_sector)
      for (ImdTrack& tr : tracks) tr.sectors.push_back({c.spt + 1, Bytes(512, 0xF6)});
    if (c.extra_track) tracks.push_back({40, 0, {{1, {}, false}}});
    save(t / "disk.imd", make_imd_tracks(tracks));

    auto drive = dos::open_drive((t / "disk.imd").c_str());
    ASSERT_TRUE(drive) << c.what;
    Listing ours;
    ASSERT_TRUE(walk(*drive, {}, ours)) << c.what;
    EXPECT_EQ(ours, mdir_tree(img)) << c.what;
    dos::dfree df;
    ASSERT_TRUE(drive->free_space(df));
    EXPECT_EQ(df.df_avail * df.df_sclus * df.df_bsec, mdir_free(img)) << c.what;
  }
}

// A raw DOS 1.x image with a 41st track read by a copier: laid out by its
// FAT ID too. One with a whole extra side's worth is no such disk.
TEST(FatShape, RawImageWithAnExtraTrack) {
  Tree t;
  std::string img = no_bpb_floppy(t, 360);
  Bytes raw = load(img);
  Bytes longer = raw;
  longer.resize(raw.size() + 18 * 512, 0xF6);
  save(t / "longer.img", longer);
  auto drive = dos::open_drive((t / "longer.img").c_str());
  ASSERT_TRUE(drive);
  Listing ours;
  ASSERT_TRUE(walk(*drive, {}, ours));
  EXPECT_EQ(ours, mdir_tree(img));
  longer.resize(raw.size() * 2, 0xF6);
  save(t / "double.img", longer);
  EXPECT_FALSE(dos::open_drive((t / "double.img").c_str()));
}

// The formats recognised but not read, and read formats in a variant that
// is not: no drive, and the reason names the format.
TEST(FatShape, FormatsNotReadAreNamed) {
  struct Case {
    std::string head;
    const char* why;
  } cases[] = {
      {"CAPS", "an IPF image, which is not read"},
      {std::string("RSY\0", 4), "an STX image, which is not read"},
      {std::string("WOZ2\xFF\n\r\n\0\0\0\0INFO\x3C\0\0\0\x02\x03", 22), "a WOZ image of a kind which is not read"},
      {"A2R3\xFF\n\r\n", "an A2R image, which is not read"},
      {"PFI ", "a PFI image, which is not read"},
      {"conectix", "a VHD image, which is not read"},
      {std::string("HXCPICFE\x01", 9), "an HFE image of a kind which is not read"},
      {"86BF\x0C\x03", "an 86F image of a kind which is not read"},
  };
  for (const Case& c : cases) {
    Tree t;
    Bytes b(4096, 0);
    std::copy(c.head.begin(), c.head.end(), b.begin());
    save(t / "x", b);
    dos::NoDisk why;
    EXPECT_FALSE(dos::open_drive((t / "x").c_str(), &why)) << c.why;
    EXPECT_EQ(why.text, c.why);
    EXPECT_EQ(why.kind, dos::NoDisk::unread);
  }
}

}  // namespace

// A disk no file system is found on says what was read of it: the shape its
// image recorded, else its size; an empty file and a damaged image say so.
TEST(FatShape, NoFileSystemNamesWhatWasRead) {
  Tree t;
  save(t / "zeros.img", Bytes(368640, 0));
  run("dsktrans -itype raw -otype imd -format ibm360 " + q(t / "zeros.img") + " " + q(t / "zeros.imd") +
      " >/dev/null 2>&1");
  save(t / "empty.img", {});
  std::string imd = "IMD 1.18: 01/01/2000 00:00:00\r\nno end of the comment";
  save(t / "bad.imd", Bytes(imd.begin(), imd.end()));
  struct Case {
    const char* name;
    dos::NoDisk::Kind kind;
    const char* why;
  } cases[] = {
      {"zeros.imd", dos::NoDisk::no_file_system, "40x2x9x512 read, but no file system known on it"},
      {"zeros.img", dos::NoDisk::no_file_system, "368640 bytes read, but no file system known on it"},
      {"empty.img", dos::NoDisk::empty, "holds no disk"},
      {"bad.imd", dos::NoDisk::damaged, "an ImageDisk image too damaged to give a disk"},
  };
  for (const Case& c : cases) {
    dos::NoDisk why;
    EXPECT_FALSE(dos::open_drive((t / c.name).c_str(), &why)) << c.name;
    EXPECT_EQ(why.kind, c.kind) << c.name;
    EXPECT_EQ(why.text, c.why) << c.name;
  }
}
