// The flux readers: the shared test floppy as MFI and as KryoFlux streams
// gives its raw image exactly; disks made here as SCP files and KryoFlux
// streams, at each usual rate and drive speed, with jitter, a drifting
// drive and a damaged first revolution, give theirs; one damaged revolution
// alone leaves exactly the damaged sectors as holes; damaged and hostile
// files give a shorter disk or none, never a crash.
#include <random>

#include "base/bytes.h"
#include "platform/image/container/container.h"
#include "platform/image/image_file.h"
#include "platform/image/flux/kryoflux.h"
#include "platform/image/flux/mfi.h"
#include "platform/image/codec/pll.h"
#include "platform/image/flux/scp.h"
#include "support/archival.h"
#include "support/flux.h"

namespace {

using namespace fjtest;
using dos::image::Raw;
using dos::image::Result;
using Bytes = std::vector<uint8_t>;

const std::string& kBitstream = kSharedBitstream;

Bytes unxz(const Tree& t, const std::string& file) {
  run("xz -dc " + q(kBitstream + file) + " > " + q(t / "unxz"));
  return load(t / "unxz");
}

Bytes raw_disk(const FluxShape& s) {
  Bytes raw(size_t(s.cylinders) * s.heads * s.sectors * 512);
  std::mt19937 rng(7);
  for (uint8_t& b : raw) b = uint8_t(rng());
  return raw;
}

Result decode(const Bytes& b, Raw& out) { return dos::image::decode_image(b.data(), b.size(), out); }

// As MFI, bare and xz'd, and as KryoFlux streams in a zip and in a 7z.
TEST(Flux, TheSharedFloppyAsMfiAndKryoFluxGivesItsRawImage) {
  FJ_NEEDS_SHARED_FIXTURES();
  Tree t;
  Bytes img = unxz(t, "sector_test_360k.img.xz");
  ASSERT_EQ(img.size(), 368640u);
  Bytes mfi = unxz(t, "sector_test_360k.mfi.xz");
  Bytes kf = load(kBitstream + "sector_test_kryoflux_360k.zip");
  Bytes mfi_xz = load(kBitstream + "sector_test_360k.mfi.xz");
  // The streams in a folder of a 7z archive, beside a note.
  run("mkdir -p " + q(t / "d/disk") + " && cd " + q(t / "d/disk") + " && unzip -q " +
      q(kBitstream + "sector_test_kryoflux_360k.zip") + " && echo imaged > ../notes.txt && cd .. && 7z a -bd -bso0 " +
      q(t / "kf.7z") + " disk notes.txt");
  Bytes kf7z = load(t / "kf.7z");
  for (const Bytes* file : {&mfi, &mfi_xz, &kf, &kf7z}) {
    Raw out;
    ASSERT_EQ(decode(*file, out), Result::decoded);
    EXPECT_TRUE(out.holes.empty());
    EXPECT_TRUE(out.bytes == img);
  }
}

// Every rate and drive speed, 3 revolutions, the first damaged on every
// side: each sector comes from a revolution whose CRCs hold.
TEST(Flux, ScpAndKryoFluxDisksOfEveryRateGiveTheirRawImage) {
  struct Case {
    const char* name;
    FluxShape shape;
  } cases[] = {
      {"360K", kFlux360K},
      {"1.44M", kFlux1440K},
      {"1.2M at 360 rpm", kFlux1200K},
      {"360K in a 360 rpm drive", kFlux360KIn1200KDrive},
  };
  Tree t;
  for (Case c : cases) {
    c.shape.cylinders = 12;  // the rest of a disk only repeats them
    Bytes raw = raw_disk(c.shape);
    Raw out;
    ASSERT_EQ(decode(scp_file(disk_flux(raw, c.shape, 25, 3, true)), out), Result::decoded) << c.name;
    EXPECT_TRUE(out.holes.empty()) << c.name;
    EXPECT_TRUE(out.bytes == raw) << c.name;
    if (c.shape.sectors != 9) continue;
    ASSERT_EQ(decode(kryoflux_zip(t.path(), disk_flux(raw, c.shape, kKryoFluxTickNs, 3, true), 2), out), Result::decoded)
        << c.name;
    EXPECT_TRUE(out.holes.empty()) << c.name;
    EXPECT_TRUE(out.bytes == raw) << c.name;
  }
}

// With the damaged revolution alone, exactly the sector whose data fails
// its CRC and the one whose ID is lost are holes, on every side.
TEST(Flux, OneDamagedRevolutionLeavesItsSectorsAsHoles) {
  FluxShape s = kFlux360K;
  s.cylinders = 3;
  Bytes raw = raw_disk(s);
  Raw out;
  ASSERT_EQ(decode(scp_file(disk_flux(raw, s, 25, 1, true)), out), Result::decoded);
  std::vector<std::pair<uint64_t, uint64_t>> want;
  for (unsigned c = 0; c < s.cylinders; c++)
    for (unsigned h = 0; h < s.heads; h++) {
      unsigned a = (c + h) % s.sectors, b = (a + 3) % s.sectors;
      for (unsigned r : {std::min(a, b), std::max(a, b)}) {
        uint64_t at = ((uint64_t(c) * s.heads + h) * s.sectors + r) * 512;
        want.emplace_back(at, at + 512);
      }
    }
  EXPECT_EQ(out.holes, want);
  ASSERT_EQ(out.bytes.size(), raw.size());
  for (auto [from, to] : want) std::fill(raw.begin() + ptrdiff_t(from), raw.begin() + ptrdiff_t(to), 0);
  EXPECT_TRUE(out.bytes == raw);
}

// The loop follows a drive whose speed drifts by up to 12 per cent in a
// turn, where rounding each interval to the nominal cell would not.
TEST(Flux, ThePhaseLockedLoopFollowsTheDrive) {
  FluxShape s = kFlux1440K;
  s.cylinders = 1, s.heads = 1;
  Bytes raw = raw_disk(s);
  std::vector<uint8_t> cells = format_track(raw, s, 0, 0);
  for (double drift : {0.0, 0.03, 0.12, -0.12}) {
    std::mt19937 rng(1);
    double ticks;
    std::vector<uint32_t> flux = to_flux(cells, s.cell_ns, 25, drift, rng, &ticks);
    dos::image::FluxDisk disk;
    disk.begin(0, 0);
    ASSERT_TRUE(disk.revolution(flux.data(), flux.size(), ticks));
    Raw out;
    ASSERT_EQ(disk.build(out), Result::decoded) << drift;
    EXPECT_TRUE(out.holes.empty()) << drift;
    EXPECT_TRUE(out.bytes == raw) << drift;
  }
}

// A long revolution read in parts at once gives the very cells of reading
// it interval after interval: a turn of MFM at each drift, noise of 1 to
// 10 periods (past the ones counted flat, and past 8), intervals of any
// length up to 2^32 ticks (a loop that may never settle), long gaps
// whose cells come near the most a revolution gives, and revolutions as
// short as are read in parts.
TEST(Flux, TheLoopReadInPartsGivesTheCellsOfReadingInTurn) {
  FluxShape s = kFlux1440K;
  s.cylinders = 1, s.heads = 1;
  Bytes raw = raw_disk(s);
  std::vector<uint8_t> cells = format_track(raw, s, 0, 0);
  std::mt19937 rng(5);
  struct Case {
    std::string what;
    std::vector<uint32_t> flux;
    double ticks;
  };
  std::vector<Case> cases;
  for (double drift : {0.0, 0.12, -0.12}) {
    double ticks;
    std::vector<uint32_t> flux = to_flux(cells, s.cell_ns, 25, drift, rng, &ticks);
    cases.push_back({"MFM drifting " + std::to_string(drift), flux, ticks});
  }
  std::vector<uint32_t> noise(100000), any(100000), gaps(100000);
  for (uint32_t& v : noise) v = 40 + uint32_t(rng() % 361);
  for (uint32_t& v : any) v = uint32_t(rng()) >> (rng() % 32);
  for (size_t i = 0; i < gaps.size(); i++) gaps[i] = i % 5 == 0 ? 80 * 40 : 80 + uint32_t(rng() % 9);
  cases.push_back({"noise", noise, 0});
  cases.push_back({"any length", any, 0});
  cases.push_back({"long gaps", gaps, 0});
  // The shortest revolutions read in parts: GCR's of 1 to 3 periods, and
  // noise of exactly four parts of the window each.
  std::vector<uint32_t> gcr(26000);
  for (uint32_t& v : gcr) v = 80 * (1 + uint32_t(rng() % 3)) + uint32_t(rng() % 9) - 4;
  cases.push_back({"GCR", gcr, 0});
  cases.push_back({"noise of four windows", std::vector<uint32_t>(noise.begin(), noise.begin() + 4 * 4096), 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> parts, in_turn;
    dos::image::flux_to_cells(c.flux.data(), c.flux.size(), c.ticks, parts);
    dos::image::flux_to_cells_in_turn(c.flux.data(), c.flux.size(), c.ticks, in_turn);
    ASSERT_FALSE(in_turn.empty());
    EXPECT_TRUE(parts == in_turn) << parts.size() << " " << in_turn.size();
    // At a rate of the caller's, too.
    dos::image::flux_to_cells(c.flux.data(), c.flux.size(), c.ticks, parts, 150000);
    dos::image::flux_to_cells_in_turn(c.flux.data(), c.flux.size(), c.ticks, in_turn, 150000);
    EXPECT_TRUE(parts == in_turn);
  }
}

// A KryoFlux set read in an 80-track drive stepping twice a cylinder names
// its tracks 00, 02, ...: track 2n is cylinder n. Members named otherwise
// are no streams.
TEST(Flux, KryoFluxTracksAreCylindersOrDoubleSteps) {
  FluxShape s = kFlux360K;
  s.cylinders = 4;
  Bytes raw = raw_disk(s);
  Tree t;
  Raw out;
  ASSERT_EQ(decode(kryoflux_zip(t.path(), disk_flux(raw, s, kKryoFluxTickNs, 1, false), 2, 2), out), Result::decoded);
  EXPECT_TRUE(out.holes.empty());
  EXPECT_TRUE(out.bytes == raw);
  std::vector<dos::image::Member> members = {{"track00.0.txt", {0x0D, 4, 0, 0}}, {"track0.0.raw", {0x0D, 4, 0, 0}},
                                             {"track00.2.raw", {0x0D, 4, 0, 0}}, {"track00.0.raw", {0x20, 0x20}}};
  EXPECT_EQ(dos::image::decode_kryoflux_members(members, out), Result::not_mine);
}

// A stream as the one member of a container.
Result decode_stream(const uint8_t* p, size_t n, Raw& out) {
  std::vector<dos::image::Member> m = {{"track00.0.raw", Bytes(p, p + n)}};
  return dos::image::decode_kryoflux_members(m, out);
}

// Headers that give no disk, and files cut anywhere or with bytes spoilt:
// the answer is a disk with its holes inside it, or none.
TEST(Flux, DamagedAndHostileFilesNeverCrash) {
  FJ_NEEDS_SHARED_FIXTURES();
  FluxShape s = kFlux360K;
  s.cylinders = 2;
  Bytes raw = raw_disk(s);
  std::vector<FluxSide> sides = disk_flux(raw, s, 25, 2, false);
  Bytes scp = scp_file(sides), stream = kryoflux_stream(sides[0]);
  Tree t;
  Bytes mfi = unxz(t, "sector_test_360k.mfi.xz");
  using Decoder = Result (*)(const uint8_t*, size_t, Raw&);
  Raw out;
  struct Header {
    const char* what;
    Decoder decode;
    const Bytes* file;
    size_t at;
    uint8_t value;
    Result want;
  } headers[] = {
      {"SCP of no revolutions", dos::image::decode_scp, &scp, 5, 0, Result::damaged},
      {"SCP of 8-bit flux", dos::image::decode_scp, &scp, 9, 8, Result::unread},
      {"SCP's last track before its first", dos::image::decode_scp, &scp, 6, 9, Result::damaged},
      {"no SCP", dos::image::decode_scp, &scp, 0, 'X', Result::not_mine},
      // Track 0 past the end, its header at 0x2B0: its first revolution's
      // flux count, and where the flux lies.
      {"SCP track past the end", dos::image::decode_scp, &scp, 0x10 + 3, 0x7F, Result::damaged},
      {"SCP flux count past the end", dos::image::decode_scp, &scp, 0x2B0 + 8 + 3, 0x7F, Result::damaged},
      {"SCP flux past the end", dos::image::decode_scp, &scp, 0x2B0 + 12 + 3, 0x7F, Result::damaged},
      {"MFI of 85 cylinders", dos::image::decode_mfi, &mfi, 16, 85, Result::damaged},
      {"MFI of 3 heads", dos::image::decode_mfi, &mfi, 20, 3, Result::damaged},
      {"MFI of eighth tracks", dos::image::decode_mfi, &mfi, 19, 0xC0, Result::damaged},
      {"MFI track past the end", dos::image::decode_mfi, &mfi, 32 + 3, 0x7F, Result::damaged},
      {"no MFI", dos::image::decode_mfi, &mfi, 0, 'X', Result::not_mine},
      {"no stream", decode_stream, &stream, 0, 'X', Result::not_mine},
  };
  for (const Header& h : headers) {
    Bytes b = *h.file;
    b[h.at] = h.value;
    EXPECT_EQ(h.decode(b.data(), b.size(), out), h.want) << h.what;
    expect_sane(h.decode(b.data(), b.size(), out), out);
  }
  std::mt19937 rng(3);
  struct Spoilt {
    Decoder decode;
    const Bytes* file;
    int count;
  } spoilt[] = {{dos::image::decode_scp, &scp, 200}, {dos::image::decode_mfi, &mfi, 10}, {decode_stream, &stream, 100}};
  for (const Spoilt& sp : spoilt)
    for (int i = 0; i < sp.count; i++) {
      Bytes b(sp.file->begin(), sp.file->begin() + ptrdiff_t(rng() % sp.file->size()));
      for (int k = 0; k < 8 && b.size() > 1; k++) b[1 + rng() % (b.size() - 1)] = uint8_t(rng());
      expect_sane(sp.decode(b.data(), b.size(), out), out);
    }

  // Both revolutions on the same flux: still the disk.
  Bytes shared = scp;
  memcpy(&shared[0x10 + 4 * 168 + 4 + 12], &scp[0x10 + 4 * 168 + 4], 12);
  ASSERT_EQ(dos::image::decode_scp(shared.data(), shared.size(), out), Result::decoded);
  EXPECT_TRUE(out.bytes == raw);
  // An MFI track that does not inflate is a hole; the others are read.
  Bytes b = mfi;
  b[dos::le32(&b[32]) + 10] ^= 0xFF;
  ASSERT_EQ(dos::image::decode_mfi(b.data(), b.size(), out), Result::decoded);
  ASSERT_FALSE(out.holes.empty());
  EXPECT_EQ(out.holes[0], std::make_pair(uint64_t(0), uint64_t(9 * 512)));
}

}  // namespace

namespace {

// A disk of one cylinder of two sides; side 1's sector 3 read as `spoil`
// says in each revolution before `good_from` (its data spoilt, or its ID
// lost), well from there on.
std::vector<FluxSide> sides_spoilt(const Bytes& raw, const FluxShape& s, double tick_ns, unsigned revs,
                                   unsigned good_from, bool id_lost) {
  return spoilt_flux(raw, s, tick_ns, revs,
                     [=](unsigned r, unsigned, unsigned h, std::vector<uint8_t>& cells, const std::vector<size_t>& fields) {
                       if (h != 1 || r >= good_from) return;
                       if (id_lost) spoil_id(cells, fields, 2);
                       else spoil_data(cells, fields, 2);
                     });
}

Result decode_streams(const std::vector<FluxSide>& sides, Raw& out, const std::string& folder = "") {
  std::vector<dos::image::Member> m;
  for (size_t i = 0; i < sides.size(); i++)
    m.push_back({folder + "track00." + std::to_string(i) + ".raw", kryoflux_stream(sides[i])});
  return dos::image::decode_kryoflux_members(m, out);
}

// How far each format reads a side's revolutions: a sector good only past
// the cap (SCP's 5th, KryoFlux's 8th) stays a hole, one good in the last
// within it is read; a side whose first revolution lacks a sector's ID
// altogether, all else read well, goes on to the next for it, as the side
// before had that many.
TEST(Flux, RevolutionsAreReadUpToTheCap) {
  struct Case {
    const char* what;
    bool scp;
    unsigned revs, good_from;
    bool id_lost, hole;
  } cases[] = {
      {"SCP, good in the 5th", true, 5, 4, false, false},
      {"SCP, good only in the 6th", true, 6, 5, false, true},
      {"KryoFlux, good in the 8th", false, 8, 7, false, false},
      {"KryoFlux, good only in the 9th", false, 9, 8, false, true},
      {"SCP, its ID only in the 2nd", true, 2, 1, true, false},
      {"KryoFlux, its ID only in the 2nd", false, 2, 1, true, false},
  };
  FluxShape s = kFlux360K;
  s.cylinders = 1;
  Bytes raw = raw_disk(s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FluxSide> sides = sides_spoilt(raw, s, c.scp ? 25 : kKryoFluxTickNs, c.revs, c.good_from, c.id_lost);
    Raw out;
    Bytes scp = c.scp ? scp_file(sides) : Bytes();
    ASSERT_EQ(c.scp ? dos::image::decode_scp(scp.data(), scp.size(), out) : decode_streams(sides, out), Result::decoded);
    ASSERT_EQ(out.bytes.size(), raw.size());
    const uint64_t at = (9 + 2) * 512;
    std::vector<std::pair<uint64_t, uint64_t>> holes;
    if (c.hole) holes.emplace_back(at, at + 512);
    EXPECT_EQ(out.holes, holes);
    if (c.hole) {
      ASSERT_EQ(out.missing.size(), 1u);
      EXPECT_STREQ(out.missing[0].why, "data CRC error");
      std::fill(raw.begin() + at, raw.begin() + at + 512, 0);
    }
    EXPECT_TRUE(out.bytes == raw);
    raw = raw_disk(s);
  }
}

// Of KryoFlux streams of one name in two folders, the first in name order
// is the side's, however much better the second reads: a sector it spoils
// in every revolution stays a hole, one only the second spoils is read.
TEST(Flux, KryoFluxStreamsOfOneNameAreReadOnce) {
  FluxShape s = kFlux360K;
  s.cylinders = 1;
  Bytes raw = raw_disk(s);
  std::vector<FluxSide> good = sides_spoilt(raw, s, kKryoFluxTickNs, 2, 0, false);
  std::vector<FluxSide> bad = sides_spoilt(raw, s, kKryoFluxTickNs, 2, 2, false);
  struct Case {
    const char* what;
    const std::vector<FluxSide>& a;  // in folder a/
    const std::vector<FluxSide>& b;  // in folder b/
    bool hole;
  } cases[] = {{"the first spoilt", bad, good, true}, {"the second spoilt", good, bad, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<dos::image::Member> m;
    for (const auto& [folder, sides] : {std::pair{"a/", &c.a}, std::pair{"b/", &c.b}})
      for (size_t i = 0; i < sides->size(); i++)
        m.push_back({folder + std::string("track00.") + std::to_string(i) + ".raw", kryoflux_stream((*sides)[i])});
    Raw out;
    ASSERT_EQ(dos::image::decode_kryoflux_members(m, out), Result::decoded);
    EXPECT_EQ(out.holes.size(), c.hole ? 1u : 0u);
  }
}

// An SCP track side whose header names another is not read: its sectors
// are holes, not found.
TEST(Flux, AnScpTrackWhoseHeaderIsAnothersIsNotRead) {
  FluxShape s = kFlux360K;
  s.cylinders = 2;
  Bytes raw = raw_disk(s);
  Bytes scp = scp_file(disk_flux(raw, s, 25, 1, false));
  scp[dos::le32(&scp[0x10 + 4 * 2]) + 3] = 3;  // track 2 (cylinder 1, head 0) says it is track 3
  Raw out;
  ASSERT_EQ(dos::image::decode_scp(scp.data(), scp.size(), out), Result::decoded);
  EXPECT_EQ(out.holes, (std::vector<std::pair<uint64_t, uint64_t>>{{18 * 512, 27 * 512}}));
  ASSERT_EQ(out.missing.size(), 9u);
  EXPECT_STREQ(out.missing[0].why, "sector not found");
}

// An SCP file read where it lies, a part at a time, gives the disk read in
// memory, asks for no byte outside the file and reads no revolution after
// a side's first good one: of five on two cylinders whose sides 1 have a
// sector good only from the 3rd, 12 of the 20 revolutions are read (all
// five of the first side, which has no side before it to say how many
// sectors it should hold). A read that fails makes the file damaged, and
// leaves no disk.
TEST(Flux, AnScpFileReadWhereItLiesReadsNoMoreThanItNeeds) {
  FluxShape s = kFlux360K;
  s.cylinders = 2;
  Bytes raw = raw_disk(s);
  Bytes scp = scp_file(sides_spoilt(raw, s, 25, 5, 2, false));
  Raw in_memory;
  ASSERT_EQ(dos::image::decode_scp(scp.data(), scp.size(), in_memory), Result::decoded);
  uint64_t read = 0;
  size_t reads = 0, fail_at = SIZE_MAX;
  Bytes part;
  const dos::image::ReadAt at = [&](uint64_t off, size_t n) -> const uint8_t* {
    EXPECT_TRUE(off <= scp.size() && n <= scp.size() - off) << off << " " << n;
    if (reads++ == fail_at || off > scp.size() || n > scp.size() - off) return nullptr;
    read += n;
    part.assign(scp.begin() + ptrdiff_t(off), scp.begin() + ptrdiff_t(off + n));
    return part.data();
  };
  Raw out;
  ASSERT_EQ(dos::image::decode_scp_at(scp.size(), at, out), Result::decoded);
  EXPECT_TRUE(out.bytes == in_memory.bytes);
  EXPECT_EQ(out.holes, in_memory.holes);
  EXPECT_TRUE(out.holes.empty());
  // 5 + 3 + 1 + 3 revolutions, of twenty alike.
  uint64_t revolution = (scp.size() - 0x10 - 4 * 168) / 20;
  EXPECT_LT(read, 25 * revolution / 2);
  EXPECT_GT(read, 23 * revolution / 2);
  for (size_t fail : {size_t(0), size_t(1), size_t(2), reads - 1}) {
    reads = 0, fail_at = fail;
    EXPECT_EQ(dos::image::decode_scp_at(scp.size(), at, out), Result::damaged) << fail;
    EXPECT_TRUE(out.bytes.empty());
  }
}

// A zip of KryoFlux streams as decode_image reads it, each stream inflated
// only as far as it is read, gives what libarchive's unpacking of every
// member gives: the same disk, holes and missing sectors, whether the
// members are deflated or stored, zipped out of name order, in two folders
// (the first in name order being the side's) beside a note, or double
// stepped. A zip that is not plain (encrypted, zip64, a name outside ASCII)
// is left to libarchive. A member whose CRC is wrong, or whose data is
// damaged near its end, still gives the disk from the revolutions before
// the damage, where libarchive, unpacking all of it, finds it damaged.
TEST(Flux, AKryoFluxZipInflatedAsFarAsItIsReadGivesWhatLibarchiveGives) {
  FluxShape s = kFlux360K;
  s.cylinders = 2;
  Bytes raw = raw_disk(s);
  // Side 1 of each cylinder read well from its second revolution on, and
  // the same sides with sector 3 of side 1 spoilt in every revolution.
  std::vector<FluxSide> sides = sides_spoilt(raw, s, kKryoFluxTickNs, 3, 1, false);
  std::vector<FluxSide> bad = sides_spoilt(raw, s, kKryoFluxTickNs, 3, 3, false);
  Tree t;
  auto put = [&](const std::string& folder, const std::vector<FluxSide>& from, unsigned step) {
    t.dir(folder);
    for (size_t i = 0; i < from.size(); i++) {
      char name[32];
      snprintf(name, sizeof name, "/track%02u.%u.raw", unsigned(i / 2) * step, unsigned(i % 2));
      save(t / (folder + name), kryoflux_stream(from[i]));
    }
  };
  put("one", sides, 1);
  put("two/a", bad, 1);
  put("two/b", sides, 1);
  write_file(t / "two/notes.txt", "imaged\n");
  put("steps", sides, 2);
  put("\xc3\xa9", sides, 1);
  const std::string in_order = "track00.0.raw track00.1.raw track01.0.raw track01.1.raw";
  struct Case {
    const char* what;
    std::string make;  // run in the tree
    bool plain;
  } cases[] = {
      {"deflated", "cd one && zip -q -X ../z.zip " + in_order, true},
      {"stored", "cd one && zip -q -X -0 ../z.zip " + in_order, true},
      {"out of name order", "cd one && zip -q -X ../z.zip track01.1.raw track00.1.raw track01.0.raw track00.0.raw",
       true},
      {"in two folders, with a note", "cd two && zip -q -X -r ../z.zip b notes.txt a", true},
      {"double stepped", "cd steps && zip -q -X ../z.zip *.raw", true},
      {"encrypted", "cd one && zip -q -X -P secret ../z.zip " + in_order, false},
      {"zip64", "cd one && zip -q -X -fz ../z.zip " + in_order, false},
      {"a name outside ASCII", "zip -q -X -r z.zip \xc3\xa9", false},
  };
  auto same = [](const Raw& a, const Raw& b) {
    EXPECT_TRUE(a.bytes == b.bytes);
    EXPECT_EQ(a.holes, b.holes);
    ASSERT_EQ(a.missing.size(), b.missing.size());
    for (size_t i = 0; i < a.missing.size(); i++) {
      EXPECT_EQ(a.missing[i].cylinder, b.missing[i].cylinder);
      EXPECT_EQ(a.missing[i].number, b.missing[i].number);
      EXPECT_STREQ(a.missing[i].why, b.missing[i].why);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run("rm -f " + q(t / "z.zip") + " && cd " + q(t.root()) + " && " + c.make);
    Bytes zip = load(t / "z.zip");
    std::vector<dos::image::Member> members;
    Raw unpacked, lazy, image;
    Result want = dos::image::unpack_members(zip.data(), zip.size(), dos::image::is_kryoflux_name, members);
    if (want == Result::decoded) want = dos::image::decode_kryoflux_members(members, unpacked);
    Result got = dos::image::decode_kryoflux_zip(zip.data(), zip.size(), lazy);
    EXPECT_EQ(got != Result::not_mine, c.plain);
    EXPECT_EQ(decode(zip, image), want);
    same(image, unpacked);
    if (c.plain) {
      EXPECT_EQ(got, want);
      same(lazy, unpacked);
    }
  }
  // The plain zip of the first case, spoilt: its first member's CRC, and
  // then the last bytes of its data.
  run("rm -f " + q(t / "z.zip") + " && cd " + q(t / "one") + " && zip -q -X ../z.zip " + in_order);
  const Bytes zip = load(t / "z.zip");
  ASSERT_EQ(std::string(zip.begin() + 30, zip.begin() + 43), "track00.0.raw");
  size_t data_end = 30 + dos::le16(&zip[26]) + dos::le16(&zip[28]) + dos::le32(&zip[18]);
  Bytes crc = zip, tail = zip;
  crc[14] ^= 0xFF;
  for (size_t i = 0; i + 59 <= zip.size(); i++)  // and its directory record's
    if (memcmp(&zip[i], "PK\x01\x02", 4) == 0 && memcmp(&zip[i + 46], "track00.0.raw", 13) == 0) crc[i + 16] ^= 0xFF;
  for (size_t i = data_end - 8; i < data_end; i++) tail[i] ^= 0x5A;
  for (const Bytes* spoilt : {&crc, &tail}) {
    std::vector<dos::image::Member> members;
    EXPECT_EQ(dos::image::unpack_members(spoilt->data(), spoilt->size(), dos::image::is_kryoflux_name, members),
              Result::damaged);
    Raw out;
    ASSERT_EQ(decode(*spoilt, out), Result::decoded);
    EXPECT_TRUE(out.holes.empty());
    EXPECT_TRUE(out.bytes == raw);
  }
}

// MFI as MAME writes it and as MESS did (cells of magnetisation, not
// transitions), of whole tracks and of half and quarter tracks: the whole
// tracks alone are read, the steps between (here each whole and well read)
// passed over, so that cylinder 1 head 0's spoilt sector 3 stays a hole.
TEST(Flux, MfiOfBothKindsAndOfPartTracks) {
  FluxShape s = kFlux360K;
  s.cylinders = 2;
  Bytes raw = raw_disk(s);
  std::vector<FluxSide> whole = disk_flux(raw, s, 1, 1, false);
  std::vector<FluxSide> spoilt = spoilt_flux(
      raw, s, 1, 1, [](unsigned, unsigned c, unsigned h, std::vector<uint8_t>& cells, const std::vector<size_t>& fields) {
        if (c == 1 && h == 0) spoil_data(cells, fields, 2);
      });
  struct Case {
    const char* what;
    bool mess;
    unsigned resolution;
  } cases[] = {
      {"MAME", false, 0}, {"MESS", true, 0}, {"MAME half tracks", false, 1},
      {"MAME quarter tracks", false, 2}, {"MESS half tracks", true, 1},
  };
  const uint64_t at = (18 + 2) * 512;
  Bytes want = raw;
  std::fill(want.begin() + at, want.begin() + at + 512, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes mfi = mfi_file(spoilt, s.cylinders, s.heads, c.mess, c.resolution, &whole);
    Raw out;
    ASSERT_EQ(dos::image::decode_mfi(mfi.data(), mfi.size(), out), Result::decoded);
    EXPECT_EQ(out.cylinders * 10 + out.heads, 22u);
    EXPECT_EQ(out.holes, (std::vector<std::pair<uint64_t, uint64_t>>{{at, at + 512}}));
    EXPECT_TRUE(out.bytes == want);
  }
}

}  // namespace
