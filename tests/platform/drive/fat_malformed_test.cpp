// Damaged and crafted disks: each gives no disk, a directory that cannot be
// read, or a correct shorter catalogue; never a crash, a hang or a read
// outside the image.
#include <algorithm>
#include <functional>

#include "platform/drive/fat.h"
#include "support/fat_images.h"

namespace {

using namespace fjtest;
using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, size_t at, uint16_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }
void put32(Bytes& b, size_t at, uint32_t v) { put16(b, at, uint16_t(v)), put16(b, at + 2, uint16_t(v >> 16)); }
uint16_t get16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// Where things are on the sample 1.44M floppy: one sector a cluster, two
// FATs of 9 sectors, the root at sector 19, cluster 2 at sector 33.
struct Floppy {
  static constexpr size_t kFat = 512, kFat2 = 10 * 512, kRoot = 19 * 512;
  static size_t cluster(uint32_t c) { return (33 + c - 2) * 512; }
  static uint32_t fat12(const Bytes& b, uint32_t c) {
    uint16_t v = get16(b, kFat + c + c / 2);
    return c & 1 ? v >> 4 : v & 0xFFF;
  }
  static void set_fat12(Bytes& b, uint32_t c, uint32_t v) {
    for (size_t fat : {kFat, kFat2}) {
      size_t at = fat + c + c / 2;
      uint16_t old = get16(b, at);
      put16(b, at, c & 1 ? uint16_t((old & 0x000F) | v << 4) : uint16_t((old & 0xF000) | v));
    }
  }
  // The slot of an 11-byte name in the directory starting at byte at.
  static size_t slot(const Bytes& b, size_t at, const char* name11) {
    for (size_t k = at; k < at + 512; k += 32)
      if (memcmp(&b[k], name11, 11) == 0) return k;
    ADD_FAILURE() << name11;
    return at;
  }
  static size_t sub_slot(const Bytes& b) { return slot(b, kRoot, "SUB        "); }
  static uint32_t sub(const Bytes& b) { return get16(b, sub_slot(b) + 26); }
  static size_t deep_slot(const Bytes& b) { return slot(b, cluster(sub(b)), "DEEP       "); }
  static size_t readme_slot(const Bytes& b) { return slot(b, kRoot, "README  TXT"); }
  // "Long file name.text": its short entry, the third in the root, follows
  // its two long-name parts, the last part (0x42) first.
  static size_t long_slot(const Bytes& b) { return slot(b, kRoot, "LONGFI~1TEX"); }
  static size_t part(const Bytes& b, int n) { return long_slot(b) - 32 * size_t(n); }
};

// A sector 0 that is a partition table with one entry.
void mbr(Bytes& b, uint8_t type, uint32_t lba, uint32_t n) {
  std::fill(b.begin(), b.begin() + 512, 0);
  b[446 + 4] = type;
  put32(b, 446 + 8, lba);
  put32(b, 446 + 12, n);
  b[510] = 0x55, b[511] = 0xAA;
}

// A chain of `levels` directories from cluster 1000 on, each holding k
// subdirectory entries that all lead to the next, hung where DATA.OLD was:
// k to the power levels - 1 paths through a tree of `levels` directories.
// The entries are named D0, D1, ... or, with one_name, all D.
void fan_out(Bytes& b, int k, int levels, bool one_name) {
  using F = Floppy;
  const uint32_t per = uint32_t(k + 2 + 15) / 16;  // clusters a directory
  auto first = [&](int level) { return uint32_t(1000 + uint32_t(level) * per); };
  for (int lv = 0; lv < levels; lv++) {
    uint32_t c = first(lv);
    for (uint32_t i = 0; i < per; i++) F::set_fat12(b, c + i, i + 1 < per ? c + i + 1 : 0xFFF);
    std::fill(&b[F::cluster(c)], &b[F::cluster(c + per)], 0);
    auto put = [&](int slot, const std::string& name, uint32_t to) {
      size_t at = F::cluster(c) + size_t(slot) * 32;
      memcpy(&b[at], (name + std::string(11 - name.size(), ' ')).data(), 11);
      b[at + 11] = 0x10;
      put16(b, at + 26, uint16_t(to));
    };
    put(0, ".", c);
    put(1, "..", lv ? first(lv - 1) : 0);
    if (lv + 1 < levels)
      for (int i = 0; i < k; i++) put(2 + i, one_name ? "D" : "D" + std::to_string(i), first(lv + 1));
  }
  put16(b, F::slot(b, F::kRoot, "DATA    OLD") + 26, uint16_t(first(0)));
}

enum class End { NoDisk, Fails, Catalogue };

struct Case {
  const char* name;
  std::function<void(Bytes&)> patch;
  End end;
  // For a catalogue: turns the good disk's tree into the one expected.
  std::function<void(Listing&)> expect = nullptr;
};

class Malformed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new Tree;
    std::string img = sample_image(*dir, "mformat -C -f 1440 -v SLEEVES -i %s ::", "good.img");
    good = new Bytes(load(img));
    tree = new Listing(mdir_tree(img));
  }
  static void TearDownTestSuite() { delete dir, delete good, delete tree; }
  static inline Tree* dir;
  static inline Bytes* good;
  static inline Listing* tree;
};

// How a damaged copy of the sample floppy ends: no drive, a walk that stops
// at a directory that cannot be read, or the catalogue the damage leaves.
void check(const Bytes& base, const Listing& good, const Case& c) {
  SCOPED_TRACE(c.name);
  Bytes b = base;
  c.patch(b);
  auto drive = dos::open_fat_memory(b.data(), b.size());
  if (c.end == End::NoDisk) {
    EXPECT_FALSE(drive);
    return;
  }
  ASSERT_TRUE(drive);
  Listing ours;
  bool ok = walk(*drive, {}, ours);
  dos::dfree df;
  EXPECT_TRUE(drive->free_space(df));
  if (c.end == End::Fails) {
    EXPECT_FALSE(ok);
    return;
  }
  EXPECT_TRUE(ok);
  Listing want = good;
  c.expect(want);
  EXPECT_EQ(ours, want);
}

TEST_F(Malformed, Table) {
  using F = Floppy;
  const Case cases[] = {
      {"truncated to the boot sector", [](Bytes& b) { b.resize(512); }, End::NoDisk},
      {"truncated inside the FAT", [](Bytes& b) { b.resize(5000); }, End::NoDisk},
      {"truncated inside the root", [](Bytes& b) { b.resize(F::kRoot + 1000); }, End::NoDisk},
      {"truncated after the root", [](Bytes& b) { b.resize(F::cluster(2)); }, End::Fails},
      {"truncated before the second cluster of SUB",
       [](Bytes& b) { b.resize(F::cluster(F::fat12(b, F::sub(b)))); }, End::Fails},
      {"zero sectors per cluster", [](Bytes& b) { b[13] = 0; }, End::NoDisk},
      {"three sectors per cluster", [](Bytes& b) { b[13] = 3; }, End::NoDisk},
      {"bytes per sector 0", [](Bytes& b) { put16(b, 11, 0); }, End::NoDisk},
      {"bytes per sector 3", [](Bytes& b) { put16(b, 11, 3); }, End::NoDisk},
      {"bytes per sector 256", [](Bytes& b) { put16(b, 11, 256); }, End::NoDisk},
      {"bytes per sector 8192", [](Bytes& b) { put16(b, 11, 8192); }, End::NoDisk},
      {"no reserved sectors", [](Bytes& b) { put16(b, 14, 0); }, End::NoDisk},
      {"no FAT", [](Bytes& b) { b[16] = 0; }, End::NoDisk},
      {"FAT beyond the end", [](Bytes& b) { put16(b, 22, 0xFFFF); }, End::NoDisk},
      {"FAT too small for the clusters", [](Bytes& b) { put16(b, 22, 1); }, End::NoDisk},
      {"root entry count past the image", [](Bytes& b) { put16(b, 17, 0xFFF0); }, End::NoDisk},
      {"no root entries", [](Bytes& b) { put16(b, 17, 0); }, End::NoDisk},
      {"no total sectors", [](Bytes& b) { put16(b, 19, 0); put32(b, 32, 0); }, End::NoDisk},
      {"total sectors past the image",
       [](Bytes& b) { put16(b, 19, 0); put32(b, 32, 60000); }, End::NoDisk},  // FAT too small
      {"cluster loop in a directory",
       [](Bytes& b) {
         uint32_t second = F::fat12(b, F::sub(b));
         for (size_t k = 6 * 32; k < 512; k += 32) b[F::cluster(second) + k] = 0xE5;
         F::set_fat12(b, second, F::sub(b));
       },
       End::Fails},
      {"directory cluster pointing at itself",
       [](Bytes& b) { F::set_fat12(b, F::sub(b), F::sub(b)); }, End::Fails},
      {"chain to a cluster past the end",
       [](Bytes& b) { F::set_fat12(b, F::sub(b), 0xF00); }, End::Fails},
      {"chain to a free cluster", [](Bytes& b) { F::set_fat12(b, F::sub(b), 0); }, End::Fails},
      {"chain to a bad cluster", [](Bytes& b) { F::set_fat12(b, F::sub(b), 0xFF7); }, End::Fails},
      {"directory at a cluster past the end",
       [](Bytes& b) { put16(b, F::sub_slot(b) + 26, 4000); }, End::Fails},
      {"directory at cluster 0", [](Bytes& b) { put16(b, F::sub_slot(b) + 26, 0); }, End::Fails},
      {"directory at cluster 1", [](Bytes& b) { put16(b, F::sub_slot(b) + 26, 1); }, End::Fails},
      {"subdirectory leading back to its parent",
       [](Bytes& b) { put16(b, F::deep_slot(b) + 26, F::sub(b)); }, End::Fails},
      // 100^5 ways down to the last directory: a walk that would not end.
      {"subdirectories cross-linked, each level's all to the next",
       [](Bytes& b) { fan_out(b, 100, 6, false); }, End::Fails},
      {"subdirectories of one name, each level's all to the next",
       [](Bytes& b) { fan_out(b, 100, 6, true); }, End::Fails},
      {"two subdirectories of one name",
       [](Bytes& b) { memcpy(&b[F::slot(b, F::kRoot, "DATA    OLD")], "SUB        ", 11); },
       End::Fails},
      {"two subdirectories of one name but for code page 437's case",  // \x82 is é, \x90 É
       [](Bytes& b) {
         memcpy(&b[F::sub_slot(b)], "\x82          ", 11);
         memcpy(&b[F::slot(b, F::kRoot, "DATA    OLD")], "\x90          ", 11);
       },
       End::Fails},
      {"partition table without a FAT partition",
       [](Bytes& b) { mbr(b, 0x83, 1, 2879); }, End::NoDisk},
      {"FAT partition past the end", [](Bytes& b) { mbr(b, 0x06, 100000, 2880); }, End::NoDisk},
      {"FAT partition over no volume", [](Bytes& b) { mbr(b, 0x06, 1, 2879); }, End::NoDisk},
      {"deleted file",
       [](Bytes& b) { b[F::readme_slot(b)] = 0xE5; },
       End::Catalogue,
       [](Listing& t) { t["/"].erase(t["/"].begin()); }},
      {"end marker early in a subdirectory",
       [](Bytes& b) { b[F::cluster(F::sub(b)) + 64] = 0; },
       End::Catalogue,
       [](Listing& t) {
         t["/SUB"].resize(2);
         t.erase("/SUB/DEEP");
       }},
      {"control byte in a name",
       [](Bytes& b) { b[F::readme_slot(b) + 1] = 0x1B; },
       End::Catalogue,
       [](Listing& t) { t["/"][0].name = "R_ADME.TXT"; }},
      {"leading 0x05 stands for 0xE5",
       [](Bytes& b) { b[F::readme_slot(b)] = 0x05; },
       End::Catalogue,
       [](Listing& t) { t["/"][0].name = "\xE5" "EADME.TXT"; }},
      {"size disagreeing with the chain",
       [](Bytes& b) { put32(b, F::readme_slot(b) + 28, 0xFFFFFFFF); },
       End::Catalogue,
       [](Listing& t) { t["/"][0].size = "4294967295"; }},
      {"long name's checksum broken", [](Bytes& b) { b[F::part(b, 1) + 13] ^= 1; }, End::Catalogue,
       [](Listing& t) { t["/"][2].long_name = ""; }},
      {"long name's last part deleted", [](Bytes& b) { b[F::part(b, 2)] = 0xE5; }, End::Catalogue,
       [](Listing& t) { t["/"][2].long_name = ""; }},
      {"long name's parts swapped",
       [](Bytes& b) { std::swap_ranges(&b[F::part(b, 2)], &b[F::part(b, 2) + 32], &b[F::part(b, 1)]); },
       End::Catalogue, [](Listing& t) { t["/"][2].long_name = ""; }},
      {"long name without its last part's mark", [](Bytes& b) { b[F::part(b, 2)] = 0x02; }, End::Catalogue,
       [](Listing& t) { t["/"][2].long_name = ""; }},
      {"short name renamed under its long name", [](Bytes& b) { b[F::long_slot(b) + 7] = '2'; },
       End::Catalogue,
       [](Listing& t) {
         t["/"][2].name = "LONGFI~2.TEX";
         t["/"][2].long_name = "";
       }},
      {"long name beyond the Basic Multilingual Plane",
       [](Bytes& b) { put16(b, F::part(b, 1) + 1, 0xD83D), put16(b, F::part(b, 1) + 3, 0xDE00); },
       End::Catalogue, [](Listing& t) { t["/"][2].long_name = "\U0001F600ng file name.text"; }},
      {"long name with half a surrogate pair", [](Bytes& b) { put16(b, F::part(b, 1) + 1, 0xD800); },
       End::Catalogue, [](Listing& t) { t["/"][2].long_name = "\uFFFDong file name.text"; }},
      {"directory with a file's attribute",
       [](Bytes& b) { b[F::slot(b, F::kRoot, "DATA    OLD") + 11] = 0x20; },
       End::Catalogue,
       [](Listing& t) {
         for (Row& r : t["/"])
           if (r.name == "DATA.OLD") r.size = "0";
         t.erase("/DATA.OLD");
       }},
  };
  for (const Case& c : cases) check(*good, *tree, c);
}

// A name no DOS would write is never a path: bytes that would make it one
// show as "_", so that the listed name enters the entry's own directory
// (DATA.OLD's, empty), and "." and ".." in the root are never entered.
TEST_F(Malformed, CraftedDirectoryNames) {
  struct Name {
    const char* bytes;  // the 11 name bytes put in DATA.OLD's slot
    const char* shown;
  };
  const Name names[] = {
      {"\\          ", "_"},   {"C:         ", "C_"},  {"/          ", "_"},
      {"*          ", "_"},    {"?          ", "_"},   {"A\\B     C:D", "A_B.C_D"},
      {"..A        ", "__A"},  {".A         ", "_A"},  {"A.B        ", "A_B"},
      {"SUB     .  ", "SUB._"}, {"..         ", ".."},  {".          ", "."},
  };
  for (const Name& n : names) {
    Case c{n.shown,
           [&](Bytes& b) { memcpy(&b[Floppy::slot(b, Floppy::kRoot, "DATA    OLD")], n.bytes, 11); },
           End::Catalogue,
           [&](Listing& t) {
             for (Row& r : t["/"])
               if (r.name == "DATA.OLD") r.name = n.shown;
             auto old = t.extract("/DATA.OLD");
             if (n.shown[0] != '.') t["/" + std::string(n.shown)] = old.mapped();
           }};
    check(*good, *tree, c);
  }
}

// A directory that leads back to one on its own path is never entered, so
// the walk cannot go round for ever.
TEST_F(Malformed, CycleIsNotEntered) {
  Bytes b = *good;
  put16(b, Floppy::deep_slot(b) + 26, uint16_t(Floppy::sub(b)));
  auto drive = dos::open_fat_memory(b.data(), b.size());
  ASSERT_TRUE(drive);
  std::vector<dos::DirEntry> es;
  EXPECT_TRUE(drive->list({"SUB"}, es));
  EXPECT_FALSE(drive->list({"SUB", "DEEP"}, es));
  EXPECT_TRUE(drive->list({"SUB", "DEEP", ".."}, es));  // folded to SUB
}

// A cross-linked directory is refused at its second path only: the first
// can be listed again, and the same directory under two names in two
// directories cannot both be entered.
TEST_F(Malformed, CrossLinkedDirectory) {
  Bytes b = *good;
  put16(b, Floppy::slot(b, Floppy::kRoot, "DATA    OLD") + 26, uint16_t(Floppy::sub(b)));
  auto drive = dos::open_fat_memory(b.data(), b.size());
  ASSERT_TRUE(drive);
  std::vector<dos::DirEntry> es;
  EXPECT_TRUE(drive->list({"sub"}, es));
  EXPECT_FALSE(drive->list({"DATA.OLD"}, es));
  EXPECT_TRUE(es.empty());
  EXPECT_TRUE(drive->list({"SUB", "DEEP", ".."}, es));
  EXPECT_EQ(es.size(), 23u);
  // Whichever path comes first keeps the directory.
  drive->refresh();
  EXPECT_TRUE(drive->list({"DATA.OLD"}, es));
  EXPECT_FALSE(drive->list({"SUB"}, es));
  EXPECT_TRUE(drive->list({"DATA.OLD", "DEEP"}, es));
}

// The disk changed under the drive is judged afresh after a refresh: a
// directory renamed on the new disk is entered by its new name.
TEST_F(Malformed, RefreshForgetsPaths) {
  Bytes b = *good;
  auto drive = dos::open_fat_memory(b.data(), b.size());
  ASSERT_TRUE(drive);
  std::vector<dos::DirEntry> es;
  ASSERT_TRUE(drive->list({"SUB", "DEEP"}, es));
  memcpy(&b[Floppy::sub_slot(b)], "NEW        ", 11);
  drive->refresh();
  EXPECT_TRUE(drive->list({"NEW", "DEEP"}, es));
  EXPECT_EQ(es.size(), 3u);
  EXPECT_FALSE(drive->list({"SUB"}, es));
}

// Damage only a FAT32 volume can have: its root is a cluster chain.
TEST(MalformedFat32, RootChain) {
  Tree t;
  std::string img = t / "f32.img";
  run("mkfs.fat -C -F 32 -s 1 " + q(img) + " 70000 >/dev/null");
  run("mmd -i " + q(img) + " ::/A");
  Bytes good = load(img);
  uint32_t reserved = get16(good, 14), root = good[44] | good[45] << 8;
  size_t fat = reserved * 512;
  const Case cases[] = {
      {"root cluster 0", [](Bytes& b) { put32(b, 44, 0); }, End::NoDisk},
      {"root cluster past the end", [](Bytes& b) { put32(b, 44, 0x00FFFFFF); }, End::NoDisk},
      {"root entries on FAT32", [](Bytes& b) { put16(b, 17, 512); }, End::NoDisk},
      {"root chain looping",
       [=](Bytes& b) {
         // Deleted slots after A carry the search on into the looping chain.
         size_t data = (reserved + 2 * size_t(get16(b, 36) | get16(b, 38) << 16)) * 512;
         size_t a = data + (root - 2) * 512;
         for (; memcmp(&b[a], "A          ", 11) != 0; a += 32) ASSERT_LT(a, b.size());
         for (a += 32; a < data + (root - 1) * 512; a += 32) b[a] = 0xE5;
         put32(b, fat + 4 * root, root);
       },
       End::Fails},
      {"subdirectory leading back to the root",
       [=](Bytes& b) {
         size_t data = (reserved + 2 * size_t(get16(b, 36) | get16(b, 38) << 16)) * 512;
         size_t a = data + (root - 2) * 512;
         for (; memcmp(&b[a], "A          ", 11) != 0; a += 32) ASSERT_LT(a, b.size());
         put16(b, a + 26, uint16_t(root)), put16(b, a + 20, uint16_t(root >> 16));
       },
       End::Fails},
  };
  Listing unused;
  for (const Case& c : cases) check(good, unused, c);
}

}  // namespace
