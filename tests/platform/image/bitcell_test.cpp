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
  Bytes hxc_long = make_hxc_mfm({side, 1, 2, 9, 100000});
  hxc_long[19 + 11 + 3] += 1;  // the last track's length: a byte past the end
  Bytes msa = make_msa(Bytes(737280, 0x42), 9, 2, 0, 79);
  msa.resize(msa.size() - 1);
  Bytes d88(0x2A8, 0);  // a D88 header whose track table the file cuts short
  d88[0x1C] = 0xA8, d88[0x1D] = 0x02, d88[0x20] = 0xB0, d88[0x21] = 0x02;
  struct Case {
    const char* what;
    const Bytes& b;
    Result (*decode)(const uint8_t*, size_t, Raw&);
  } cases[] = {{"hxc", hxc, dos::image::decode_hxc_mfm}, {"hxc track past the end", hxc_long, dos::image::decode_hxc_mfm},
               {"86f", f86, dos::image::decode_86f},
               {"86f cut short", f86_cut, dos::image::decode_86f},
               {"msa", msa, dos::image::decode_msa}, {"d88", d88, dos::image::decode_d88}};
  for (const Case& c : cases) {
    Raw out;
    EXPECT_EQ(c.decode(c.b.data(), c.b.size(), out), Result::damaged) << c.what;
  }
}

}  // namespace

namespace {

// A disk of cyls x 2 x 9 sectors of bytes that differ from sector to sector.
Bytes pattern_disk(unsigned cyls) {
  Bytes raw(size_t(cyls) * 2 * 9 * 512);
  std::mt19937 rng(11);
  for (uint8_t& b : raw) b = uint8_t(rng());
  return raw;
}

// What a decoder should give of a disk of 9 sectors a track on 2 heads: the
// raw disk, with the sectors at `holes` (cylinder, head, number; none two
// in a row) as holes.
struct Place {
  unsigned c, h, s;
};
void expect_disk(const Raw& got, const Bytes& raw, const std::vector<Place>& holes) {
  std::vector<std::pair<uint64_t, uint64_t>> want;
  Bytes bytes = raw;
  for (const Place& p : holes) {
    uint64_t at = ((uint64_t(p.c) * 2 + p.h) * 9 + p.s - 1) * 512;
    want.emplace_back(at, at + 512);
    std::fill(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + 512), 0);
  }
  EXPECT_EQ(got.cylinders * 100 + got.heads * 10 + got.sectors, raw.size() / (2 * 9 * 512) * 100 + 29);
  EXPECT_EQ(got.holes, want);
  EXPECT_TRUE(got.bytes == bytes);
}

// A disk read by a drive stepping twice a cylinder: an 86F image stored
// double-stepped (its first two tracks alike) and a TransCopy image of
// step 2 are their even tracks, track 2n cylinder n; the odd ones between
// are not read, so that cylinder 1's first copy's spoilt sector 3 stays a
// hole though its second copy is whole.
TEST(Bitcell, DisksStoredSteppingTwiceAreTheirEvenTracks) {
  Bytes raw = pattern_disk(3);
  Floppy f{raw, 3, 2, 9, 100000};
  std::vector<Bytes> plain = tracks_of(f), doubled;
  for (unsigned c = 0; c < 3; c++)
    for (unsigned copy = 0; copy < 2; copy++)
      for (unsigned h = 0; h < 2; h++) {
        doubled.push_back(plain[c * 2 + h]);
        if (c == 1 && copy == 0) spoil_sector(doubled.back(), 9, 3);
      }
  struct Case {
    const char* what;
    Bytes image;
    Result (*decode)(const uint8_t*, size_t, Raw&);
  } cases[] = {
      {"86F", make_86f(doubled, 2, f.cells), dos::image::decode_86f},
      {"TransCopy", make_transcopy(doubled, 2, f.cells, 2), dos::image::decode_transcopy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Raw out;
    ASSERT_EQ(c.decode(c.image.data(), c.image.size(), out), Result::decoded);
    expect_disk(out, raw, {{1, 0, 3}, {1, 1, 3}});
  }
}

// An 86F track's cells start right after its header, whatever its index's
// position: a track that starts halfway through sector 2's data, its ID
// and first half at the end, is read whole.
TEST(Bitcell, An86fSectorAcrossTheIndexIsRead) {
  Bytes raw = pattern_disk(1);
  Floppy f{raw, 1, 2, 9, 100000};
  std::vector<Bytes> tracks = tracks_of(f);
  const size_t into = 16 * (80 + 654 + 60 + 256);  // cells: halfway through sector 2's data
  tracks[1] = rotate_cells(tracks[1], f.cells, into);
  Bytes img = make_86f(tracks, 2, f.cells, uint32_t(f.cells - into));
  Raw out;
  ASSERT_EQ(dos::image::decode_86f(img.data(), img.size(), out), Result::decoded);
  expect_disk(out, raw, {});
}

// PCE's files: a PRI track is as many cells as its TRAK chunk says, the
// DATA chunk's bytes past them (here a tenth sector) not read; a PRI or
// PSI file of a version other than 0 is not read.
TEST(Bitcell, PceTracksAndVersions) {
  Bytes raw = pattern_disk(2);
  Floppy f{raw, 2, 2, 9, 100000};
  std::vector<Bytes> longer = tracks_of(f);
  for (size_t k = 0; k < longer.size(); k++) {
    MfmWriter w;
    w.byte(0x4E, 40);
    w.field({0xFE, uint8_t(k / 2), uint8_t(k % 2), 10, 2});
    w.byte(0x4E, 22);
    Bytes data(513, 0x10);
    data[0] = 0xFB;
    w.field(data);
    w.byte(0x4E, 40);
    longer[k].insert(longer[k].end(), w.packed.begin(), w.packed.end());
  }
  // A file as made, its header chunk (16 bytes) replaced by one of version 1.
  auto version1 = [](const Bytes& file, const char* magic, const Bytes& header) {
    Bytes b;
    put_pce_chunk(b, magic, header);
    b.insert(b.end(), file.begin() + 16, file.end());
    return b;
  };
  struct Case {
    const char* what;
    Bytes image;
    Result (*decode)(const uint8_t*, size_t, Raw&);
    Result want;
  } cases[] = {
      {"PRI, cells past the count", make_pri(longer, 2, f.cells), dos::image::decode_pri, Result::decoded},
      {"PRI of version 1", version1(make_pri(f), "PRI ", {0, 1, 0, 0}), dos::image::decode_pri, Result::unread},
      {"PSI of version 1", version1(make_psi(f), "PSI ", {0, 1, 2, 0}), dos::image::decode_psi, Result::unread},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Raw out;
    ASSERT_EQ(c.decode(c.image.data(), c.image.size(), out), c.want);
    if (c.want == Result::decoded) expect_disk(out, raw, {});
  }
}

// An MSA track stored compressed must unpack to exactly its size: short by
// a byte, or past it by a run or by a byte, the image is damaged.
TEST(Bitcell, MsaTracksUnpackToTheirSize) {
  Bytes good = make_msa(Bytes(2 * 2 * 9 * 512, 0x42), 9, 2, 0, 1);
  ASSERT_EQ(good.size(), 10u + 4 * (2 + 4));  // each track one run: E5 42 12 00
  const size_t count = 10 + 2 + 2;            // track 0's run count
  struct Case {
    const char* what;
    void (*change)(Bytes& b, size_t at);
    Result want;
  } cases[] = {
      {"as made", [](Bytes&, size_t) {}, Result::decoded},
      {"short by a byte", [](Bytes& b, size_t at) { b[at + 1] = 0xFF, b[at] = 0x11; }, Result::damaged},
      {"past it by a run", [](Bytes& b, size_t at) { b[at + 1] = 0x01; }, Result::damaged},
      {"past it by a byte",
       [](Bytes& b, size_t at) {
         b[at - 3] = 5;  // the length: the run and a literal
         b.insert(b.begin() + ptrdiff_t(at + 2), 0x42);
       },
       Result::damaged},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    c.change(b, count);
    Raw out;
    EXPECT_EQ(dos::image::decode_msa(b.data(), b.size(), out), c.want) << c.what;
  }
}

// A D88 sector as its status says: deleted data (0x10) is read as it is, a
// data CRC error (0xB0) or no data mark (0xF0) is a hole named so; a track
// whose offset lies inside the header makes the image damaged.
TEST(Bitcell, D88SectorStatusesAndTrackOffsets) {
  Bytes raw = pattern_disk(2);
  struct Case {
    const char* what;
    uint8_t status;  // of cylinder 1, head 0, sector 3
    const char* why;  // null: it is read
  } cases[] = {
      {"normal", 0x00, nullptr},
      {"deleted data", 0x10, nullptr},
      {"data CRC error", 0xB0, "data CRC error"},
      {"no data mark", 0xF0, "no data field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    static uint8_t status;
    status = c.status;
    Bytes img = make_d88(raw, 2, 2, 9, 512, kOrder9,
                         [](unsigned cyl, unsigned h, unsigned s) -> uint8_t { return cyl == 1 && h == 0 && s == 3 ? status : 0; });
    Raw out;
    ASSERT_EQ(dos::image::decode_d88(img.data(), img.size(), out), Result::decoded);
    expect_disk(out, raw, c.why ? std::vector<Place>{{1, 0, 3}} : std::vector<Place>{});
    if (c.why) {
      ASSERT_EQ(out.missing.size(), 1u);
      EXPECT_STREQ(out.missing[0].why, c.why);
    }
  }
  Bytes inside = make_d88(raw, 2, 2, 9, 512, kOrder9);
  inside[0x20 + 4 * 1] = 0x00, inside[0x20 + 4 * 1 + 1] = 0x01;  // track 1 at 0x100
  Raw out;
  EXPECT_EQ(dos::image::decode_d88(inside.data(), inside.size(), out), Result::damaged);
}

}  // namespace
