// --raw through the real program: the bit-cell fixtures written as their
// raw image; a sector the image lacks written as zeros and named; a raw
// image copied; a directory, a format not read, a failing output and wrong
// command lines refused with their exit status.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/archival.h"
#include "support/fat_images.h"
#include "support/files.h"
#include "support/flux.h"
#include "support/run.h"
#include "support/track_images.h"

namespace {

using namespace fjtest;

const std::string kBitstream = FJ_SOURCE_DIR "/tests/fixtures/bitstream/";

Result raw_run(const std::vector<std::string>& args) {
  Command c;
  c.argv = {FJ_BINARY};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  c.unset_prefixes = {"FLOPPYJACKET_"};
  return run(c);
}

// A fixture's file as it was made, before xz.
std::string unpacked(const Tree& t, const std::string& name) {
  std::string path = t / name.substr(0, name.size() - 3);
  run("xz -dc " + q(kBitstream + name) + " > " + q(path));
  return path;
}

TEST(RawExport, EachFixtureGivesItsRawImage) {
  Tree t;
  Bytes want = load(unpacked(t, "sector_test_360k.img.xz"));
  for (const char* f : {"sector_test_360k.86f.xz", "sector_test_360k.mfm.xz", "sector_test_360k.pri.xz",
                        "sector_test_360k.psi.xz", "sector_test_360k.tc.xz"}) {
    std::string image = unpacked(t, f);
    Result r = raw_run({"--raw=" + (t / "out.img"), image});
    EXPECT_EQ(r.status, 0) << f << "\n" << r.err;
    EXPECT_EQ(r.err, "") << f;
    EXPECT_TRUE(load(t / "out.img") == want) << f;
  }
  // To standard output, and as the container holds it.
  Result r = raw_run({"--raw=-", kBitstream + "sector_test_360k.tc.xz"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Bytes(r.out.begin(), r.out.end()) == want);
}

// A disk whose side 1 numbers its sectors on from side 0 (10 to 19, as
// Kaypro-style disks have them) exports at its own size, each track laid
// out by its own IDs, with nothing named missing; a sector missing from
// side 1 is named by its own number.
TEST(RawExport, ASideNumberedOnFromTheOtherKeepsItsSize) {
  Tree t;
  Bytes raw(40 * 2 * 10 * 512);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i * 7 + i / 512);
  std::vector<ImdTrack> tracks = imd_tracks_of(raw, 40, 2, 10);
  for (ImdTrack& k : tracks)
    for (ImdSector& s : k.sectors) s.number = k.head * 10 + s.number - 1;  // 0-9, then 10-19
  save(t / "kaypro.imd", make_imd_tracks(tracks));
  Result r = raw_run({"--raw=" + (t / "out.img"), t / "kaypro.imd"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(load(t / "out.img") == raw);

  tracks[2 * 3 + 1].sectors[4].readable = false;  // cylinder 3, side 1, sector 14
  save(t / "kaypro.imd", make_imd_tracks(tracks));
  r = raw_run({"--raw=" + (t / "out.img"), t / "kaypro.imd"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "floppyjacket: " + (t / "kaypro.imd") + ": cylinder 3 head 1 sector 14: unreadable\n");
  EXPECT_EQ(load(t / "out.img").size(), raw.size());
}

// The flux fixtures, read from the shared fixtures: MFI and KryoFlux streams
// in a zip give the raw image. An SCP file of one damaged revolution names
// the sectors it lost, in disk order, and writes them as zeros.
TEST(RawExport, FluxImagesGiveTheirRawImage) {
  FJ_NEEDS_SHARED_FIXTURES();
  const std::string& shared = kSharedBitstream;
  Tree t;
  Bytes want = load(unpacked(t, "sector_test_360k.img.xz"));
  run("xz -dc " + q(shared + "sector_test_360k.mfi.xz") + " > " + q(t / "disk.mfi"));
  for (std::string image : {t / "disk.mfi", shared + "sector_test_kryoflux_360k.zip"}) {
    Result r = raw_run({"--raw=" + (t / "out.img"), image});
    EXPECT_EQ(r.status, 0) << image << "\n" << r.err;
    EXPECT_EQ(r.err, "") << image;
    EXPECT_TRUE(load(t / "out.img") == want) << image;
  }
  FluxShape s = kFlux360K;
  s.cylinders = 2;
  Bytes raw(size_t(2 * 2 * 9 * 512));
  for (size_t i = 0; i < raw.size(); i++) raw[i] = uint8_t(i * 13 + i / 512);
  save(t / "x.scp", scp_file(disk_flux(raw, s, 25, 1, true)));
  Result r = raw_run({"--raw=" + (t / "out.img"), t / "x.scp"});
  EXPECT_EQ(r.status, 1);
  std::string err, at = "floppyjacket: " + (t / "x.scp") + ": ";
  for (unsigned c = 0; c < 2; c++)
    for (unsigned h = 0; h < 2; h++) {
      unsigned bad = (c + h) % 9, lost = (bad + 3) % 9;
      for (unsigned n = 0; n < 9; n++) {
        if (n != bad && n != lost) continue;
        err += at + "cylinder " + std::to_string(c) + " head " + std::to_string(h) + " sector " + std::to_string(n + 1) +
               (n == bad ? ": data CRC error\n" : ": sector not found\n");
        size_t from = ((c * 2 + h) * 9 + n) * 512;
        std::fill(raw.begin() + long(from), raw.begin() + long(from + 512), 0);
      }
    }
  EXPECT_EQ(r.err, err);
  EXPECT_TRUE(load(t / "out.img") == raw);
}

// A D88 image whose cylinder 12, head 1, sector 4 failed its data CRC and
// whose last track lost sector 9: both written as zeros, both named, in
// disk order; exit status 1.
TEST(RawExport, MissingSectorsAreZerosAndNamed) {
  Tree t;
  Bytes raw = load(sample_image(t, "mformat -C -f 360 -i %s ::", "raw.img"));
  Bytes img = make_d88(raw, 40, 2, 9, 512, {1, 2, 3, 4, 5, 6, 7, 8, 9},
                       [](unsigned c, unsigned h, unsigned s) -> uint8_t { return c == 12 && h == 1 && s == 4 ? 0xB0 : 0; });
  save(t / "x.d88", img);
  Result r = raw_run({"--raw=" + (t / "out.img"), t / "x.d88"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "floppyjacket: " + (t / "x.d88") + ": cylinder 12 head 1 sector 4: data CRC error\n");
  Bytes want = raw;
  size_t at = ((12 * 2 + 1) * 9 + 3) * 512;
  std::fill(want.begin() + long(at), want.begin() + long(at + 512), 0);
  EXPECT_TRUE(load(t / "out.img") == want);
}

// A raw image is copied as it is, whatever it holds; a host directory is
// refused with 2, a format that is not read with 1, and neither writes the
// output.
// A raw image of a floppy's size is copied as it is, whatever it holds; a
// file of another size that no file system is found on is no disk, as the
// list says of it, and is refused with the same reason.
TEST(RawExport, RawImagesDirectoriesAndUnreadFormats) {
  Tree t;
  Bytes junk(368640);
  for (size_t i = 0; i < junk.size(); i++) junk[i] = uint8_t(i * 7);
  save(t / "junk.img", junk);
  Result r = raw_run({"--raw=" + (t / "copy.img"), t / "junk.img"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(load(t / "copy.img") == junk);
  // Into a pipe as well, after nothing else.
  r = raw_run({"--raw=-", t / "junk.img"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Bytes(r.out.begin(), r.out.end()) == junk);
  // Over a file with another link, written in place: both names see it.
  write_file(t / "old.img", "old");
  ASSERT_EQ(link((t / "old.img").c_str(), (t / "linked.img").c_str()), 0);
  r = raw_run({"--raw=" + (t / "old.img"), t / "junk.img"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("written over in place"), std::string::npos) << r.err;
  EXPECT_TRUE(load(t / "linked.img") == junk);
  save(t / "junk.bin", Bytes(junk.begin(), junk.begin() + 5000));
  write_file(t / "note.txt", "hello\n");
  save(t / "track00.0.raw", Bytes(junk.begin(), junk.begin() + 70000));  // a KryoFlux stream alone

  struct Case {
    std::string disk;
    int status;
    std::string err;
  } cases[] = {
      {t.path(), 2, "a directory, not a disk image: --raw takes an image or a device"},
      {t / "x.ipf", 1, "an IPF image, which is not read"},
      {t / "none.img", 1, "No such file or directory"},
      {t / "junk.bin", 1, "5000 bytes read, but no file system known on it"},
      {t / "note.txt", 1, "6 bytes read, but no file system known on it"},
      {t / "track00.0.raw", 1, "70000 bytes read, but no file system known on it"},
  };
  write_file(t / "x.ipf", std::string("CAPS\0\0\0\x0c", 8) + std::string(100, '\0'));
  for (const Case& c : cases) {
    Result f = raw_run({"--raw=" + (t / "never.img"), c.disk});
    EXPECT_EQ(f.status, c.status) << c.disk;
    EXPECT_EQ(f.err, "floppyjacket: " + c.disk + ": " + c.err + "\n");
    EXPECT_FALSE(exists(t / "never.img")) << c.disk;
  }
}

// An output that cannot be written: exit 1 and the reason; an old file of
// the name is left whole, and nothing is left beside it.
TEST(RawExport, OutputsThatFail) {
  Tree t;
  save(t / "disk.img", Bytes(368640, 0x42));
  Result full = raw_run({"--raw=/dev/full", t / "disk.img"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "floppyjacket: cannot write to /dev/full: No space left on device\n");
  Result nodir = raw_run({"--raw=" + (t / "no/such/dir.img"), t / "disk.img"});
  EXPECT_EQ(nodir.status, 1);
  EXPECT_NE(nodir.err.find("No such file or directory"), std::string::npos) << nodir.err;


  // Never over a disk: the DISK itself, or an image the drives would open.
  Bytes fat = load(sample_image(t, "mformat -C -f 360 -i %s ::", "fat.img"));
  std::set<std::string> names = names_in(t.path());
  for (const std::string& out : {t / "disk.img", t / "fat.img"}) {
    Result r = raw_run({"--raw=" + out, t / "disk.img"});
    EXPECT_EQ(r.status, 2) << out << "\n" << r.err;
    EXPECT_NE(r.err.find("not overwritten"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(load(t / "disk.img") == Bytes(368640, 0x42));
  EXPECT_TRUE(load(t / "fat.img") == fat);
  EXPECT_EQ(names_in(t.path()), names);
}

TEST(RawExport, WrongCommandLines) {
  Tree t;
  for (std::vector<std::string> args : {std::vector<std::string>{"--raw=x.img"},
                                        {"--raw=x.img", "a.img", "b.img"},
                                        {"--raw=x.img", "-o", "out.prn", "a.img"},
                                        {"--raw"}}) {
    Result r = raw_run(args);
    EXPECT_EQ(r.status, 2) << args.size();
    EXPECT_NE(r.err.find("Try 'floppyjacket --help'."), std::string::npos) << r.err;
  }
  Result help = raw_run({"--help"});
  EXPECT_NE(help.out.find("--raw=FILE"), std::string::npos);
}

}  // namespace
