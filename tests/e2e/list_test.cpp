// The shelf list through the real program: --list=csv and --list=json of
// images against mtools' own listing of them (every entry, hidden and
// system files and the label with their attributes), of host directories
// with long and non-ASCII names, of a disk with more entries than a sleeve
// holds, and of bad disks among good ones. The JSON is read by jq.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/archival.h"
#include "support/fat_images.h"
#include "support/run.h"

namespace {

using fjtest::q;
using fjtest::Result;
using fjtest::Tree;
using Rows = std::vector<std::vector<std::string>>;

const char kHeader[] = "disk,title,path,type,size,date,time,long_name,attributes";

Result list(const std::vector<std::string>& args) {
  fjtest::Command c;
  c.argv = {FJ_BINARY};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  c.env = {{"TZ", "UTC"}};
  c.unset_prefixes = {"FLOPPYJACKET_"};
  return fjtest::run(c);
}

// RFC 4180: every record ends in CR LF; a quoted field may hold commas and
// doubled quotes. Anything else fails the test.
Rows parse_csv(const std::string& s) {
  Rows rows;
  std::vector<std::string> row;
  std::string f;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '"') {
      for (++i;; ++i) {
        if (i >= s.size()) {
          ADD_FAILURE() << "a quote left open";
          return rows;
        }
        if (s[i] == '"' && s.compare(i, 2, "\"\"") != 0) break;
        if (s[i] == '"') ++i;
        f += s[i];
      }
      ++i;
    } else {
      while (i < s.size() && s[i] != ',' && s[i] != '\r' && s[i] != '\n' && s[i] != '"') f += s[i++];
    }
    if (i < s.size() && s[i] == ',') {
      row.push_back(std::move(f));
      f.clear();
      ++i;
    } else if (s.compare(i, 2, "\r\n") == 0) {
      row.push_back(std::move(f));
      f.clear();
      rows.push_back(std::move(row));
      row.clear();
      i += 2;
    } else {
      ADD_FAILURE() << "not CSV at byte " << i << ": " << s.substr(i, 40);
      return rows;
    }
  }
  EXPECT_TRUE(row.empty() && f.empty()) << "the last record has no CR LF";
  return rows;
}

// What jq makes of JSON lines with the filter, its fields split at 0x1F and
// its records at 0x1E.
Rows jq(const std::string& json, const std::string& filter) {
  Tree t;
  fjtest::write_file(t / "in.json", json);
  Result r = fjtest::shell("jq -j " + q(filter) + " " + q(t / "in.json"));
  EXPECT_EQ(r.status, 0) << r.err << json;
  Rows rows;
  std::string rest = r.out;
  for (size_t end; (end = rest.find('\x1e')) != std::string::npos; rest.erase(0, end + 1)) {
    std::vector<std::string> row;
    std::string rec = rest.substr(0, end);
    for (size_t k; (k = rec.find('\x1f')) != std::string::npos; rec.erase(0, k + 1)) row.push_back(rec.substr(0, k));
    row.push_back(rec);
    rows.push_back(row);
  }
  EXPECT_EQ(rest, "");
  return rows;
}

// The entries of JSON lines as the CSV columns, a null as an empty field.
Rows json_entries(const std::string& json) {
  return jq(json,
            ". as $d | .entries[] | [$d.disk, $d.title, .path, .type, (.size // \"\"), (.date // \"\"), "
            "(.time // \"\"), .long_name, .attributes] | map(tostring) | join(\"\\u001f\") + \"\\u001e\"");
}

// Each disk's own fields of JSON lines.
Rows json_disks(const std::string& json) {
  return jq(json, "[.disk, .title, .label, .filesystem, .free, .count, (.entries | length)] | map(tostring) | "
                  "join(\"\\u001f\") + \"\\u001e\"");
}

// The CSV rows and the JSON entries of the disks: one list, the JSON's
// control characters shown as CSV shows them.
Rows both_lists(const std::vector<std::string>& disks) {
  std::vector<std::string> args = {"--list=csv"};
  args.insert(args.end(), disks.begin(), disks.end());
  Result csv = list(args);
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.err, "");
  EXPECT_EQ(csv.out.rfind(std::string(kHeader) + "\r\n", 0), 0u) << csv.out.substr(0, 200);
  Rows rows = parse_csv(csv.out);
  if (rows.empty()) return rows;
  rows.erase(rows.begin());
  args[0] = "--list=json";
  Result json = list(args);
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(fjtest::count(json.out, "\n"), disks.size());
  Rows objects = json_entries(json.out);
  for (auto& row : objects)
    for (std::string& f : row)
      for (char& c : f)
        if (static_cast<unsigned char>(c) < 0x20) c = '_';
  EXPECT_EQ(rows, objects);
  return rows;
}

// The attributes `mattrib -/` shows for every path of an image ("/SUB/X.C",
// upper-cased: it shows a name whose case the entry keeps in lower case),
// as the letters R, H, S and A that it shows.
std::map<std::string, std::set<char>> mattrib_tree(const std::string& img) {
  std::map<std::string, std::set<char>> out;
  std::istringstream in(fjtest::run("mattrib -/ -i " + q(img) + " ::"));
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find("::/");
    if (at == std::string::npos) continue;
    std::set<char>& letters = out[fjtest::upper(line.substr(at + 2))];
    for (char c : line.substr(0, at))
      if (c != ' ') letters.insert(c);
  }
  return out;
}

// An image's rows against `mdir -/ -a` and `mattrib -/` of it: each entry
// mdir lists but the dot entries, in the walk's order, with the same size,
// date, time to the minute, long name and attributes; the label, as mdir
// shows it, first in the root.
void expect_as_mdir(const Rows& rows, const std::string& img, const std::string& label) {
  fjtest::Listing m = fjtest::mdir_tree(img);
  auto attributes = mattrib_tree(img);
  std::map<std::string, std::string> mdir_dir = {{"", "/"}};  // by our DOS path
  size_t listed = 0;
  ASSERT_GT(rows.size(), 1u);
  EXPECT_EQ(rows[0][2], "\\");
  EXPECT_EQ(rows[0][8], "D");
  EXPECT_EQ(rows[1][2], "\\" + label);
  EXPECT_EQ(rows[1][3], "label");
  EXPECT_EQ(rows[1][4], "");
  EXPECT_NE(rows[1][8].find('V'), std::string::npos);
  for (size_t i = 2; i < rows.size(); ++i) {
    const auto& row = rows[i];
    ASSERT_EQ(row.size(), 9u);
    SCOPED_TRACE(row[2]);
    size_t cut = row[2].rfind('\\');
    std::string parent = row[2].substr(0, cut), name = row[2].substr(cut + 1);
    ASSERT_EQ(mdir_dir.count(parent), 1u) << "a directory's entries before its header";
    const std::string& dir = mdir_dir[parent];
    const fjtest::Row* r = nullptr;
    // (mtools writes a short name in its own code page: an entry with a
    // long name is known by that)
    for (const fjtest::Row& x : m[dir])
      if (x.name == name || (!row[7].empty() && x.long_name == row[7])) r = &x;
    ASSERT_NE(r, nullptr) << "not in mdir's " << dir;
    EXPECT_EQ(row[3], r->size == "<DIR>" ? "dir" : "file");
    EXPECT_EQ(row[4], r->size == "<DIR>" ? "" : r->size);
    EXPECT_EQ(row[5], r->date);
    EXPECT_EQ(row[6].substr(0, 5), std::string(5 - r->time.size(), '0') + r->time);
    EXPECT_EQ(row[7], r->long_name);
    std::string mpath = (dir == "/" ? "/" : dir + "/") + (r->long_name.empty() ? name : r->long_name);
    std::set<char> theirs = attributes[fjtest::upper(mpath)], ours(row[8].begin(), row[8].end());
    if (row[3] == "dir") theirs.insert('D');
    EXPECT_EQ(ours, theirs) << row[8];
    if (row[3] == "dir") mdir_dir[row[2]] = mpath;
    ++listed;
  }
  size_t theirs = 0;
  for (const auto& [dir, entries] : m)
    for (const fjtest::Row& x : entries) theirs += x.name != "." && x.name != "..";
  EXPECT_EQ(listed, theirs);
}

// A floppy with long names, non-ASCII ones, a comma, a directory with a
// long name, and files dated 1980 and 2107, one of them 4,294,967,295
// bytes long by its directory entry.
std::string vfat_image(const Tree& t, const std::string& name) {
  std::string img = t / name;
  fjtest::run("mformat -C -f 1440 -v SHELF -i " + q(img) + " ::");
  t.dir("src/Sub Dir/Deeper Still");
  const char* names[] = {"PLAIN.TXT", "readme.txt", "Long file name.text", "café crème.txt",
                         "Ünïcödé 日本語.doc", "a name, with a comma.txt"};
  std::string all;
  for (const char* n : names) all += " " + q(fjtest::host_file(t, std::string("src/") + n, 5, "2001-02-03 04:05:06"));
  fjtest::host_file(t, "src/Sub Dir/Inner name.dat", 7, "1999-12-31 23:59:58");
  fjtest::host_file(t, "src/Sub Dir/Deeper Still/X.C", 9, "2000-01-01 00:00:00");
  all += " " + q(fjtest::host_file(t, "src/FIRST.DAT", 1, "1980-01-01 00:00:00"));
  all += " " + q(fjtest::host_file(t, "src/FULL.BIN", 1, "2107-12-31 23:59:58"));
  fjtest::run("mcopy -m -s -i " + q(img) + all + " " + q(t / "src/Sub Dir") + " ::/");
  auto b = fjtest::load(img);
  std::string s(b.begin(), b.end());
  size_t at = s.find("FULL    BIN");
  EXPECT_NE(at, std::string::npos);
  for (int k = 0; k < 4; ++k) b[at + 28 + size_t(k)] = 0xFF;
  fjtest::save(img, b);
  return img;
}

TEST(List, ImagesAsMtoolsListsThem) {
  Tree t;
  std::string vfat = vfat_image(t, "vfat.img");
  std::string imd = t / "vfat.imd";
  fjtest::run(fjtest::make_command(fjtest::kMakers[0].command, vfat, imd));
  std::string sample = fjtest::sample_image(t, "mformat -C -f 1440 -i %s ::", "sample.img");
  struct Case {
    std::string disk, as_mdir;  // the disk, and the raw image mdir reads for it
    size_t left_out;  // by the sleeve: the label, the root's hidden and system files
    std::string title, label, filesystem;
  } cases[] = {
      {vfat, vfat, 1, "SHELF", "SHELF", "FAT12"},
      {imd, vfat, 1, "SHELF", "SHELF", "FAT12"},
      {sample, sample, 2, "SLEEVES", "SLEEVES", "FAT12"},
  };
  std::vector<std::string> disks;
  for (const Case& c : cases) disks.push_back(c.disk);
  Rows rows = both_lists(disks);
  Result json = list({"--list=json", vfat, imd, sample});
  Rows objects = json_disks(json.out);
  ASSERT_EQ(objects.size(), std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.disk);
    Rows mine;
    for (const auto& row : rows)
      if (row[0] == c.disk) mine.push_back(row);
    for (const auto& row : mine) EXPECT_EQ(row[1], c.title);
    expect_as_mdir(mine, c.as_mdir, c.label);
    // disk, title, label, filesystem, free, count (the sleeve's), entries
    EXPECT_EQ(objects[k], (std::vector<std::string>{c.disk, c.title, c.label, c.filesystem,
                                                    std::to_string(fjtest::mdir_free(c.as_mdir)),
                                                    std::to_string(mine.size() - 1 - c.left_out),
                                                    std::to_string(mine.size())}));
  }
  // What the rows leave out, and what they show.
  std::map<std::string, std::vector<std::string>> by_path;
  for (const auto& row : rows)
    if (row[0] == vfat) by_path[row[2]] = row;
  EXPECT_EQ(by_path["\\FULL.BIN"][4], "4294967295");
  EXPECT_EQ(by_path["\\FULL.BIN"][5] + " " + by_path["\\FULL.BIN"][6], "2107-12-31 23:59:58");
  EXPECT_EQ(by_path["\\FIRST.DAT"][5] + " " + by_path["\\FIRST.DAT"][6], "1980-01-01 00:00:00");
  EXPECT_EQ(by_path["\\SUBDIR~1\\DEEPER~1\\X.C"][7], "");
  EXPECT_EQ(by_path["\\SUBDIR~1\\DEEPER~1"][7], "Deeper Still");
  // The sleeve shows the full size, and years in two digits.
  Result sleeve = list({"-o", "-", vfat});
  EXPECT_NE(sleeve.out.find("    FULL.BIN 12-31-07 4294967295"), std::string::npos);
  EXPECT_NE(sleeve.out.find("   FIRST.DAT 01-01-80       1"), std::string::npos);
}

// A host directory: the DOS paths of the walk's order, the Linux names
// beside them, the modification times; control characters and a byte that
// is no UTF-8 as the formats show them.
TEST(List, HostDirectoryWithLongAndNonAsciiNames) {
  Tree t;
  std::string d = t / "My Shelf";
  t.file("My Shelf/readme.txt", 452, "1991-04-09 12:34:56");
  t.file("My Shelf/Long File Name.txt", 3000, "1995-06-30 23:58:00");
  t.file("My Shelf/café.txt", 3, "2001-06-14 21:30:10");
  t.file("My Shelf/say \"hi\", world.txt", 1, "2107-12-31 23:59:58");
  t.file("My Shelf/tab\there.txt", 2, "1980-01-01 00:00:00");
  t.file("My Shelf/bad\xff.txt", 4, "1980-01-01 00:00:00");
  t.file("My Shelf/Letters/to Bob.doc", off_t{5} << 30, "2000-01-01 00:00:00");
  t.dir("My Shelf/Letters/Empty One");
  t.file("My Shelf/Letters/Old Stuff/日本語.txt", 7, "1999-12-31 23:59:58");
  ASSERT_EQ(::chmod((t / "My Shelf/readme.txt").c_str(), 0444), 0);
  Rows rows = both_lists({d});
  auto row = [&](const std::string& path, const char* type, const std::string& size, const std::string& when,
                 const std::string& long_name, const char* attributes = nullptr) {
    std::string date = when.substr(0, when.find(' ')), time = when.empty() ? "" : when.substr(when.find(' ') + 1);
    std::string a = attributes ? attributes : std::string(type) == "dir" ? "D" : "A";
    return std::vector<std::string>{d, "MY SHELF", path, type, size, date, time, long_name, a};
  };
  Rows want = {
      row("\\", "dir", "", "", ""),
      row("\\BAD_~1.TXT", "file", "4", "1980-01-01 00:00:00", "bad\xEF\xBF\xBD.txt"),
      row("\\CAFÉ.TXT", "file", "3", "2001-06-14 21:30:10", "café.txt"),
      row("\\LONGFI~1.TXT", "file", "3000", "1995-06-30 23:58:00", "Long File Name.txt"),
      row("\\README.TXT", "file", "452", "1991-04-09 12:34:56", "readme.txt", "RA"),
      row("\\SAY_HI~1.TXT", "file", "1", "2107-12-31 23:59:58", "say \"hi\", world.txt"),
      row("\\TAB_HE~1.TXT", "file", "2", "1980-01-01 00:00:00", "tab_here.txt"),
      row("\\LETTERS", "dir", "", "", "Letters"),
      row("\\LETTERS\\TOBOB~1.DOC", "file", "4294967295", "2000-01-01 00:00:00", "to Bob.doc"),
      row("\\LETTERS\\EMPTYO~1", "dir", "", "", "Empty One"),
      row("\\LETTERS\\OLDSTU~1", "dir", "", "", "Old Stuff"),
      row("\\LETTERS\\OLDSTU~1\\___~1.TXT", "file", "7", "1999-12-31 23:59:58", "日本語.txt"),
  };
  for (auto& r : rows)
    if (r.size() == 9 && r[3] == "dir" && r[2] != "\\") {
      EXPECT_EQ(r[5].size(), 10u);  // a directory's own date and time
      EXPECT_EQ(r[6].size(), 8u);
      r[5] = r[6] = "";
    }
  EXPECT_EQ(rows, want);
  // The JSON keeps the control character, escaped.
  Result json = list({"--list=json", d});
  EXPECT_NE(json.out.find("\"long_name\":\"tab\\there.txt\""), std::string::npos) << json.out;
}

// More entries than the catalogue's 200 rows: every one is listed, and the
// count is the sleeve's.
TEST(List, EveryEntryPastTheSleevesRows) {
  Tree t;
  for (int i = 0; i < 290; ++i) t.file("disk/F" + std::to_string(1000 + i) + ".TXT", i);
  for (int i = 0; i < 8; ++i) t.file("disk/SUB/S" + std::to_string(i) + ".DAT", 1);
  Rows rows = both_lists({t / "disk"});
  ASSERT_EQ(rows.size(), 1u + 290 + 1 + 8);
  EXPECT_EQ(rows[290][2], "\\F1289.TXT");
  EXPECT_EQ(rows[290][4], "289");
  EXPECT_EQ(rows[291][2], "\\SUB");
  EXPECT_EQ(rows.back()[2], "\\SUB\\S7.DAT");
  Rows disk = json_disks(list({"--list=json", t / "disk"}).out);
  ASSERT_EQ(disk.size(), 1u);
  EXPECT_EQ(disk[0][3], "host");
  EXPECT_EQ(disk[0][5], "299");
  Result sleeve = list({"-o", "-", t / "disk"});
  EXPECT_NE(sleeve.out.find("Files on this disk:       299"), std::string::npos);
}

// A disk whose walk gives up after more than a megabyte of rows (the
// blocks a file takes as they fill), between good ones, into a file: what
// was written of it is taken back, and the file holds the good disks' list
// alone. Root reads everything: the program runs as nobody then.
TEST(List, ADiskGivenUpOnAfterAMegabyteOfRowsLeavesNothingInTheFile) {
  Tree t;
  t.file("good/A.TXT", 1);
  for (int i = 0; i < 6000; ++i) t.file("big/" + std::string(150, 'x') + std::to_string(i) + ".txt", 1);
  t.file("big/NOX/IN.TXT");
  t.file("last/B.TXT", 2);
  ASSERT_EQ(::chmod(t.path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod((t / "big/NOX").c_str(), 0644), 0);  // read, but no search
  auto as_nobody = [](const std::vector<std::string>& args) {
    fjtest::Command c;
    if (::geteuid() == 0) c.argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    c.argv.push_back(FJ_BINARY);
    c.argv.insert(c.argv.end(), args.begin(), args.end());
    c.env = {{"TZ", "UTC"}};
    c.unset_prefixes = {"FLOPPYJACKET_"};
    return fjtest::run(c);
  };
  Result r = as_nobody({"--list=csv", "-o", t / "shelf.csv", t / "good", t / "big", t / "last"});
  Result alone = as_nobody({"--list=csv", t / "good", t / "last"});
  ::chmod((t / "big/NOX").c_str(), 0755);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "floppyjacket: " + t / "big" + ": NOX is not a directory: Permission denied\n");
  EXPECT_EQ(alone.status, 0);
  EXPECT_EQ(t.read("shelf.csv"), alone.out);
}

// Bad disks among good ones: each named on standard error as for sleeves,
// nothing listed for it, the others listed; into a file that -o replaces.
TEST(List, BadDisksAreNamedAndTheOthersStillListed) {
  Tree t;
  t.file("good/A.TXT", 1);
  std::string junk = t / "junk.img";
  fjtest::save(junk, std::vector<uint8_t>(5000, 0x5A));
  std::string broken = fjtest::broken_image(t);
  std::string img = fjtest::sample_image(t);
  const std::string errors = "floppyjacket: " + junk + ": 5000 bytes read, but no file system known on it\n" +
                             "floppyjacket: " + t / "missing.img" +
                             ": No such file or directory\n" + "floppyjacket: " + broken +
                             ": SUB is not a directory\n";
  for (const char* format : {"--list=csv", "--list=json"}) {
    SCOPED_TRACE(format);
    fjtest::write_file(t / "shelf.out", "old contents\n");
    Result r = list({format, "-o", t / "shelf.out", t / "good", junk, t / "missing.img", broken, img});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, errors);
    EXPECT_EQ(r.out, "");
    Result alone = list({format, t / "good", img});
    EXPECT_EQ(t.read("shelf.out"), alone.out);
    EXPECT_EQ(alone.status, 0);
  }
  // An output that takes nothing is said to fail.
  Result full = list({"--list=csv", "-o", "/dev/full", t / "good"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "floppyjacket: cannot write to /dev/full: No space left on device\n");
  // Nothing to list still gives the CSV its header.
  Result r = list({"--list=csv", junk});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string(kHeader) + "\r\n");
}

}  // namespace

namespace {

// A name as the CSV writes it: quoted when it holds a quote or a comma,
// either alone, its quotes doubled; U+00A0, which is no control
// character, kept as it is; a C1 control shown as _.
TEST(List, NamesAsTheCsvWritesThem) {
  Tree t;
  struct Case {
    const char* name;
    const char* field;
  } cases[] = {
      {"say \"hi\".txt", "\"say \"\"hi\"\".txt\""},
      {"one, two.txt", "\"one, two.txt\""},
      {"no\xC2\xA0" "break.txt", "no\xC2\xA0" "break.txt"},
      {"next\xC2\x85line.txt", "next_line.txt"},
      {"plain name.txt", "plain name.txt"},
      // Past the first words of a long name: a quote, a control, U+00A0.
      {"a long name, of several words \"quoted\" then\x01 more.txt",
       "\"a long name, of several words \"\"quoted\"\" then_ more.txt\""},
      {"a long name with no\xC2\xA0" "break and a quote \" past it.txt",
       "\"a long name with no\xC2\xA0" "break and a quote \"\" past it.txt\""},
  };
  for (const Case& c : cases) t.file("shelf/" + std::string(c.name), 1);
  Result r = list({"--list=csv", t / "shelf"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The long name, the attributes after it.
  for (const Case& c : cases) EXPECT_NE(r.out.find("," + std::string(c.field) + ",A\r\n"), std::string::npos) << c.field << r.out;
}

// A block device is a disk, whatever it holds: the list's -o, a sleeve's
// and --raw naming one are refused with status 2 and the reason, and it
// stays as it was. The device is made here, of a number no driver has, so
// that nothing could reach a real one.
TEST(List, NoOutputOntoABlockDevice) {
  Tree t;
  std::string blk = t / "blk";
  if (::mknod(blk.c_str(), S_IFBLK | 0644, makedev(0, 0)) != 0)
    GTEST_SKIP() << "cannot make a block device here: " << std::strerror(errno);
  t.file("disk/A.TXT", 1);
  std::string img = fjtest::sample_image(t);
  struct stat before;
  ASSERT_EQ(::stat(blk.c_str(), &before), 0);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--list=csv", "-o", blk, t / "disk"}, {"--list=json", "--output=" + blk, img}, {"-o", blk, img},
           {"--raw=" + blk, img}}) {
    SCOPED_TRACE(args[0]);
    Result r = list(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "floppyjacket: " + blk + ": is a block device; not overwritten\n");
    struct stat after;
    ASSERT_EQ(::stat(blk.c_str(), &after), 0);
    EXPECT_TRUE(S_ISBLK(after.st_mode) && after.st_ino == before.st_ino && after.st_rdev == before.st_rdev);
  }
}

}  // namespace
