// The other machines' tracks: a disk of each encoding, written here from a
// sector image (support/track_encoders.h) and read as flux (3 revolutions,
// jitter, a drifting drive, the first revolution damaged on every side),
// gives its sector image back in the platform's own order; one damaged
// revolution alone leaves exactly its damaged sectors as holes, named;
// the same tracks as bit cells read as the flux does.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>

#include "platform/image/codec/track_codec.h"
#include "platform/image/image_file.h"
#include "support/archival.h"
#include "support/track_images.h"
#include "support/track_encoders.h"

namespace {

using namespace fjtest;
using dos::image::Raw;
using dos::image::Result;
using Bytes = std::vector<uint8_t>;

Bytes random_bytes(size_t n, unsigned seed) {
  Bytes b(n);
  std::mt19937 rng(seed);
  for (uint8_t& v : b) v = uint8_t(rng());
  return b;
}

// A disk of one encoding: its sector image, its tracks (track side
// cylinder * 2 + head; none where a side is not written) and the shape and
// codec it should decode to.
struct Disk {
  const char* name;
  Bytes image;
  std::vector<WrittenTrack> tracks;
  double rev_ns;
  unsigned cylinders, heads, sectors, sector;
  const char* codec;
  const char* bad_data;  // what a damaged sector's data is named
};

Disk fm_disk(const char* name, const FmShape& s) {
  Disk d{name, random_bytes(size_t(s.cylinders) * s.heads * s.sectors * (128u << s.code), 1), {}, s.rev_ns,
         s.cylinders, s.heads, s.sectors, 128u << s.code, "FM", "data CRC error"};
  for (unsigned c = 0; c < s.cylinders; c++)
    for (unsigned h = 0; h < 2; h++) d.tracks.push_back(h < s.heads ? fm_track(d.image, s, c, h) : WrittenTrack{});
  return d;
}

Disk amiga_disk(const char* name, const AmigaShape& s) {
  Disk d{name, random_bytes(size_t(s.cylinders) * s.heads * s.sectors * 512, 2), {}, s.rev_ns, s.cylinders,
         s.heads, s.sectors, 512, "Amiga MFM", "data checksum error"};
  for (unsigned c = 0; c < s.cylinders; c++)
    for (unsigned h = 0; h < s.heads; h++) d.tracks.push_back(amiga_track(d.image, s, c, h));
  return d;
}

Disk cbm_disk() {
  Disk d{"1541", random_bytes(174848, 3), {}, 200e6, 35, 1, 21, 256, "Commodore GCR", "data checksum error"};
  for (unsigned t = 1; t <= 35; t++) d.tracks.push_back(cbm_track(d.image, t)), d.tracks.emplace_back();
  return d;
}

Disk apple_disk() {
  Disk d{"Apple II", random_bytes(143360, 4), {}, 200e6, 35, 1, 16, 256, "Apple II GCR", "data checksum error"};
  for (unsigned t = 0; t < 35; t++) d.tracks.push_back(apple_track(d.image, t)), d.tracks.emplace_back();
  return d;
}

Disk mac_disk(const char* name, unsigned heads) {
  Disk d{name, random_bytes(409600 * heads, 5), {}, 200e6, 80, heads, 12, 512, "Macintosh GCR", "data checksum error"};
  for (unsigned c = 0; c < 80; c++)
    for (unsigned h = 0; h < 2; h++) d.tracks.push_back(h < heads ? mac_track(d.image, c, h, heads) : WrittenTrack{});
  return d;
}

std::vector<Disk> every_disk() {
  std::vector<Disk> disks;
  disks.push_back(fm_disk("3740", kFm3740));
  FmShape dsd = kFmDfs;
  dsd.heads = 2;
  disks.push_back(fm_disk("DFS, two sides", dsd));
  disks.push_back(amiga_disk("Amiga DD", kAmigaDD));
  AmigaShape hd = kAmigaHD;
  hd.cylinders = 8;  // the rest of a disk only repeats them
  disks.push_back(amiga_disk("Amiga HD", hd));
  disks.push_back(cbm_disk());
  disks.push_back(apple_disk());
  disks.push_back(mac_disk("Mac 400K", 1));
  disks.push_back(mac_disk("Mac 800K", 2));
  return disks;
}

Result decode(const Bytes& b, Raw& out) { return dos::image::decode_image(b.data(), b.size(), out); }

TEST(Encodings, EveryEncodingFromFluxGivesItsSectorImage) {
  for (const Disk& d : every_disk()) {
    Raw out;
    ASSERT_EQ(decode(scp_of(d.tracks, d.rev_ns, 3, true), out), Result::decoded) << d.name;
    EXPECT_TRUE(out.holes.empty()) << d.name << ": " << (out.missing.empty() ? "" : out.missing[0].why);
    EXPECT_EQ(out.bytes.size(), d.image.size()) << d.name;
    EXPECT_TRUE(out.bytes == d.image) << d.name;
    EXPECT_EQ(std::make_tuple(out.cylinders, out.heads, out.sectors, out.sector),
              std::make_tuple(d.cylinders, d.heads, d.sectors, d.sector))
        << d.name;
  }
}

// KryoFlux streams, whose revolutions last as long as their flux: an
// Apple II disk and a Commodore one.
TEST(Encodings, KryoFluxStreamsOfOtherEncodings) {
  Tree t;
  for (const Disk& d : {apple_disk(), cbm_disk()}) {
    std::mt19937 rng(5);
    std::vector<FluxSide> sides;
    for (size_t i = 0; i < d.tracks.size(); i += 2) {
      std::vector<FluxSide> one = {track_flux(d.tracks[i], d.rev_ns, 2, true, rng)};
      for (auto& r : one[0].revs)
        for (uint32_t& v : r) v = uint32_t(std::lround(v * 25 / kKryoFluxTickNs));
      sides.push_back(std::move(one[0]));
    }
    Raw out;
    ASSERT_EQ(decode(kryoflux_zip(t.path(), sides, 1), out), Result::decoded) << d.name;
    EXPECT_TRUE(out.holes.empty()) << d.name;
    EXPECT_TRUE(out.bytes == d.image) << d.name;
  }
}

// The codec a disk is read with is the one its tracks are written in.
TEST(Encodings, TheDisksCodecIsChosenFromItsTracks) {
  for (const Disk& d : every_disk()) {
    dos::image::TrackDisk disk;
    for (size_t i = 0; i < d.tracks.size() && i < 6; i++) {
      if (!d.tracks[i].cells.empty()) {
        ASSERT_TRUE(disk.cells(d.tracks[i].cells, unsigned(i / 2), unsigned(i % 2)));
      }
    }
    ASSERT_NE(disk.codec(), nullptr) << d.name;
    EXPECT_STREQ(disk.codec()->name, d.codec) << d.name;
  }
}

// With the damaged revolution alone, each side's two damaged sectors are
// holes: the one whose data fails its check, and the one whose header's
// mark or sync is lost; an Amiga track's sector across the index is read
// whole, the revolution's end meeting its start.
TEST(Encodings, OneDamagedRevolutionLeavesItsSectorsAsHolesNamed) {
  for (const Disk& d : every_disk()) {
    Raw out;
    ASSERT_EQ(decode(scp_of(d.tracks, d.rev_ns, 1, true), out), Result::decoded) << d.name;
    std::set<std::tuple<unsigned, unsigned, unsigned, std::string>> want, got;
    for (size_t i = 0; i < d.tracks.size(); i++) {
      if (d.tracks[i].cells.empty()) continue;
      unsigned c = unsigned(i / 2), h = unsigned(i % 2);
      want.insert({c, h, d.tracks[i].spoilt, d.bad_data});
      want.insert({c, h, d.tracks[i].lost, "sector not found"});
    }
    for (const Raw::Missing& m : out.missing) got.insert({m.cylinder, m.head, m.number, m.why});
    EXPECT_EQ(got, want) << d.name;
    EXPECT_EQ(out.bytes.size(), d.image.size()) << d.name;
  }
}

// The bit-cell readers hand their tracks to the same codecs: an HxC MFM
// file of an FM disk and of an Amiga disk.
TEST(Encodings, BitCellImagesOfOtherEncodings) {
  for (const Disk& d : {fm_disk("DFS", kFmDfs), amiga_disk("Amiga DD", kAmigaDD)}) {
    Bytes f = {'H', 'X', 'C', 'M', 'F', 'M', 0};
    put_le16(f, d.cylinders);
    f.push_back(uint8_t(d.heads));
    f.insert(f.end(), {0x2C, 0x01, 0xFA, 0x00, 7});
    put_le32(f, 19);
    size_t at = 19 + 11 * size_t(d.cylinders) * d.heads;
    Bytes bits;
    for (size_t i = 0; i < d.tracks.size(); i++) {
      const Cells& c = d.tracks[i].cells;
      if (c.empty()) continue;
      Bytes b((c.size() + 7) / 8, 0);
      for (size_t k = 0; k < c.size(); k++) b[k / 8] |= uint8_t(c[k] << (7 - k % 8));
      put_le16(f, unsigned(i / 2));
      f.push_back(uint8_t(i % 2));
      put_le32(f, uint32_t(b.size()));
      put_le32(f, uint32_t(at + bits.size()));
      bits.insert(bits.end(), b.begin(), b.end());
    }
    f.insert(f.end(), bits.begin(), bits.end());
    Raw out;
    ASSERT_EQ(decode(f, out), Result::decoded) << d.name;
    EXPECT_TRUE(out.holes.empty()) << d.name;
    EXPECT_TRUE(out.bytes == d.image) << d.name;
  }
}

// G64: as the tests write one, and as cc1541 writes one beside its D64.
TEST(Encodings, G64GivesItsD64) {
  Disk d = cbm_disk();
  std::vector<WrittenTrack> tracks;
  for (size_t i = 0; i < d.tracks.size(); i += 2) tracks.push_back(d.tracks[i]);
  Raw out;
  ASSERT_EQ(decode(g64_of(tracks), out), Result::decoded);
  EXPECT_TRUE(out.holes.empty());
  EXPECT_TRUE(out.bytes == d.image);

  Tree t;
  write_file(t / "big", std::string(3000, 'x'));
  run("cd " + q(t.path()) + " && cc1541 -q -n 'fj disk' -f hello -w big -g c64.g64 c64.d64");
  ASSERT_EQ(decode(load(t / "c64.g64"), out), Result::decoded);
  EXPECT_TRUE(out.holes.empty());
  EXPECT_TRUE(out.bytes == load(t / "c64.d64"));
}

// WOZ 1 and 2 of an Apple II disk and of a Macintosh 800K disk.
TEST(Encodings, WozGivesItsSectorImage) {
  for (const Disk& d : {apple_disk(), mac_disk("Mac 800K", 2)}) {
    bool apple = d.heads == 1;
    std::vector<WrittenTrack> tracks;
    for (size_t i = 0; i < d.tracks.size(); i += apple ? 2 : 1) tracks.push_back(d.tracks[i]);
    for (unsigned version : {1u, 2u}) {
      if (version == 1 && !apple) continue;  // a version 1 track holds no more than 53,168 bits
      Raw out;
      Bytes woz = woz_of(tracks, version, apple ? 1 : 2);
      ASSERT_EQ(decode(woz, out), Result::decoded) << d.name << " " << version;
      EXPECT_TRUE(out.holes.empty()) << d.name << " " << version;
      EXPECT_TRUE(out.bytes == d.image) << d.name << " " << version;
      // A byte changed anywhere fails the CRC.
      woz[woz.size() / 2] ^= 1;
      EXPECT_EQ(decode(woz, out), Result::damaged) << d.name << " " << version;
    }
  }
}

// Headers that give no disk, and files cut anywhere or with bytes spoilt:
// a disk with its holes inside it, or none.
TEST(Encodings, DamagedAndHostileG64AndWozNeverCrash) {
  Disk c = cbm_disk(), a = apple_disk();
  std::vector<WrittenTrack> ct, at;
  for (size_t i = 0; i < 6; i += 2) ct.push_back(c.tracks[i]), at.push_back(a.tracks[i]);
  Bytes g64 = g64_of(ct), woz = woz_of(at, 2, 1);
  Raw out;
  struct Header {
    const char* what;
    const Bytes* file;
    size_t at;
    uint8_t value;
    Result want;
  } headers[] = {
      {"G64 of version 1", &g64, 8, 1, Result::unread},
      {"G64 of 85 half tracks", &g64, 9, 85, Result::damaged},
      {"G64 track past the end", &g64, 12 + 3, 0x7F, Result::damaged},
      {"G64 zone table past the end", &g64, 12 + 4 * 84 + 3, 0x7F, Result::damaged},
      {"no G64", &g64, 0, 'X', Result::not_mine},
      {"no WOZ", &woz, 4, 0, Result::not_mine},
  };
  for (const Header& h : headers) {
    Bytes b = *h.file;
    b[h.at] = h.value;
    EXPECT_EQ(decode(b, out), h.want) << h.what;
    expect_sane(decode(b, out), out);
  }
  // Without its CRC, a WOZ whose track table points past the end.
  Bytes b = woz;
  b[8] = b[9] = b[10] = b[11] = 0;
  size_t trks = 12 + 8 + 60 + 8 + 160 + 8;
  b[trks + 1] = 0x7F;
  EXPECT_EQ(decode(b, out), Result::damaged);
  std::mt19937 rng(9);
  for (const Bytes* f : {&g64, &b})
    for (int i = 0; i < 60; i++) {
      Bytes x(f->begin(), f->begin() + ptrdiff_t(rng() % f->size()));
      for (int k = 0; k < 8 && x.size() > 12; k++) x[12 + rng() % (x.size() - 12)] = uint8_t(rng());
      expect_sane(decode(x, out), out);
    }
}

}  // namespace
