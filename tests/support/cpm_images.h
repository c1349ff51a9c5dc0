// CP/M disk images made by cpmtools for the CP/M volume's tests, the
// figures of its diskdefs, and the way cpmls sees an image.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/drive/drive.h"
#include "platform/drive/fs/cpm.h"
#include "support/fat_images.h"
#include "support/tree.h"

namespace fjtest {

// A definition's figures as /etc/cpmtools/diskdefs gives them.
struct DiskDef {
  long seclen = 0, tracks = 0, sectrk = 0, blocksize = 0, maxdir = 0, boottrk = 0, dirblks = 0;
  long bytes() const { return seclen * sectrk * tracks; }
  long blocks() const { return (tracks - boottrk) * sectrk * seclen / blocksize; }
  long dir_blocks() const { return std::max(dirblks, (maxdir * 32 + blocksize - 1) / blocksize); }
};

inline DiskDef diskdef(const std::string& name) {
  std::ifstream in("/etc/cpmtools/diskdefs");
  DiskDef d;
  bool mine = false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key, value;
    words >> key >> value;
    if (key == "diskdef") mine = value == name;
    if (!mine) continue;
    long v = std::atol(value.c_str());
    if (key == "seclen") d.seclen = v;
    if (key == "tracks") d.tracks = v;
    if (key == "sectrk") d.sectrk = v;
    if (key == "blocksize") d.blocksize = v;
    if (key == "maxdir") d.maxdir = v;
    if (key == "boottrk") d.boottrk = v;
    if (key == "dirblks") d.dirblks = v;
    if (key == "end") break;
  }
  EXPECT_GT(d.bytes(), 0) << name << " is not in diskdefs";
  return d;
}

// A fresh image of the definition's whole size, blank as a formatter
// leaves it (0xE5), with a file system made by mkfs.cpm (its options
// given, "-t" for time stamps, "-L NAME" for a label).
inline std::string cpm_image(const Tree& t, const std::string& fmt, const std::string& options = "",
                             const std::string& name = "disk.img") {
  std::string img = t / name;
  save(img, std::vector<uint8_t>(size_t(diskdef(fmt).bytes()), 0xE5));
  run("mkfs.cpm -f " + fmt + " " + options + " " + q(img));
  return img;
}

// Copies a host file onto the image as "U:NAME".
inline void cpm_put(const std::string& img, const std::string& fmt, const std::string& host,
                    const std::string& to) {
  run("cpmcp -f " + fmt + " " + q(img) + " " + q(host) + " " + q(to));
}

// One file as cpmls -l lists it, or as the volume does.
struct CpmFile {
  int user;
  std::string name;
  long size;
  bool operator==(const CpmFile&) const = default;
  bool operator<(const CpmFile& o) const { return std::tie(user, name) < std::tie(o.user, o.name); }
};
inline std::ostream& operator<<(std::ostream& o, const CpmFile& f) {
  return o << f.user << ":" << f.name << " " << f.size;
}

// Every file of the image as `cpmls -l -u` lists it, by user and name.
inline std::vector<CpmFile> cpmls(const std::string& img, const std::string& fmt) {
  std::vector<CpmFile> out;
  std::istringstream in(run("cpmls -f " + fmt + " -l -u " + q(img)));
  int user = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == ':') {
      user = std::atoi(line.c_str());
      continue;
    }
    std::istringstream w(line);
    std::string perms, month, day, when, name;
    long size;
    if (w >> perms >> size >> month >> day >> when >> name) out.push_back({user, name, size});
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Every file of a CP/M volume: the root's for user 0, each USERn
// directory's for user n, its long name, by user and name.
inline std::vector<CpmFile> cpm_files(dos::Volume& v) {
  std::vector<CpmFile> out;
  std::vector<dos::DirEntry> root, area;
  EXPECT_TRUE(v.list({}, root));
  for (const dos::DirEntry& e : root) {
    if (!(e.attrib & dos::FA_DIREC)) {
      out.push_back({0, e.long_name, long(e.fsize)});
      continue;
    }
    std::string name = e.name;
    EXPECT_EQ(name.rfind("USER", 0), 0u) << name;
    EXPECT_TRUE(v.list({name}, area)) << name;
    for (const dos::DirEntry& f : area) out.push_back({std::atoi(name.c_str() + 4), f.long_name, long(f.fsize)});
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Chooses a CP/M disk definition for the scope of the object.
struct ChosenCpmFormat {
  explicit ChosenCpmFormat(const char* name) { EXPECT_TRUE(dos::choose_cpm_format(name)) << name; }
  ~ChosenCpmFormat() { dos::choose_cpm_format(nullptr); }
};

}  // namespace fjtest
