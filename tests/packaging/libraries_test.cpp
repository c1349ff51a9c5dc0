// libarchive is opened only when a container is met (liblzma, for an xz
// stream or a 7z archive, below), zlib only when an MFI image is, ncurses
// only when a terminal is drawn on: with a libarchive.so.13,
// a libz.so.1 and a libncursesw.so.6 that cannot be loaded first on the
// library path, a raw image still gives its sleeve (so nothing loaded them
// at the start), and a gzip image and an MFI image are refused with the
// loader's reason; with the real ones each reads as its raw image.
#include <gtest/gtest.h>

#include <string>

#include "support/archival.h"
#include "support/fat_images.h"
#include "support/files.h"
#include "support/run.h"
#include "support/tree.h"

namespace fjtest {
namespace {

Result sleeve_of(const std::string& disk, const std::map<std::string, std::string>& env = {}) {
  Command c;
  c.argv = {FJ_BINARY, "-t", "LOADER", "-o", "-", disk};
  c.env = env;
  c.unset_prefixes = {"FLOPPYJACKET_"};
  return run(c);
}

TEST(Libraries, NeitherLibarchiveNorNcursesIsLoadedForARawImageAndLibarchivesAbsenceIsNamed) {
  Tree t;
  std::string img = t / "disk.img";
  run("mformat -C -f 1440 -v LOADER -i " + q(img) + " ::");
  run("mcopy -i " + q(img) + " " + q(host_file(t, "README.TXT", 452, "1991-04-09 12:34:56")) + " ::/");
  run("gzip -k " + q(img));
  t.dir("broken");
  write_file(t / "broken/libarchive.so.13", "not a shared library\n");
  write_file(t / "broken/libncursesw.so.6", "not a shared library\n");
  write_file(t / "broken/libz.so.1", "not a shared library\n");
  const std::map<std::string, std::string> broken = {{"LD_LIBRARY_PATH", t / "broken"}};

  Result raw = sleeve_of(img, broken);
  ASSERT_EQ(raw.status, 0) << raw.err;
  EXPECT_NE(raw.out.find("README"), std::string::npos);

  Result gz = sleeve_of(img + ".gz", broken);
  EXPECT_EQ(gz.status, 1);
  EXPECT_EQ(gz.out, "");
  EXPECT_NE(gz.err.find("disk.img.gz: unpacking it needs libarchive, which cannot be loaded ("), std::string::npos)
      << gz.err;
  EXPECT_NE(gz.err.find("libarchive.so.13"), std::string::npos) << gz.err;

  Result real = sleeve_of(img + ".gz");
  EXPECT_EQ(real.status, 0) << real.err;
  EXPECT_EQ(real.out, raw.out);
}

// The blame goes to the disk that needed the library: once libarchive has
// failed to load, a later damaged disk of the same run is said to be what
// it is, not one more disk that needs libarchive.
TEST(Libraries, ALibraryThatCannotBeLoadedIsBlamedOnlyOnTheDiskThatNeedsIt) {
  Tree t;
  std::string img = t / "d.img";
  run("mformat -C -f 1440 -v LOADER -i " + q(img) + " ::");
  run("gzip -k " + q(img));
  write_file(t / "bad.imd", "IMD 1.18: 01/01/2000 00:00:00\r\nno end of the comment");
  t.dir("broken");
  write_file(t / "broken/libarchive.so.13", "not a shared library\n");
  Command c;
  c.argv = {FJ_BINARY, "-o", "/dev/null", img + ".gz", t / "bad.imd", img};
  c.env = {{"LD_LIBRARY_PATH", t / "broken"}};
  c.unset_prefixes = {"FLOPPYJACKET_"};
  Result r = run(c);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("d.img.gz: unpacking it needs libarchive, which cannot be loaded ("), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("bad.imd: an ImageDisk image too damaged to give a disk\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("bad.imd: unpacking"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("d.img: "), std::string::npos) << r.err;  // the raw image gives its sleeve
}

// An xz image and a 7z archive of the common kind are read through
// liblzma alone: with libarchive unloadable each still gives the raw
// image's sleeve, and only what liblzma's readers pass on (here one of two
// xz streams, a 7z of PPMd) needs libarchive. With liblzma unloadable both
// are refused, naming liblzma, and the raw image after them in the same
// run is not blamed.
TEST(Libraries, XzAnd7zImagesNeedLiblzmaAlone) {
  Tree t;
  std::string img = t / "disk.img";
  run("mformat -C -f 1440 -v LOADER -i " + q(img) + " ::");
  run("mcopy -i " + q(img) + " " + q(host_file(t, "README.TXT", 452, "1991-04-09 12:34:56")) + " ::/");
  t.dir("no_archive");
  write_file(t / "no_archive/libarchive.so.13", "not a shared library\n");
  t.dir("no_lzma");
  write_file(t / "no_lzma/liblzma.so.5", "not a shared library\n");
  struct Case {
    const char* file;
    const char* command;  // run in the folder, makes the file of disk.img
    bool own;             // read without libarchive
  } cases[] = {
      {"disk.img.xz", "xz -k disk.img", true},
      {"two.img.xz", "head -c 700000 disk.img | xz -c > two.img.xz && tail -c +700001 disk.img | xz -c >> two.img.xz",
       false},
      {"disk.7z", "7z a -bd -bso0 disk.7z disk.img", true},
      {"bcj.7z", "7z a -bd -bso0 -m0=BCJ -m1=LZMA bcj.7z disk.img", true},
      {"ppmd.7z", "7z a -bd -bso0 -m0=PPMd ppmd.7z disk.img", false},
  };
  Result raw = sleeve_of(img);
  ASSERT_EQ(raw.status, 0) << raw.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    run("cd " + q(t.path()) + " && " + c.command);
    Result r = sleeve_of(t / c.file, {{"LD_LIBRARY_PATH", t / "no_archive"}});
    if (c.own) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, raw.out);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(std::string(c.file) + ": unpacking it needs libarchive, which cannot be loaded ("),
                std::string::npos)
          << r.err;
    }
    EXPECT_EQ(sleeve_of(t / c.file).out, raw.out);
  }

  Command c;
  c.argv = {FJ_BINARY, "-t", "LOADER", "-o", "-", t / "disk.img.xz", t / "disk.7z", img};
  c.env = {{"LD_LIBRARY_PATH", t / "no_lzma"}};
  c.unset_prefixes = {"FLOPPYJACKET_"};
  Result r = run(c);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, raw.out);  // the raw image's sleeve alone
  for (const char* file : {"disk.img.xz", "disk.7z"})
    EXPECT_NE(r.err.find(std::string(file) + ": unpacking it needs liblzma, which cannot be loaded ("), std::string::npos)
        << r.err;
  EXPECT_NE(r.err.find("liblzma.so.5"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("disk.img: "), std::string::npos) << r.err;
}

// The program links the C library alone: each library more costs every
// start its loading, whether the run needs it or not (a call of libm's
// lround once linked libm). A build with the sanitizers links theirs, and
// an unoptimised one calls libm's floor where the optimiser writes it out.
TEST(Libraries, TheProgramLinksOnlyTheCLibrary) {
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
  GTEST_SKIP() << "a sanitizer or unoptimised build links more than the program does";
#endif
  Result r = shell("readelf -d " + q(FJ_BINARY) + " | grep NEEDED");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const std::string& line : lines(r.out))
    EXPECT_TRUE(line.find("[libc.so.6]") != std::string::npos || line.find("[ld-linux") != std::string::npos) << line;
}

TEST(Libraries, AnMfiImageNamesZlibWhenItCannotBeLoaded) {
  FJ_NEEDS_SHARED_FIXTURES();
  Tree t;
  const std::string& bitstream = kSharedBitstream;
  run("xz -dc " + q(bitstream + "sector_test_360k.mfi.xz") + " > " + q(t / "disk.mfi"));
  run("xz -dc " + q(bitstream + "sector_test_360k.img.xz") + " > " + q(t / "disk.img"));
  t.dir("broken");
  write_file(t / "broken/libz.so.1", "not a shared library\n");

  Result mfi = sleeve_of(t / "disk.mfi", {{"LD_LIBRARY_PATH", t / "broken"}});
  EXPECT_EQ(mfi.status, 1);
  EXPECT_EQ(mfi.out, "");
  EXPECT_NE(mfi.err.find("disk.mfi: reading it needs zlib, which cannot be loaded ("), std::string::npos) << mfi.err;
  EXPECT_NE(mfi.err.find("libz.so.1"), std::string::npos) << mfi.err;

  // The disk is no FAT disk: with zlib there, its sectors are the raw image's.
  Command raw;
  raw.argv = {FJ_BINARY, "--raw=" + t / "out.img", t / "disk.mfi"};
  raw.unset_prefixes = {"FLOPPYJACKET_"};
  Result real = run(raw);
  ASSERT_EQ(real.status, 0) << real.err;
  EXPECT_TRUE(load(t / "out.img") == load(t / "disk.img"));
}

}  // namespace
}  // namespace fjtest
