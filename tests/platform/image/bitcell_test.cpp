// The bit-cell and sector formats of emulators decoded to raw disks: the
// one real disk in each of them gives its raw image back exactly, through
// the recogniser; handmade MSA and D88 images (written here from raw
// images, as the Atari and PC-98 tools write them) do too; damaged and
// hostile bytes give a shorter disk, or none, never a crash.
#include <cstring>
#include <random>

#include "platform/drive/fat.h"
#include "platform/image/bitcell/f86.h"
#include "platform/image/sector/d88.h"
#include "platform/image/bitcell/hxc_mfm.h"
#include "platform/image/image_file.h"
#include "platform/image/sector/msa.h"
#include "platform/image/bitcell/pri.h"
#include "platform/image/sector/psi.h"
#include "platform/image/bitcell/transcopy.h"
#include "support/archival.h"
#include "support/track_images.h"

namespace {

using namespace fjtest;
using dos::image::Raw;
using dos::image::Result;
using Bytes = std::vector<uint8_t>;

const std::string kBitstream = FJ_SOURCE_DIR "/tests/fixtures/bitstream/";

Result decode_bytes(const Bytes& b, Raw& out) {
  return dos::image::decode_image(b.data(), b.size(), out, dos::holds_volume);
}

// A fixture's file as it was made, before xz.
Bytes unxz(const std::string& name) {
  Tree t;
  run("xz -dc " + q(kBitstream + name) + " > " + q(t / "file"));
  return load(t / "file");
}

TEST(Bitcell, EachFixtureIsItsRawImage) {
  Bytes want = unxz("sector_test_360k.img.xz");
  ASSERT_EQ(want.size(), 368640u);
  for (const char* f : {"sector_test_360k.86f.xz", "sector_test_360k.mfm.xz", "sector_test_360k.pri.xz",
                        "sector_test_360k.psi.xz", "sector_test_360k.tc.xz"}) {
    Raw got;
    ASSERT_EQ(decode_bytes(load(kBitstream + f), got), Result::decoded) << f;
    EXPECT_EQ(got.bytes.size(), want.size()) << f;
    EXPECT_TRUE(got.bytes == want) << f;
    EXPECT_TRUE(got.holes.empty()) << f;
    EXPECT_TRUE(got.missing.empty()) << f;
    EXPECT_EQ(got.cylinders * 100 + got.heads * 10 + got.sectors, 4029u) << f;
  }
}

// A raw image mformat makes with the sample files, by its mformat options.
Bytes sample_raw(const Tree& t, const std::string& options) {
  return load(sample_image(t, "mformat -C " + options + " -i %s ::", "raw.img"));
}

const std::vector<unsigned> kOrder9 = {1, 6, 2, 7, 3, 8, 4, 9, 5};

// Handmade MSA and D88 images of FAT disks give the raw image back: ST
// disks of 9 to 18 sectors a track, one side and two; a PC-98 disk of
// 1024-byte sectors stored out of order.
TEST(Bitcell, MsaAndD88GiveTheRawImageBack) {
  struct Case {
    const char* what;
    const char* mformat;
    unsigned cyls, heads, spt, size;
  } cases[] = {
      {"msa 360K", "-f 360", 40, 2, 9, 512},   {"msa 720K", "-f 720", 80, 2, 9, 512},
      {"msa 1440K", "-f 1440", 80, 2, 18, 512}, {"msa one side", "-t 80 -h 1 -s 9", 80, 1, 9, 512},
      {"d88 2HD", "-t 77 -h 2 -s 8 -S 3", 77, 2, 8, 1024}, {"d88 2DD", "-f 720", 80, 2, 9, 512},
  };
  for (const Case& c : cases) {
    Tree t;
    Bytes raw = sample_raw(t, c.mformat);
    ASSERT_EQ(raw.size(), size_t(c.cyls) * c.heads * c.spt * c.size) << c.what;
    Bytes img;
    if (c.what[0] == 'm') {
      img = make_msa(raw, c.spt, c.heads, 0, c.cyls - 1);
    } else {
      std::vector<unsigned> order;
      for (unsigned s = 0; s < c.spt; s++) order.push_back(kOrder9[s] <= c.spt ? kOrder9[s] : s + 1);
      if (c.spt == 8) order = {1, 5, 2, 6, 3, 7, 4, 8};
      img = make_d88(raw, c.cyls, c.heads, c.spt, c.size, order);
    }
    ASSERT_TRUE(dos::image::looks_decodable(img.data(), std::min<size_t>(img.size(), 0x24), img.size())) << c.what;
    Raw got;
    ASSERT_EQ(decode_bytes(img, got), Result::decoded) << c.what;
    EXPECT_TRUE(got.bytes == raw) << c.what << ": " << got.bytes.size();
    EXPECT_TRUE(got.holes.empty()) << c.what;
    EXPECT_EQ(got.sector, c.size) << c.what;
  }
}

// What the image lacks is named where it lies: the cylinders an MSA image
// starts after; a D88 sector whose status is a CRC error, or that the
// track does not hold.
TEST(Bitcell, MissingSectorsAreNamedInPlace) {
  Tree t;
  Bytes raw = sample_raw(t, "-f 720");
  Raw msa;
  ASSERT_EQ(decode_bytes(make_msa(raw, 9, 2, 2, 79), msa), Result::decoded);
  ASSERT_EQ(msa.missing.size(), 36u);
  EXPECT_EQ(msa.missing[35].cylinder * 100 + msa.missing[35].head * 10 + msa.missing[35].number, 119u);
  EXPECT_STREQ(msa.missing[0].why, "sector not found");
  EXPECT_EQ(msa.holes, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 36 * 512}}));
  EXPECT_TRUE(std::equal(raw.begin() + 36 * 512, raw.end(), msa.bytes.begin() + 36 * 512));

  Raw d88;
  Bytes img = make_d88(raw, 80, 2, 9, 512, {1, 2, 3, 5, 6, 7, 8, 9},  // no sector 4
                       [](unsigned c, unsigned h, unsigned s) -> uint8_t { return c == 12 && h == 1 && s == 6 ? 0xB0 : 0; });
  ASSERT_EQ(decode_bytes(img, d88), Result::decoded);
  ASSERT_EQ(d88.bytes.size(), raw.size());
  ASSERT_EQ(d88.missing.size(), 161u);
  auto bad = std::find_if(d88.missing.begin(), d88.missing.end(), [](const Raw::Missing& m) {
    return std::string(m.why) == "data CRC error";
  });
  ASSERT_NE(bad, d88.missing.end());
  EXPECT_EQ(bad - d88.missing.begin(), 26);  // after each track's sector 4 so far
  EXPECT_EQ(bad->cylinder * 100 + bad->head * 10 + bad->number, 1216u);
  EXPECT_STREQ(d88.missing[0].why, "sector not found");
  EXPECT_EQ(std::count(d88.bytes.begin() + (12 * 18 + 9 + 5) * 512, d88.bytes.begin() + (12 * 18 + 9 + 6) * 512, 0), 512);
}

// A PSI sector as its flags and chunks say: a CRC error, a missing data
// field, an ID the drive could not read, a data chunk whose own CRC fails
// are each a hole, named so; an alternate copy is passed over.
TEST(Bitcell, PsiSectorsAsTheirFlagsSay) {
  struct Case {
    const char* what;
    uint8_t flags;
    int ibmm;          // the IBMM chunk's flags, or -1 for none
    bool data, spoil;  // a DATA chunk; its CRC spoilt
    const char* why;   // null: sector 3 is read
  } cases[] = {
      {"plain", 0, -1, true, false, nullptr},
      {"CRC error flag", 4, -1, true, false, "data CRC error"},
      {"no data chunk", 0, -1, false, false, "no data field"},
      {"missing data mark", 0, 8, true, false, "no data field"},
      {"data CRC error in its ID chunk", 0, 2, true, false, "data CRC error"},
      {"ID CRC error", 0, 1, true, false, "sector not found"},
      {"data chunk spoilt", 0, -1, true, true, "data CRC error"},
  };
  for (const Case& c : cases) {
    Bytes b;
    put_pce_chunk(b, "PSI ", {0, 0, 2, 0});
    for (unsigned s = 1; s <= 9; s++) {
      bool odd = s == 3;
      put_pce_chunk(b, "SECT", {0, 0, 0, uint8_t(s), 2, 0, uint8_t(odd ? c.flags : 0), 0});
      if (odd && c.ibmm >= 0) put_pce_chunk(b, "IBMM", {0, 0, 3, 2, uint8_t(c.ibmm), 0});
      if (!odd || c.data) {
        put_pce_chunk(b, "DATA", Bytes(512, uint8_t(s)));
        if (odd && c.spoil) b[b.size() - 1] ^= 1;
      }
      // An alternate copy of each sector, which never counts.
      put_pce_chunk(b, "SECT", {0, 0, 0, uint8_t(s), 2, 0, 2, 0});
      put_pce_chunk(b, "DATA", Bytes(512, 0xEE));
    }
    put_pce_chunk(b, "END ", {});
    Raw out;
    ASSERT_EQ(dos::image::decode_psi(b.data(), b.size(), out), Result::decoded) << c.what;
    ASSERT_EQ(out.bytes.size(), 9u * 512) << c.what;
    EXPECT_EQ(out.bytes[2 * 512], c.why ? 0 : 3) << c.what;
    EXPECT_EQ(out.bytes[8 * 512], 9) << c.what;
    ASSERT_EQ(out.missing.size(), c.why ? 1u : 0u) << c.what;
    if (c.why) {
      EXPECT_EQ(out.missing[0].number, 3u) << c.what;
      EXPECT_STREQ(out.missing[0].why, c.why) << c.what;
    }
  }
}

// Raw FAT images are never taken for an image of these formats, however
// weak their signatures (0x5A 0xA5, 0x0E 0x0F, a D88's sizes); bytes that
// begin with such a signature but hold no header of the format are raw.
TEST(Bitcell, RawDisksAreNotTakenForImages) {
  for (int kib : {160, 180, 320, 360, 720, 1200, 1440, 2880}) {
    Tree t;
    Bytes raw = sample_raw(t, "-f " + std::to_string(kib));
    EXPECT_FALSE(dos::image::looks_decodable(raw.data(), 0x24, raw.size())) << kib;
  }
  for (Bytes head : {Bytes{0x5A, 0xA5}, Bytes{0x0E, 0x0F, 0, 0}}) {
    Bytes b(4096, 0x11);
    std::copy(head.begin(), head.end(), b.begin());
    Raw out;
    EXPECT_EQ(decode_bytes(b, out), Result::not_mine) << int(head[0]);
  }
}

// Every image decoded from bytes that were changed, cleared or cut short:
// a disk or nothing, never a crash, a hang or a disk past the bound.
TEST(Bitcell, DamagedImagesGiveADiskOrNothing) {
  Tree t;
  Bytes raw = sample_raw(t, "-f 360");
  std::vector<std::pair<std::string, Bytes>> goods = {
      {"msa", make_msa(raw, 9, 2, 0, 39)},
      {"d88", make_d88(raw, 40, 2, 9, 512, kOrder9)},
  };
  for (const char* f : {"sector_test_360k.86f.xz", "sector_test_360k.mfm.xz", "sector_test_360k.pri.xz",
                        "sector_test_360k.psi.xz", "sector_test_360k.tc.xz"})
    goods.emplace_back(f, unxz(f));
  std::mt19937 rng(20);
  for (const auto& [name, good] : goods) {
    int decoded = 0;
    for (int k = 0; k < 30; k++) {
      Bytes b = good;
      switch (k % 3) {
        case 0:  // header bytes, where the lengths and offsets are
          for (int n = 1 + int(rng() % 4); n > 0; n--) b[rng() % std::min<size_t>(b.size(), 0x300)] = uint8_t(rng());
          break;
        case 1:
          for (int n = 1 + int(rng() % 16); n > 0; n--) b[rng() % b.size()] = uint8_t(rng());
          break;
        default:
          b.resize(rng() % b.size());
      }
      Raw out;
      Result r = decode_bytes(b, out);
      expect_sane(r, out);
      decoded += r == Result::decoded;
    }
    EXPECT_GT(decoded, 0) << name;
  }
}

// A track table or a chunk that claims more than the file holds, or a
// track that runs past its end.
TEST(Bitcell, HeadersPointingOutsideTheFileAreDamaged) {
  Bytes hxc = unxz("sector_test_360k.mfm.xz");
  hxc[0x13 + 7] = 0xFF, hxc[0x13 + 9] = 0x7F;  // the first track's offset
  Bytes f86 = unxz("sector_test_360k.86f.xz");
  f86[8 + 3] = 0x7F;  // the first track's offset
  Bytes side(2 * 9 * 512, 0xF6);
  Bytes f86_cut = make_86f({side, 1, 2, 9, 100000});
  f86_cut.pop_back();  // the last track's last cells
  Bytes msa = make_msa(Bytes(737280, 0x42), 9, 2, 0, 79);
  msa.resize(msa.size() - 1);
  Bytes d88(0x2A8, 0);  // a D88 header whose track table the file cuts short
  d88[0x1C] = 0xA8, d88[0x1D] = 0x02, d88[0x20] = 0xB0, d88[0x21] = 0x02;
  struct Case {
    const char* what;
    const Bytes& b;
    Result (*decode)(const uint8_t*, size_t, Raw&);
  } cases[] = {{"hxc", hxc, dos::image::decode_hxc_mfm}, {"86f", f86, dos::image::decode_86f},
               {"86f cut short", f86_cut, dos::image::decode_86f},
               {"msa", msa, dos::image::decode_msa}, {"d88", d88, dos::image::decode_d88}};
  for (const Case& c : cases) {
    Raw out;
    EXPECT_EQ(c.decode(c.b.data(), c.b.size(), out), Result::damaged) << c.what;
  }
}

}  // namespace
