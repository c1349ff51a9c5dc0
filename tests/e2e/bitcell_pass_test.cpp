// Whole headless passes over FAT floppies written in the bit-cell and
// sector formats of emulators (86F, HxC MFM, PRI, PSI, TransCopy, MSA,
// D88) as drive A:: each sleeve must be the raw image's, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/archival.h"
#include "support/run.h"
#include "support/track_images.h"

namespace {

using namespace fjtest;

// The sleeve a headless pass writes with the image as A:.
std::vector<uint8_t> sleeve_of(const std::string& image) {
  Tree out;
  Command c;
  c.argv = {FJ_BINARY};
  c.env = {{"FLOPPYJACKET_A", image}, {"FLOPPYJACKET_C", out.path()}, {"TZ", "UTC"}};
  c.unset_prefixes = {"FLOPPYJACKET_"};
  c.input = "TRACKS\na3fC:\\OUT.PRN\nn";
  fjtest::Result r = run(c);
  EXPECT_EQ(r.status, 0) << image << "\n" << r.err;
  return std::filesystem::exists(out / "OUT.PRN") ? load(out / "OUT.PRN") : std::vector<uint8_t>{};
}

TEST(BitcellPass, EveryFormatGivesTheRawImagesSleeve) {
  struct Size {
    const char* mformat;
    unsigned cyls, heads, spt;
    size_t cells;
  } sizes[] = {{"-f 360", 40, 2, 9, 100000}, {"-f 1440", 80, 2, 18, 200000}};
  for (const Size& z : sizes) {
    Tree t;
    std::string raw_path = sample_image(t, std::string("mformat -C ") + z.mformat + " -i %s ::");
    Bytes raw = load(raw_path);
    std::vector<uint8_t> want = sleeve_of(raw_path);
    ASSERT_FALSE(want.empty());
    Floppy f{raw, z.cyls, z.heads, z.spt, z.cells};
    std::vector<unsigned> order;
    for (unsigned s = 1; s <= z.spt; s++) order.push_back(s);
    struct Made {
      const char* name;
      Bytes bytes;
    } made[] = {
        {"disk.86f", make_86f(f)},
        {"disk.mfm", make_hxc_mfm(f)},
        {"disk.pri", make_pri(f)},
        {"disk.psi", make_psi(f)},
        {"disk.tc", make_transcopy(f)},
        {"disk.msa", make_msa(raw, z.spt, z.heads, 0, z.cyls - 1)},
        {"disk.d88", make_d88(raw, z.cyls, z.heads, z.spt, 512, order)},
    };
    for (const Made& m : made) {
      save(t / m.name, m.bytes);
      EXPECT_TRUE(sleeve_of(t / m.name) == want) << z.mformat << " " << m.name;
    }
  }
}

// The PC-98's own disk: 77 cylinders of 8 sectors of 1024 bytes, as D88.
TEST(BitcellPass, D88OfThousandByteSectors) {
  Tree t;
  std::string raw_path = sample_image(t, "mformat -C -t 77 -h 2 -s 8 -S 3 -i %s ::");
  Bytes raw = load(raw_path);
  std::vector<uint8_t> want = sleeve_of(raw_path);
  ASSERT_FALSE(want.empty());
  save(t / "disk.d88", make_d88(raw, 77, 2, 8, 1024, {1, 5, 2, 6, 3, 7, 4, 8}));
  EXPECT_TRUE(sleeve_of(t / "disk.d88") == want);
}

// A format recognised but not read gets its one line, naming it.
TEST(BitcellPass, FormatsNotReadAreNamedInOneLine) {
  Tree t;
  save(t / "x.ipf", Bytes{'C', 'A', 'P', 'S', 0, 0, 0, 12, 0, 0, 0, 0});
  Bytes v2(1024, 0);
  std::string sig = "HXCPICFE\x01";
  std::copy(sig.begin(), sig.end(), v2.begin());
  save(t / "v2.hfe", v2);
  for (const auto& [disk, why] : {std::pair<std::string, std::string>{t / "x.ipf", "an IPF image, which is not read"},
                                  {t / "v2.hfe", "an HFE image of a kind which is not read"}}) {
    Command c;
    c.argv = {FJ_BINARY, "-o", t / "out.prn", disk};
    c.unset_prefixes = {"FLOPPYJACKET_"};
    fjtest::Result r = run(c);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "floppyjacket: " + disk + ": " + why + "\n");
  }
}

}  // namespace
