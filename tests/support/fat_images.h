// Disk images made by mtools and dosfstools for the FAT drive's tests, the
// way mdir and minfo see them, and a walk over a drive's whole tree.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/drive/drive.h"
#include "support/run.h"
#include "support/tree.h"

namespace fjtest {

// Runs a shell command with mtools' configuration kept out, in a UTF-8
// locale (so long names go in and come out as UTF-8); its output.
inline std::string run(const std::string& cmd, int* status = nullptr) {
  Result r = shell(cmd + " 2>&1", {{"MTOOLSRC", "/dev/null"}, {"MTOOLS_SKIP_CHECK", "1"}, {"LC_ALL", "C.UTF-8"}});
  if (status) *status = r.status;
  else EXPECT_EQ(r.status, 0) << cmd << "\n" << r.out;
  return r.out;
}

inline std::string q(const std::string& s) { return "'" + s + "'"; }

inline std::vector<uint8_t> load(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> b(size_t(f.tellg()));
  f.seekg(0);
  f.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()));
  return b;
}
inline void save(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A host file of the given size and modification time, to be copied in.
inline std::string host_file(const Tree& t, const std::string& name, size_t size,
                             const std::string& when) {
  std::string p = t / name;
  std::ofstream(p, std::ios::binary) << std::string(size, 'x');
  run("touch -d " + q(when) + " " + q(p));
  return p;
}

// The sample floppy: files with known dates in the root (one hidden and
// system, one with a long name), a volume label, SUB with hidden and system
// files and enough entries to need more than one cluster, SUB\DEEP, and an
// empty DATA.OLD.
inline void fill_sample(const Tree& t, const std::string& img) {
  std::string i = " -i " + q(img) + " ";
  run("mlabel" + i + "::SLEEVES");
  run("mcopy -m" + i + q(host_file(t, "README.TXT", 452, "1991-04-09 12:34:56")) + " ::/");
  run("mcopy -m" + i + q(host_file(t, "ZERO.DAT", 0, "2000-01-01 00:00:00")) + " ::/");
  run("mcopy -m" + i + q(host_file(t, "Long file name.text", 3000, "1995-06-30 23:58:00")) + " ::/");
  run("mcopy -m" + i + q(host_file(t, "HIDDEN.SYS", 100, "1992-02-29 08:00:00")) + " ::/");
  run("mattrib +h +s" + i + "::/HIDDEN.SYS");
  run("mmd" + i + "::/SUB ::/SUB/DEEP ::/DATA.OLD");
  run("mcopy -m" + i + q(host_file(t, "HID.TXT", 10, "1993-03-03 03:03:00")) + " ::/SUB/");
  run("mattrib +h" + i + "::/SUB/HID.TXT");
  run("mcopy -m" + i + q(host_file(t, "SYS.BIN", 20, "1994-04-04 04:04:00")) + " ::/SUB/");
  run("mattrib +s" + i + "::/SUB/SYS.BIN");
  std::string many;
  for (int k = 0; k < 18; k++) {
    std::string n = "F" + std::to_string(k) + ".TXT";
    many += " " + q(host_file(t, n, size_t(k) * 37, "2001-0" + std::to_string(k % 9 + 1) + "-1" + std::to_string(k % 10) + " 10:20:00"));
  }
  run("mcopy -m" + i + many + " ::/SUB/");
  run("mcopy -m" + i + q(host_file(t, "X.C", 7, "1999-12-31 23:59:58")) + " ::/SUB/DEEP/");
}

// A command with the image's quoted path put for its "%s".
inline std::string with_image(std::string cmd, const std::string& img) {
  return cmd.replace(cmd.find("%s"), 2, q(img));
}

// A fresh image in t made by the command (see with_image) and filled with
// the sample floppy; its path.
inline std::string sample_image(const Tree& t, const std::string& make = "mformat -C -f 1440 -i %s ::",
                                const std::string& name = "disk.img") {
  std::string img = t / name;
  run(with_image(make, img));
  fill_sample(t, img);
  return img;
}

// One row as mdir shows it: name and extension joined by a dot, "<DIR>" or
// the size, the date as YYYY-MM-DD, the time as HH:MM, and the VFAT long
// name ("" for none).
struct Row {
  std::string name, size, date, time, long_name;
  bool operator==(const Row&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Row& r) {
  o << r.name << " " << r.size << " " << r.date << " " << r.time;
  if (!r.long_name.empty()) o << " \"" << r.long_name << "\"";
  return o;
}
using Listing = std::map<std::string, std::vector<Row>>;  // "/", "/SUB", ...

inline std::string upper(std::string s) {
  for (char& c : s) c = char(toupper(static_cast<unsigned char>(c)));
  return s;
}

// Every directory of the image as `mdir -/ -a` lists it.
inline Listing mdir_tree(const std::string& img) {
  Listing t;
  std::istringstream in(run("mdir -/ -a -i " + q(img) + " ::"));
  std::string line, dir;
  bool in_dir = false;
  while (std::getline(in, line)) {
    if (line.rfind("Directory for ::", 0) == 0) {
      dir = line.substr(16);
      t[dir];
      in_dir = true;
      continue;
    }
    if (in_dir && line.empty() && t[dir].empty()) continue;  // the blank under the heading
    if (!in_dir || line.size() < 13 || line[0] == ' ') {
      in_dir = false;
      continue;
    }
    auto trim = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
    // The name and extension fields are 8 and 3 characters wide, UTF-8.
    size_t at = 0;
    auto take = [&](int n) {
      size_t from = at;
      for (int k = 0; k < n && at < line.size(); k++)
        do at++;
        while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80);
      return line.substr(from, at - from);
    };
    std::string base = trim(take(8));
    take(1);
    std::string ext = trim(take(3));
    std::istringstream rest(line.substr(at));
    Row r;
    r.name = upper(ext.empty() ? base : base + "." + ext);
    rest >> r.size >> r.date >> r.time;
    std::getline(rest, r.long_name);  // two blanks, then the long name
    r.long_name = r.long_name.size() > 2 ? r.long_name.substr(2) : "";
    t[dir].push_back(r);
  }
  return t;
}

inline Row row_of(const dos::DirEntry& e) {
  char d[16], h[8];
  snprintf(d, sizeof d, "%04d-%02d-%02d", 1980 + (e.fdate >> 9), (e.fdate >> 5) & 15, e.fdate & 31);
  snprintf(h, sizeof h, "%d:%02d", e.ftime >> 11, (e.ftime >> 5) & 63);
  return Row{e.name, (e.attrib & 0x10) ? "<DIR>" : std::to_string(e.fsize), d, h, e.long_name};
}

// Lists the whole tree, depth first; false as soon as a directory cannot
// be read. Depth is capped so that a fault in the drive cannot recurse
// without end.
inline bool walk(dos::Volume& d, const dos::DirPath& at, Listing& out, int depth = 0) {
  std::vector<dos::DirEntry> es;
  if (depth > 30 || !d.list(at, es)) return false;
  std::string key;
  for (const auto& c : at) key += "/" + c;
  if (key.empty()) key = "/";
  auto& rows = out[key];
  for (const auto& e : es) rows.push_back(row_of(e));
  for (const auto& e : es) {
    if (e.name[0] == '.' || !(e.attrib & 0x10)) continue;
    dos::DirPath sub = at;
    sub.push_back(e.name);
    if (!walk(d, sub, out, depth + 1)) return false;
  }
  return true;
}

// An image whose only entry is the directory SUB, pointing past the disk's
// clusters: the walk cannot enter it.
inline std::string broken_image(const Tree& t) {
  std::string img = t / "broken.img";
  run("mformat -C -f 1440 -i " + q(img) + " :: && mmd -i " + q(img) + " ::/SUB");
  auto b = load(img);
  std::string s(b.begin(), b.end());
  size_t at = s.find("SUB        \x10");
  EXPECT_NE(at, std::string::npos);
  b[at + 26] = 0xFF;
  b[at + 27] = 0x0F;
  save(img, b);
  return img;
}

// "1 455 616 bytes free" from mdir.
inline long long mdir_free(const std::string& img) {
  std::string out = run("mdir -i " + q(img) + " ::");
  size_t at = out.find(" bytes free");
  EXPECT_NE(at, std::string::npos) << out;
  size_t from = out.rfind('\n', at) + 1;
  std::string digits;
  for (size_t k = from; k < at; k++)
    if (isdigit(static_cast<unsigned char>(out[k]))) digits += out[k];
  return std::stoll(digits);
}

// A figure from minfo's boot-sector report ("cluster size: 2 sectors",
// "Big fatlen=1077").
inline long minfo_field(const std::string& img, const std::string& label) {
  std::string out = run("minfo -i " + q(img) + " ::");
  size_t at = out.find("\n" + label + ": ");
  if (at == std::string::npos) at = out.find("\n" + label + "=");  // "Big fatlen=1077"
  EXPECT_NE(at, std::string::npos) << label << "\n" << out;
  if (at == std::string::npos) return -1;
  at += label.size() + 2;
  return std::stol(out.substr(out[at] == ' ' ? at + 1 : at));
}

}  // namespace fjtest
