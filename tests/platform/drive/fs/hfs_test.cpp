// HFS volumes made by hfsutils, against what hls lists of them: every
// file and folder, each folder's in the catalog's own order, names in Mac
// Roman, both forks' sizes, dates, attributes, the label and the free space
// as hvol gives them; a catalog of thousands of records spread over more extents
// than the master directory block holds; damaged catalogs; and a disk, raw
// and in a DiskCopy image, through the real program.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/drive/drive.h"
#include "platform/drive/fs/hfs.h"
#include "support/diskcopy.h"
#include "support/fat_images.h"
#include "support/run.h"

namespace {

using namespace fjtest;

// hfsutils keeps the volume it works on in $HOME/.hcwd: each tree is its
// own HOME. Mac dates are the local time hfsutils finds, here UTC.
std::string hfs(const Tree& t, const std::string& cmd) {
  Result r = shell(cmd + " 2>&1", {{"HOME", t.root()}, {"TZ", "UTC"}, {"LC_ALL", "C"}});
  EXPECT_EQ(r.status, 0) << cmd << "\n" << r.out;
  return r.out;
}

uint32_t mac_date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  struct tm tm {};
  tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
  return uint32_t(int64_t(timegm(&tm)) + 2082844800);
}

// A MacBinary II file, the way hcopy -m takes in both forks, the type and
// the dates of a Mac file.
std::string macbinary(const std::string& name, const char* type, const std::string& data, const std::string& resource,
                      uint32_t modified) {
  std::string h(128, '\0');
  h[1] = char(name.size());
  h.replace(2, name.size(), name);
  h.replace(65, 4, type);
  h.replace(69, 4, "TEST");
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) h[at + size_t(k)] = char(v >> (24 - 8 * k));
  };
  put32(83, uint32_t(data.size()));
  put32(87, uint32_t(resource.size()));
  put32(91, modified);
  put32(95, modified);
  h[122] = h[123] = char(129);
  uint16_t crc = 0;
  for (size_t i = 0; i < 124; i++) {
    crc ^= uint16_t(uint8_t(h[i]) << 8);
    for (int k = 0; k < 8; k++) crc = uint16_t(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
  }
  h[124] = char(crc >> 8), h[125] = char(crc);
  auto pad = [](std::string s) { return s + std::string((128 - s.size() % 128) % 128, '\0'); };
  return h + pad(data) + pad(resource);
}

// The sample disk: files and folders three deep, names with Mac Roman
// letters and a slash, files with both forks, dates from 1904 to now,
// invisible files and folders, a locked file, an empty folder and a
// deleted file.
std::string sample_disk(const Tree& t, int kib, const std::string& name = "sample.img") {
  std::string img = t / name;
  std::string h = t / "host";
  t.dir("host");
  write_file(h + "/readme", std::string(452, 'r'));
  write_file(h + "/res.bin", macbinary("Res File", "APPL", "hello", std::string(1000, 'R'), mac_date(1991, 4, 9, 12, 34, 56)));
  write_file(h + "/zero.bin", macbinary("Zero", "TEXT", "", "", 0));
  write_file(h + "/old.bin", macbinary("Old", "TEXT", "x", "", mac_date(1979, 12, 31, 23, 59, 59)));
  write_file(h + "/first.bin", macbinary("First Day", "PICT", "p", "", mac_date(1980, 1, 1)));
  std::string make = "dd if=/dev/zero of=" + q(img) + " bs=1k count=" + std::to_string(kib) +
                     " 2>/dev/null && hformat -l 'Sample Disk' " + q(img) +
                     " && hmkdir :Folder :Folder:Inner :Folder:Inner:Deepest ':Empty Folder' ':Caf\x8e' ':Hidden Folder'" +
                     " && hcopy -m " + q(h + "/res.bin") + " " + q(h + "/zero.bin") + " " + q(h + "/old.bin") + " " +
                     q(h + "/first.bin") + " :";
  for (const char* to : {":Read Me", ":notes.txt", ":Slash/Name", ":Gone", ":Locked", ":Invisible", ":Folder:Hidden",
                         ":Folder:\x8e t\xa5 x", ":Folder:Inner:Deep File", ":Folder:Inner:Deepest:Last",
                         ":Caf\x8e:inside"})
    make += " && hcopy -r " + q(h + "/readme") + " " + q(to);
  hfs(t, make + " && hattrib -t TEXT ':Read Me' :notes.txt ':Slash/Name' && hattrib +l :Locked" +
             " && hattrib +i :Invisible ':Folder:Hidden' ':Hidden Folder' && hdel :Gone && humount");
  return img;
}

struct Item {
  std::string name;  // UTF-8
  bool dir;
  uint32_t size;
  bool operator==(const Item&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Item& i) { return o << i.name << (i.dir ? "/" : " ") << i.size; }
using Folders = std::map<std::string, std::vector<Item>>;  // by the folders' names from the root, ":" between

// Mac Roman text as iconv reads it.
std::string from_roman(const std::string& text) {
  Command c;
  c.argv = {"iconv", "-f", "MACINTOSH", "-t", "UTF-8"};
  c.input = text;
  return fjtest::run(c).out;
}

// Every folder as hls -l lists it, by the folders' names from the root:
// each entry's name, and a file's data and resource forks' sizes.
Folders hls_tree(const Tree& t, const std::string& img) {
  Folders out;
  hfs(t, "hmount " + q(img) + " >/dev/null");
  std::vector<std::pair<std::string, std::string>> todo{{":", ":"}};  // the path in UTF-8, and as hls takes it
  while (!todo.empty()) {
    auto [path, mac] = todo.back();
    todo.pop_back();
    auto& items = out[path];
    for (const std::string& l : lines(hfs(t, "hls -a -l -N " + q(mac)))) {
      // "f  TEXT/UNIX         0       452 Feb  3  2001 name": the name
      // past the first 46 bytes, whatever it holds.
      Item i{from_roman(l.substr(46)), l[0] == 'd', 0};
      if (i.dir) {
        todo.push_back({(path == ":" ? ":" : path + ":") + i.name, mac + l.substr(46) + ":"});
      } else {
        std::istringstream f(l.substr(2, 43));
        uint32_t resource, data;
        std::string type;
        f >> type >> resource >> data;
        i.size = resource + data;
      }
      items.push_back(i);
    }
  }
  hfs(t, "humount");
  return out;
}

// The tree with each folder's entries in byte order of their names.
Folders by_name(Folders f) {
  for (auto& [path, items] : f)
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
  return f;
}

// The Mac's order of names, as far as the sample's go: case, and the
// accent of "é", aside.
std::string mac_order(std::string name) {
  for (size_t at; (at = name.find("\u00e9")) != std::string::npos;) name.replace(at, 2, "e");
  return upper(name);
}

// The volume's tree, named as hls_tree names it.
bool our_tree(dos::Volume& v, const dos::DirPath& at, const std::string& path, Folders& out) {
  std::vector<dos::DirEntry> es;
  if (at.size() > 8 || !v.list(at, es)) return false;
  auto& items = out[path];
  for (const auto& e : es) {
    items.push_back({e.long_name, (e.attrib & dos::FA_DIREC) != 0, e.fsize});
    if (!(e.attrib & dos::FA_DIREC)) continue;
    dos::DirPath sub = at;
    sub.push_back(e.name);
    if (!our_tree(v, sub, (path == ":" ? ":" : path + ":") + e.long_name, out)) return false;
  }
  return true;
}

// The figure hvol gives: "Volume has 801792 bytes free".
long long hvol_free(const Tree& t, const std::string& img) {
  std::string out = hfs(t, "hmount " + q(img) + " >/dev/null && hvol && humount");
  size_t at = out.find("Volume has ");
  EXPECT_NE(at, std::string::npos) << out;
  return at == std::string::npos ? -1 : std::stoll(out.substr(at + 11));
}

class HfsSize : public ::testing::TestWithParam<int> {};

// Through the drive table, as a drive opens it: every folder and file hls
// lists, with its sizes, each folder's in the catalog's order (which hls
// does not keep for a name with an accent); the label and the free space
// as hvol gives them.
TEST_P(HfsSize, AsHlsListsIt) {
  Tree t;
  std::string img = sample_disk(t, GetParam());
  auto v = dos::open_drive(img.c_str());
  ASSERT_TRUE(v);
  EXPECT_EQ(v->filesystem(), "HFS");
  Folders ours, theirs = hls_tree(t, img);
  ASSERT_TRUE(our_tree(*v, {}, ":", ours));
  EXPECT_EQ(by_name(ours), by_name(theirs));
  for (const auto& [path, items] : ours)
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](const Item& a, const Item& b) {
      return mac_order(a.name) < mac_order(b.name);
    })) << path;
  EXPECT_EQ(ours.count(":Folder:Inner:Deepest"), 1u);
  EXPECT_EQ(v->label(), "Sample Disk");
  dos::dfree df;
  ASSERT_TRUE(v->free_space(df));
  EXPECT_EQ(df.df_avail * df.df_bsec * df.df_sclus, hvol_free(t, img));
  EXPECT_EQ(df.df_total, GetParam() == 800 ? 1594 : 2874);  // hformat's blocks of 512 bytes
}

INSTANTIATE_TEST_SUITE_P(Floppies, HfsSize, ::testing::Values(800, 1440));

// What hls does not show as the catalogue does: the 8.3 names (the type's
// extension where a name has none), the dates (none before 1980), the
// locked and invisible flags as read-only and hidden.
TEST(Hfs, NamesDatesAttributes) {
  Tree t;
  std::string img = sample_disk(t, 800);
  auto v = dos::open_drive(img.c_str());
  ASSERT_TRUE(v);
  time_t now = time(nullptr);
  int this_year = gmtime(&now)->tm_year + 1900;
  std::map<std::string, dos::DirEntry> all;
  for (const dos::DirPath& dir : {dos::DirPath{}, dos::DirPath{"FOLDER"}}) {
    std::vector<dos::DirEntry> es;
    ASSERT_TRUE(v->list(dir, es));
    for (const auto& e : es) all[(dir.empty() ? "" : dir[0] + "\\") + e.name] = e;
  }
  struct Case {
    const char* name;
    const char* long_name;
    const char* date;  // "" for none
    uint8_t attrib;
  } cases[] = {
      {"README~1.TXT", "Read Me", "*", 0},
      {"NOTES.TXT", "notes.txt", "*", 0},
      {"SLASH_~1.TXT", "Slash/Name", "*", 0},
      {"RESFIL~1", "Res File", "1991-04-09 12:34:56", 0},
      {"ZERO.TXT", "Zero", "", 0},
      {"OLD.TXT", "Old", "", 0},
      {"FIRSTD~1.PCT", "First Day", "1980-01-01 00:00:00", 0},
      {"LOCKED", "Locked", "*", dos::FA_RDONLY},
      {"INVISI~1", "Invisible", "*", dos::FA_HIDDEN},
      {"CAF\x90", "Caf\u00e9", "*", dos::FA_DIREC},
      {"HIDDEN~1", "Hidden Folder", "*", dos::FA_DIREC | dos::FA_HIDDEN},
      {"FOLDER\\HIDDEN", "Hidden", "*", dos::FA_HIDDEN},
      {"FOLDER\\\x90T_X~1", "\u00e9 t\u2022 x", "*", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(all.count(c.name), 1u);
    const dos::DirEntry& e = all[c.name];
    EXPECT_EQ(e.long_name, c.long_name);
    EXPECT_EQ(e.attrib, c.attrib);
    EXPECT_EQ(e.dated, *c.date != 0);
    if (*c.date == '*') {
      EXPECT_EQ(1980 + (e.fdate >> 9), this_year);  // made now
    } else if (*c.date) {
      char d[32];
      snprintf(d, sizeof d, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (e.fdate >> 9), e.fdate >> 5 & 15,
               e.fdate & 31, e.ftime >> 11, e.ftime >> 5 & 63, (e.ftime & 31) * 2);
      EXPECT_STREQ(d, c.date);
    }
  }
  EXPECT_EQ(all.count("GONE"), 0u);
  EXPECT_EQ(all["RESFIL~1"].fsize, 1005u);
  std::vector<dos::DirEntry> es;
  EXPECT_FALSE(v->list({"NOWHERE"}, es));
  EXPECT_FALSE(v->list({"LOCKED"}, es));
  EXPECT_TRUE(v->list({"EMPTYF~1"}, es));
  EXPECT_TRUE(es.empty());
}

// Where a small catalog's nodes lie: all in its first extent.
struct Catalog {
  size_t header;  // byte offset of node 0
  size_t node(uint32_t n) const { return header + n * 512; }
};
uint32_t be32_at(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]);
}
Catalog catalog_of(const std::vector<uint8_t>& b) {
  size_t mdb = 1024;
  uint32_t block = be32_at(b, mdb + 0x14), first = uint32_t(b[mdb + 0x1C] << 8 | b[mdb + 0x1D]);
  uint32_t start = uint32_t(b[mdb + 0x96] << 8 | b[mdb + 0x97]);
  return {first * 512 + size_t(start) * block};
}

// Thousands of files in one folder, their catalog grown past the three
// extents the master directory block holds: the rest are found in the
// extents file, and every file is listed, in hls's order.
TEST(Hfs, LargeCatalogInManyExtents) {
  Tree t;
  std::string img = t / "many.img";
  hfs(t, "dd if=/dev/zero of=" + q(img) + " bs=1k count=1440 2>/dev/null && hformat -l Many " + q(img));
  write_file(t / "data.bin", std::string(3000, 'd'));
  // Each batch of empty files grows the catalog; each file with data
  // between them takes the blocks the catalog would have grown into.
  for (int k = 0; k < 30; k++) {
    std::string names;
    t.dir("batch" + std::to_string(k));
    for (int i = 0; i < 60; i++) {
      std::string n = t / ("batch" + std::to_string(k) + "/k" + std::to_string(k) + "_" + std::to_string(i));
      write_file(n, "");
      names += " " + q(n);
    }
    hfs(t, "hcopy -r" + names + " : && hcopy -r " + q(t / "data.bin") + " :d" + std::to_string(k));
  }
  hfs(t, "humount");
  auto b = load(img);
  uint32_t size = be32_at(b, 1024 + 0x92), block = be32_at(b, 1024 + 0x14), in_mdb = 0;
  for (int k = 0; k < 3; k++) in_mdb += uint32_t(b[1024 + 0x98 + 4 * k] << 8 | b[1024 + 0x99 + 4 * k]);
  ASSERT_LT(in_mdb * block, size) << "the catalog fits its first three extents";

  auto v = dos::open_drive(img.c_str());
  ASSERT_TRUE(v);
  std::vector<dos::DirEntry> es;
  ASSERT_TRUE(v->list({}, es));
  std::vector<std::string> ours, theirs = lines(hfs(t, "hmount " + q(img) + " >/dev/null && hls -f -1 :"));
  for (const auto& e : es) ours.push_back(e.long_name);
  EXPECT_EQ(ours.size(), 30u * 61);
  EXPECT_EQ(ours, theirs);
}

// A hundred and twenty folders whose 8.3 names all share a basis, each
// with a file of its own: every short name leads to its own folder.
TEST(Hfs, ManyFoldersEachEnteredByItsName) {
  Tree t;
  std::string img = t / "folders.img", make = "hmkdir";
  for (int i = 0; i < 120; i++) make += " ':Folder number " + std::to_string(i) + "'";
  for (int i = 0; i < 120; i++)
    make += " && hcopy -r /dev/null ':Folder number " + std::to_string(i) + ":in " + std::to_string(i) + "'";
  hfs(t, "dd if=/dev/zero of=" + q(img) + " bs=1k count=1440 2>/dev/null && hformat -l Folders " + q(img) + " && " +
             make + " && humount");
  auto v = dos::open_drive(img.c_str());
  ASSERT_TRUE(v);
  std::vector<dos::DirEntry> root, inside;
  ASSERT_TRUE(v->list({}, root));
  ASSERT_EQ(root.size(), 120u);
  std::set<std::string> shorts;
  for (const auto& e : root) {
    shorts.insert(e.name);
    ASSERT_TRUE(v->list({e.name}, inside)) << e.name;
    ASSERT_EQ(inside.size(), 1u) << e.name;
    EXPECT_EQ("Folder number " + inside[0].long_name.substr(3), e.long_name);
  }
  EXPECT_EQ(shorts.size(), 120u);
}

// Damage to the catalog: a link that loops or leaves the tree ends the
// walk of the leaves where it is, a leaf whose records cannot be told
// apart is passed over; a catalog that cannot be read, or whose header is
// no header, cannot be listed; another signature is no volume.
TEST(Hfs, DamagedCatalogs) {
  Tree t;
  std::string img = t / "damaged.img";
  std::string names;
  t.dir("files");
  for (int i = 0; i < 40; i++) {
    std::string n = t / ("files/file number " + std::to_string(100 + i));
    write_file(n, "x");
    names += " " + q(n);
  }
  hfs(t, "dd if=/dev/zero of=" + q(img) + " bs=1k count=800 2>/dev/null && hformat -l Damaged " + q(img) +
             " && hmkdir :Folder :Folder:Inner && hcopy -r" + names + " : && humount");
  const auto good = load(img);
  const Catalog cat = catalog_of(good);
  const uint32_t first = be32_at(good, cat.node(0) + 14 + 10);
  const uint32_t second = be32_at(good, cat.node(first));
  ASSERT_NE(second, 0u);
  ASSERT_NE(be32_at(good, cat.node(second)), 0u) << "fewer than three leaves";

  auto root = [](const std::vector<uint8_t>& disk, std::vector<std::string>& names) {
    dos::image::Raw raw;
    raw.bytes = disk;
    dos::Medium m;
    m.bytes = std::make_unique<dos::DecodedSource>(std::move(raw));
    auto v = dos::probe_hfs(m);
    std::vector<dos::DirEntry> es;
    if (!v || !v->list({}, es)) return false;
    for (const auto& e : es) names.push_back(e.long_name);
    return true;
  };
  std::vector<std::string> all, two_leaves;
  ASSERT_TRUE(root(good, all));
  ASSERT_EQ(all.size(), 41u);
  auto cut = good;
  std::fill_n(cut.begin() + long(cat.node(second)), 4, 0);
  ASSERT_TRUE(root(cut, two_leaves));
  ASSERT_LT(two_leaves.size(), all.size());

  using Disk = std::vector<uint8_t>;
  struct Case {
    const char* what;
    std::function<void(Disk&)> change;
    bool listed;
    const std::vector<std::string>* names;  // null: none; &all: a part of all, to its end
  } cases[] = {
      {"a link back to the first leaf", [&](Disk& b) {
         b[cat.node(second)] = 0, b[cat.node(second) + 1] = 0, b[cat.node(second) + 2] = uint8_t(first >> 8),
         b[cat.node(second) + 3] = uint8_t(first);
       }, true, &two_leaves},
      {"a link to itself", [&](Disk& b) {
         b[cat.node(second) + 2] = uint8_t(second >> 8), b[cat.node(second) + 3] = uint8_t(second);
       }, true, &two_leaves},
      {"a link out of the tree", [&](Disk& b) { std::fill_n(b.begin() + long(cat.node(second)), 4, 0x7F); }, true,
       &two_leaves},
      {"a leaf with more records than it holds", [&](Disk& b) { b[cat.node(second) + 10] = 1; }, true, &all},
      {"the catalog's extent past the disk", [](Disk& b) { b[1024 + 0x96] = 0xFF; }, false, nullptr},
      {"the header node no header", [&](Disk& b) { b[cat.node(0) + 8] = 0xFF; }, false, nullptr},
      {"the catalog's nodes not 512 bytes", [&](Disk& b) { b[cat.node(0) + 14 + 18] = 4; }, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Disk disk = good;
    c.change(disk);
    std::vector<std::string> names;
    ASSERT_EQ(root(disk, names), c.listed);
    if (c.names == &all) {
      // The leaf is passed over, and those after it are read.
      EXPECT_LT(names.size(), all.size());
      ASSERT_FALSE(names.empty());
      EXPECT_EQ(names.back(), all.back());
    } else if (c.names) {
      EXPECT_EQ(names, *c.names);
    }
  }

  // Another signature: no HFS volume, and no volume of any other kind.
  Disk other = good;
  other[1025] = 'E';
  save(img, other);
  EXPECT_FALSE(dos::open_drive(img.c_str()));
}

// Inner given Folder's own number: Folder is entered from the root, and
// Inner, listed in it, cannot be entered, where it would lead into Folder
// again without end.
TEST(Hfs, FolderNumberGivenTwice) {
  Tree t;
  std::string img = t / "twice.img";
  hfs(t, "dd if=/dev/zero of=" + q(img) + " bs=1k count=800 2>/dev/null && hformat -l Twice " + q(img) +
             " && hmkdir :Folder :Folder:Inner && hcopy -r /dev/null :Folder:Inner:file");
  uint32_t folder = uint32_t(std::stoul(hfs(t, "hls -i -d :Folder")));
  uint32_t inner = uint32_t(std::stoul(hfs(t, "hls -i -d :Folder:Inner && humount")));
  auto b = load(img);
  // Inner's folder record: a key of its parent, Folder, and its name, then
  // the record, of kind 1, padded to an even byte, with the folder's number
  // at 6. A node the tree no longer uses may hold an old copy: each is
  // changed.
  std::string s(b.begin(), b.end());
  int changed = 0;
  for (size_t p = s.find("\x05Inner"); p != std::string::npos; p = s.find("\x05Inner", p + 1)) {
    size_t key = p - 6, data = key + ((b[key] + 2u) & ~1u);
    if (p < 6 || be32_at(b, p - 4) != folder || b[data] != 1 || be32_at(b, data + 6) != inner) continue;
    for (int k = 0; k < 4; k++) b[data + 6 + size_t(k)] = uint8_t(folder >> (24 - 8 * k));
    changed++;
  }
  ASSERT_GT(changed, 0);
  save(img, b);

  auto v = dos::open_drive(img.c_str());
  ASSERT_TRUE(v);
  std::vector<dos::DirEntry> es;
  ASSERT_TRUE(v->list({"FOLDER"}, es));
  ASSERT_EQ(es.size(), 1u);
  EXPECT_STREQ(es[0].name, "INNER");
  EXPECT_FALSE(v->list({"FOLDER", "INNER"}, es));
}

// The real program on an 800K disk, raw and in a DiskCopy image: the same
// list, every entry in the walk's order, the invisible file in the root
// among them, hidden; and a sleeve with their rows, which leave it out.
TEST(Hfs, ThroughTheProgram) {
  Tree t;
  std::string img = sample_disk(t, 800), dc = t / "sample.image";
  save(dc, diskcopy(load(img), 1));
  Command c;
  c.unset_prefixes = {"FLOPPYJACKET_"};
  c.env = {{"TZ", "UTC"}};
  std::string lists[2];
  for (int k = 0; k < 2; k++) {
    std::string disk = k ? dc : img;
    c.argv = {FJ_BINARY, "--list=csv", disk};
    Result r = fjtest::run(c);
    ASSERT_EQ(r.status, 0) << r.err;
    for (std::string l : lines(r.out)) lists[k] += (l.rfind(disk, 0) == 0 ? l.substr(disk.size()) : l) + "\n";
  }
  EXPECT_EQ(lists[1], lists[0]);
  const char* rows[] = {
      "disk,title,path,type,size,date,time,long_name,attributes\r",
      ",SAMPLE DISK,\\,dir,,,,,D\r",
      ",SAMPLE DISK,\\README~1.TXT,file,452,",
      ",SAMPLE DISK,\\RESFIL~1,file,1005,1991-04-09,12:34:56,Res File,",
      ",SAMPLE DISK,\\ZERO.TXT,file,0,,,Zero,",
      ",SAMPLE DISK,\\FOLDER\\HIDDEN,file,452,",
      ",SAMPLE DISK,\\FOLDER\\INNER\\DEEPEST\\LAST,file,452,",
      ",SAMPLE DISK,\\CAF\u00c9\\INSIDE,file,452,",
      ",SAMPLE DISK,\\HIDDEN~1,dir,,",
  };
  for (const char* row : rows) EXPECT_NE(("\n" + lists[0]).find(std::string("\n") + row), std::string::npos) << row;
  EXPECT_EQ(lists[0].find("\\GONE"), std::string::npos);
  size_t invisible = lists[0].find("\\INVISI~1,file,");
  ASSERT_NE(invisible, std::string::npos) << lists[0];
  EXPECT_EQ(lists[0].substr(lists[0].find(",Invisible,", invisible), 14), ",Invisible,H\r\n") << lists[0];

  c.argv = {FJ_BINARY, "-o", "-", "-t", "Mac Sleeve", dc};
  Result r = fjtest::run(c);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("MAC SLEEVE"), std::string::npos);
  EXPECT_NE(r.out.find("    RESFIL~1 04-09-91    1005"), std::string::npos);
  EXPECT_NE(r.out.find("    ZERO.TXT                0"), std::string::npos);
  EXPECT_NE(r.out.find("[DEEPEST]"), std::string::npos);
}

}  // namespace
