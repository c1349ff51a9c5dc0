// Whole headless passes over archival images and containers as drive A:,
// each made by the real tools from a raw image made by mformat: the sleeve
// must be the raw image's, byte for byte; damaged images must end a pass
// normally; nothing is written next to the image or in the scratch
// directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "support/archival.h"
#include "support/flux.h"
#include "support/run.h"

namespace {

using namespace fjtest;

const char* const kKeys = "ARCHIVE\na3fC:\\OUT.PRN\nn";

// One pass with the image as A:, a fresh empty scratch directory as TMPDIR
// and the sleeve written to out/OUT.PRN; the sleeve's bytes. The scratch
// directory must stay empty.
struct Pass {
  fjtest::Result r;
  std::vector<uint8_t> sleeve;
};
Pass pass(const std::string& image, int seconds = 60, const std::string& b = "") {
  Tree out, scratch;
  fjtest::Command c;
  c.argv = {FJ_BINARY};
  c.env = {{"FLOPPYJACKET_A", image}, {"FLOPPYJACKET_C", out.path()}, {"TZ", "UTC"}, {"TMPDIR", scratch.path()}};
  if (!b.empty()) c.env["FLOPPYJACKET_B"] = b;
  c.unset_prefixes = {"FLOPPYJACKET_"};
  c.input = kKeys;
  c.seconds = seconds;
  Pass p{fjtest::run(c), {}};
  if (std::filesystem::exists(out / "OUT.PRN")) p.sleeve = load(out / "OUT.PRN");
  EXPECT_TRUE(names_in(scratch.path()).empty()) << image;
  return p;
}

// The sample floppy, 1.44M and 360K, in every format: the same sleeve as
// the raw image gives; the image and its directory as they were.
TEST(ArchivalPass, EveryFormatGivesTheRawImagesSleeve) {
  for (const char* size : {"1440", "360"}) {
    Tree t, made;
    std::string raw = sample_image(t, std::string("mformat -C -f ") + size + " -i %s ::");
    Pass want = pass(raw);
    ASSERT_EQ(want.r.status, 0) << want.r.err;
    ASSERT_FALSE(want.sleeve.empty());
    for (const Maker& m : kMakers) {
      std::string img = made / m.name;
      run(make_command(m.command, raw, img));
      std::vector<uint8_t> before = load(img);
      Pass got = pass(img);
      EXPECT_EQ(got.r.status, 0) << m.name << "\n" << got.r.err;
      EXPECT_TRUE(got.sleeve == want.sleeve) << size << " " << m.name;
      EXPECT_TRUE(load(img) == before) << m.name;
    }
    std::set<std::string> names;
    for (const Maker& m : kMakers) names.insert(m.name);
    EXPECT_EQ(names_in(made.path()), names);
  }
}

// The shared HFE floppy, made by another program than the tools above, as
// it is (xz'd): the sleeve of its raw image.
TEST(ArchivalPass, SharedHfeFloppy) {
  Tree t;
  run("xz -dc " + q(kArchivalSamples + "blank_160k.raw.img.xz") + " > " + q(t / "blank.img"));
  Pass want = pass(t / "blank.img");
  ASSERT_EQ(want.r.status, 0) << want.r.err;
  Pass got = pass(kArchivalSamples + "blank_160k.hfe.xz");
  EXPECT_EQ(got.r.status, 0) << got.r.err;
  EXPECT_TRUE(got.sleeve == want.sleeve);
}

// The sample floppy, 1.44M, read by imaging hardware: an SCP file and a zip
// of KryoFlux streams, three revolutions of jittered flux from a drifting
// drive, the first damaged on every side. The same sleeve as the raw image.
TEST(ArchivalPass, FluxImagesGiveTheRawImagesSleeve) {
  Tree t, made;
  std::string raw = sample_image(t);
  Pass want = pass(raw);
  ASSERT_EQ(want.r.status, 0) << want.r.err;
  std::vector<uint8_t> disk = load(raw);
  save(made / "disk.scp", scp_file(disk_flux(disk, kFlux1440K, 25, 3, true)));
  save(made / "disk.zip", kryoflux_zip(made.path(), disk_flux(disk, kFlux1440K, kKryoFluxTickNs, 3, true), 2));
  for (const char* name : {"disk.scp", "disk.zip"}) {
    Pass got = pass(made / name);
    EXPECT_EQ(got.r.status, 0) << name << "\n" << got.r.err;
    EXPECT_TRUE(got.sleeve == want.sleeve) << name;
  }
}

// Past 256 MiB the drive holds no disk and standard error says why.
TEST(ArchivalPass, TooLargeIsADriveWithoutADisk) {
  Tree t;
  run("head -c 300M /dev/zero | xz -1 -T1 > " + q(t / "huge.img.xz"));
  Pass p = pass(t / "huge.img.xz");
  EXPECT_EQ(p.r.status, 1);
  EXPECT_NE(p.r.err.find(t / "huge.img.xz" + ": the disk would be larger than 256 MiB; the drive has no disk."),
            std::string::npos)
      << p.r.err;
  EXPECT_NE(p.r.out.find("A:\\ is not a directory."), std::string::npos) << p.r.out;
  // In B:, which the pass does not use, it is never opened and says nothing.
  p = pass(sample_image(t), 60, t / "huge.img.xz");
  EXPECT_EQ(p.r.status, 0);
  EXPECT_EQ(p.r.err, "");
}

// Randomly damaged images of the sample floppy: bytes changed, runs of
// bytes cleared, cut short. Every pass ends by itself, in time, normally:
// a sleeve, or "is not a directory". Formats without a check sum of their
// contents must give some sleeves (a shorter catalogue).
void damaged_passes(const char* maker, uint32_t seed, int count, bool checked) {
  Tree t;
  std::string raw = sample_image(t, "mformat -C -f 720 -i %s ::");
  run(make_command(maker, raw, t / "good"));
  std::vector<uint8_t> good = load(t / "good");
  std::mt19937 rng(seed);
  int sleeves = 0;
  for (int k = 0; k < count; k++) {
    std::vector<uint8_t> b = good;
    switch (k % 3) {
      case 0:
        for (int n = 1 + int(rng() % 8); n > 0; n--) b[rng() % b.size()] = uint8_t(rng());
        break;
      case 1: {
        size_t at = rng() % b.size(), len = std::min<size_t>(1 + rng() % 64, b.size() - at);
        std::fill(b.begin() + long(at), b.begin() + long(at + len), uint8_t(rng() % 2 ? 0xFF : 0));
        break;
      }
      default:
        b.resize(rng() % b.size());
    }
    save(t / "bad", b);
    Pass p = pass(t / "bad", 20);
    ASSERT_FALSE(p.r.timed_out) << maker << " variant " << k;
    ASSERT_TRUE(p.r.status == 0 || p.r.status == 1) << maker << " variant " << k << ": " << p.r.status << "\n"
                                                     << p.r.err;
    EXPECT_EQ(p.r.err.find("runtime error"), std::string::npos) << p.r.err;
    sleeves += !p.sleeve.empty();
  }
  if (!checked) {
    EXPECT_GT(sleeves, 0) << "no damaged variant was readable at all";
  }
}

TEST(ArchivalPass, DamagedImageDisk) { damaged_passes("dsktrans -itype raw -otype imd %i %o >/dev/null 2>&1", 11, 120, false); }
TEST(ArchivalPass, DamagedTeleDisk) { damaged_passes("dsktrans -itype raw -otype tele %i %o >/dev/null 2>&1", 13, 120, false); }
TEST(ArchivalPass, DamagedCopyQm) { damaged_passes("dsktrans -itype raw -otype qm %i %o >/dev/null 2>&1", 12, 120, true); }

}  // namespace

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Out of memory under a limit of the address space (a 200M disk in a
// 150M limit): one line and exit 1. A
// sanitized build reserves more address space than the limit leaves, and
// ends itself when memory runs out, so only a plain build can show it.
TEST(ArchivalPass, OutOfMemoryEndsWithOneLine) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' runtime needs the address space the limit takes away";
  Tree t;
  run("head -c 200M /dev/zero | xz -1 -T1 > " + q(t / "big.img.xz"));
  fjtest::Result r = shell("ulimit -v 150000 && exec " FJ_BINARY " -o /dev/null " + q(t / "big.img.xz"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "floppyjacket: out of memory\n");
}

}  // namespace
