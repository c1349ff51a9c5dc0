// Disks of the other machines through the real program, as flux and as
// their bit-level images: the sector image of each platform (an ADF, a D64
// cc1541 makes, a DOS 3.3 disk, an HFS disk hformat makes, a two-sided DFS
// disc, an 8" 3740 disk) written as its tracks (support/track_encoders.h),
// then read back: --raw gives the sector image exactly, and --list and the
// sleeve are the sector image's; a damaged track's sectors are named.
#include <gtest/gtest.h>

#include <functional>

#include "support/acorn_disc.h"
#include "support/adf.h"
#include "support/apple_disks.h"
#include "support/fat_images.h"
#include "support/files.h"
#include "support/run.h"
#include "support/track_encoders.h"

namespace {

using namespace fjtest;
using Bytes = std::vector<uint8_t>;

Result program(const std::vector<std::string>& args) {
  Command c;
  c.argv = {FJ_BINARY};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  c.env = {{"TZ", "UTC"}};
  c.unset_prefixes = {"FLOPPYJACKET_"};
  return run(c);
}

// The list of a disk with its own path taken out of every row.
std::string listed(const std::string& disk) {
  Result r = program({"--list=csv", disk});
  EXPECT_EQ(r.status, 0) << disk << "\n" << r.err;
  std::string out;
  for (size_t at = 0; at < r.out.size();) {
    size_t end = r.out.find('\n', at);
    std::string line = r.out.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    if (line.compare(0, disk.size(), disk) == 0) line.erase(0, disk.size());
    out += line;
    at = end == std::string::npos ? r.out.size() : end + 1;
  }
  return out;
}

// One platform's disk: its sector image, saved as disk.<ext> in its own
// folder, and the files made of its tracks beside it (disk.scp, ...).
struct Platform {
  const char* name;
  const char* ext;
  std::function<Bytes(const Tree&)> image;
  std::function<std::vector<std::pair<std::string, Bytes>>(const Bytes&)> made;
  bool catalogued = true;
};

std::vector<WrittenTrack> single_sided(std::vector<WrittenTrack> tracks) {
  std::vector<WrittenTrack> sides;
  for (auto& t : tracks) sides.push_back(std::move(t)), sides.emplace_back();
  return sides;
}

const Platform kPlatforms[] = {
    {"Amiga", "adf",
     [](const Tree&) {
       std::vector<adf::Node> root = {adf::file("ReadMe", std::string(3000, 'r')),
                                      adf::dir("Tools", {adf::file("Copy", std::string(20000, 'c')),
                                                         adf::file("List", std::string(700, 'l'))})};
       adf::Options o;
       o.label = "Workbench";
       return adf::write(o, root).bytes;
     },
     [](const Bytes& adf) {
       std::vector<WrittenTrack> t;
       for (unsigned c = 0; c < 80; c++)
         for (unsigned h = 0; h < 2; h++) t.push_back(amiga_track(adf, kAmigaDD, c, h));
       return std::vector<std::pair<std::string, Bytes>>{{"scp", scp_of(t, 200e6, 3, true)}};
     }},
    {"Commodore 1541", "d64",
     [](const Tree& t) {
       write_file(t / "big", std::string(3000, 'x'));
       write_file(t / "small", std::string(300, 'y'));
       run("cd " + q(t.path()) + " && cc1541 -q -n 'fj disk' -f hello -w big -f notes -w small -T SEQ disk.d64");
       return load(t / "disk.d64");
     },
     [](const Bytes& d64) {
       std::vector<WrittenTrack> t;
       for (unsigned k = 1; k <= 35; k++) t.push_back(cbm_track(d64, k));
       return std::vector<std::pair<std::string, Bytes>>{{"scp", scp_of(single_sided(t), 200e6, 3, true)},
                                                         {"g64", g64_of(t)}};
     }},
    {"Apple II DOS 3.3", "do",
     [](const Tree&) {
       Dos33Disk d;
       d.add("HELLO", 0x02, 300);
       d.add("MY PROGRAM", 0x04, 5000);
       d.add("NOTES", 0x00, 900);
       return d.dos_order();
     },
     [](const Bytes& dos) {
       std::vector<WrittenTrack> t;
       for (unsigned k = 0; k < 35; k++) t.push_back(apple_track(dos, k));
       return std::vector<std::pair<std::string, Bytes>>{{"scp", scp_of(single_sided(t), 200e6, 3, true)},
                                                         {"woz", woz_of(t, 2, 1)}};
     }},
    {"Macintosh 800K", "img",
     [](const Tree& t) {
       write_file(t / "readme", std::string(452, 'r'));
       std::string h = "HOME=" + q(t.path()) + " ";
       run("cd " + q(t.path()) + " && dd if=/dev/zero of=disk.img bs=1k count=800 2>/dev/null && " + h +
           "hformat -l 'Mac Disk' disk.img >/dev/null && " + h + "hmkdir :Folder && " + h +
           "hcopy -r readme ':Read Me' && " + h + "hcopy -r readme ':Folder:Inner' && " + h + "humount");
       return load(t / "disk.img");
     },
     [](const Bytes& blocks) {
       std::vector<WrittenTrack> t;
       for (unsigned c = 0; c < 80; c++)
         for (unsigned h = 0; h < 2; h++) t.push_back(mac_track(blocks, c, h, 2));
       return std::vector<std::pair<std::string, Bytes>>{{"scp", scp_of(t, 200e6, 3, true)}, {"woz", woz_of(t, 2, 2)}};
     }},
    {"Acorn DFS, two sides", "dsd",
     [](const Tree&) {
       DfsSide a{"SIDE ZERO", 400, {{"!BOOT", '$', false, 40}, {"GAME", 'B', true, 3000}}};
       DfsSide b{"SIDE ONE", 400, {{"NOTES", '$', false, 600}}};
       std::string img = dsd(laid_out(a), laid_out(b));
       return Bytes(img.begin(), img.end());
     },
     [](const Bytes& dsd) {
       FmShape s = kFmDfs;
       s.heads = 2;
       std::vector<WrittenTrack> t;
       for (unsigned c = 0; c < 40; c++)
         for (unsigned h = 0; h < 2; h++) t.push_back(fm_track(dsd, s, c, h));
       return std::vector<std::pair<std::string, Bytes>>{{"scp", scp_of(t, s.rev_ns, 3, true)}};
     }},
    {"IBM 3740", "img",
     [](const Tree&) {
       Bytes b(77 * 26 * 128);
       for (size_t i = 0; i < b.size(); i++) b[i] = uint8_t(i * 13 + i / 128);
       return b;
     },
     [](const Bytes& img) {
       std::vector<WrittenTrack> t;
       for (unsigned c = 0; c < 77; c++) t.push_back(fm_track(img, kFm3740, c, 0));
       return std::vector<std::pair<std::string, Bytes>>{{"scp", scp_of(single_sided(t), kFm3740.rev_ns, 3, true)}};
     },
     false},  // CP/M is not read here: the raw image alone
};

TEST(EncodingsPass, EachPlatformsTracksGiveItsImageListAndSleeve) {
  for (const Platform& p : kPlatforms) {
    SCOPED_TRACE(p.name);
    Tree t;
    Bytes image = p.image(t);
    ASSERT_FALSE(image.empty());
    std::string source = t / (std::string("disk.") + p.ext);
    save(source, image);
    std::string want_list = p.catalogued ? listed(source) : "";
    Result want_sleeve = p.catalogued ? program({"-o", "-", source}) : Result{};
    for (const auto& [ext, bytes] : p.made(image)) {
      SCOPED_TRACE(ext);
      t.dir(ext);
      std::string made = t / (ext + "/disk." + ext);
      save(made, bytes);
      std::string out = t / (ext + "/out.raw");
      Result r = program({"--raw=" + out, made});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(load(out) == image);
      if (!p.catalogued) continue;
      EXPECT_EQ(listed(made), want_list);
      Result sleeve = program({"-o", "-", made});
      EXPECT_EQ(sleeve.status, 0) << sleeve.err;
      EXPECT_TRUE(sleeve.out == want_sleeve.out);
    }
  }
}

// One revolution, damaged: --raw names each side's two sectors, writes them
// as zeros, and ends with status 1.
TEST(EncodingsPass, DamagedSectorsAreNamed) {
  Tree t;
  Bytes d64(174848);
  for (size_t i = 0; i < d64.size(); i++) d64[i] = uint8_t(i * 7);
  std::vector<WrittenTrack> tracks;
  for (unsigned k = 1; k <= 35; k++) tracks.push_back(cbm_track(d64, k)), tracks.emplace_back();
  save(t / "c64.scp", scp_of(tracks, 200e6, 1, true));
  Result r = program({"--raw=" + (t / "out.d64"), t / "c64.scp"});
  EXPECT_EQ(r.status, 1);
  std::string at = "floppyjacket: " + (t / "c64.scp") + ": ";
  // Track 1 (cylinder 0): sector 1's header lost, sector 4's data spoilt.
  EXPECT_NE(r.err.find(at + "cylinder 0 head 0 sector 1: sector not found\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(at + "cylinder 0 head 0 sector 4: data checksum error\n"), std::string::npos) << r.err;
  size_t lines = size_t(std::count(r.err.begin(), r.err.end(), '\n'));
  EXPECT_EQ(lines, 70u);
  Bytes out = load(t / "out.d64");
  ASSERT_EQ(out.size(), d64.size());
  for (size_t s : {1, 4}) std::fill_n(d64.begin() + ptrdiff_t(256 * s), 256, 0);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 21 * 256, d64.begin()));
}

}  // namespace
