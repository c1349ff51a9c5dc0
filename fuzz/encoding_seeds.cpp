// Writes the seeds of the codecs' and the G64 and WOZ fuzz targets with the
// tests' own track writers (support/track_encoders.h): encoding_seeds DIR
// writes DIR/<target>/<seed>. A codec's seed is a cylinder's byte and one
// track side's cells, eight a byte; G64 and WOZ seeds hold three tracks.
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "support/track_encoders.h"

namespace {

using namespace fjtest;

void save(const std::string& dir, const std::string& target, const std::string& name, const std::vector<uint8_t>& b) {
  std::string d = dir + "/" + target;
  mkdir(d.c_str(), 0777);
  std::ofstream(d + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

std::vector<uint8_t> track_seed(unsigned cyl, const Cells& c) {
  std::vector<uint8_t> b(1 + (c.size() + 7) / 8, 0);
  b[0] = uint8_t(cyl);
  for (size_t k = 0; k < c.size(); k++) b[1 + k / 8] |= uint8_t(c[k] << (7 - k % 8));
  return b;
}

std::vector<uint8_t> bytes(size_t n, unsigned seed) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; i++) b[i] = uint8_t(i * 7 + seed + i / 256);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string dir = argv[1];
  save(dir, "fm_fuzz", "dfs", track_seed(1, fm_track(bytes(400 * 256, 1), kFmDfs, 1, 0).cells));
  FmShape short3740 = kFm3740;
  short3740.cylinders = 2;
  save(dir, "fm_fuzz", "3740", track_seed(0, fm_track(bytes(2 * 26 * 128, 2), short3740, 0, 0).cells));
  AmigaShape dd = kAmigaDD;
  dd.cylinders = 2;
  save(dir, "amiga_mfm_fuzz", "dd", track_seed(0, amiga_track(bytes(2 * 2 * 11 * 512, 3), dd, 0, 0).cells));
  std::vector<uint8_t> d64 = bytes(174848, 4), dos = bytes(143360, 5), mac = bytes(819200, 6);
  save(dir, "gcr_cbm_fuzz", "track18", track_seed(17, cbm_track(d64, 18).cells));
  save(dir, "gcr_cbm_fuzz", "track31", track_seed(30, cbm_track(d64, 31).cells));
  save(dir, "gcr_apple_fuzz", "track17", track_seed(17, apple_track(dos, 17).cells));
  save(dir, "gcr_mac_fuzz", "cyl70", track_seed(70, mac_track(mac, 70, 0, 2).cells));
  std::vector<WrittenTrack> cbm = {cbm_track(d64, 1), cbm_track(d64, 2), cbm_track(d64, 3)};
  save(dir, "g64_fuzz", "three", g64_of(cbm));
  std::vector<WrittenTrack> apple = {apple_track(dos, 0), apple_track(dos, 1), apple_track(dos, 2)};
  save(dir, "woz_fuzz", "apple1", woz_of(apple, 1, 1));
  save(dir, "woz_fuzz", "apple2", woz_of(apple, 2, 1));
  std::vector<WrittenTrack> sides = {mac_track(mac, 70, 0, 2), mac_track(mac, 70, 1, 2)};
  std::vector<WrittenTrack> far(140);
  far.insert(far.end(), sides.begin(), sides.end());
  save(dir, "woz_fuzz", "mac2", woz_of(far, 2, 2));
  return 0;
}
