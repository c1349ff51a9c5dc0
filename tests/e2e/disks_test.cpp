// What tells disks apart, through the real program: --list=disks and the
// JSON list of one disk kept as a raw image, a copy of it, ImageDisk, SCP
// flux and gzip, against sha256sum and mtools' own view of it; a dump that
// lost sectors; a disk without a serial; a host directory.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/archival.h"
#include "support/fat_images.h"
#include "support/flux.h"
#include "support/run.h"
#include "support/track_images.h"

namespace {

using fjtest::q;
using fjtest::Result;
using fjtest::Tree;
using Row = std::map<std::string, std::string>;

const char kHeader[] =
    "disk,title,label,serial,filesystem,format,geometry,capacity,free,count,missing,sha256,same_as\r\n";

Result run_list(const std::vector<std::string>& args) {
  fjtest::Command c;
  c.argv = {FJ_BINARY};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  c.env = {{"TZ", "UTC"}};
  c.unset_prefixes = {"FLOPPYJACKET_"};
  return fjtest::run(c);
}

// A CSV record's fields (a quoted field may hold a comma; these hold no
// quote of their own).
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> f(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) f.emplace_back();
    else f.back() += c;
  }
  return f;
}

// The rows of --list=disks by their disk, each field by its header's name.
std::map<std::string, Row> disks_csv(const std::string& csv) {
  std::map<std::string, Row> out;
  EXPECT_EQ(csv.rfind(kHeader, 0), 0u) << csv.substr(0, 200);
  std::vector<std::string> names = fields(std::string(kHeader, sizeof kHeader - 3));
  for (size_t at = sizeof kHeader - 1, end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2) {
    std::vector<std::string> f = fields(csv.substr(at, end - at));
    EXPECT_EQ(f.size(), names.size()) << csv.substr(at, end - at);
    Row r;
    for (size_t i = 0; i < names.size() && i < f.size(); ++i) r[names[i]] = f[i];
    out[r["disk"]] = r;
  }
  return out;
}

// The same fields of the JSON list, as jq gives them, by their disk.
std::map<std::string, Row> disks_json(const std::string& json) {
  Tree t;
  fjtest::write_file(t / "in.json", json);
  Result r = fjtest::shell("jq -r 'to_entries | map(select(.key != \"entries\")) | map(.key + \"=\" + (.value | "
                           "tostring)) | join(\"\\u001f\")' " +
                           q(t / "in.json"));
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, Row> out;
  std::string rest = r.out;
  for (size_t nl; (nl = rest.find('\n')) != std::string::npos; rest.erase(0, nl + 1)) {
    Row row;
    std::string line = rest.substr(0, nl) + "\x1f";
    for (size_t k; (k = line.find('\x1f')) != std::string::npos; line.erase(0, k + 1)) {
      std::string kv = line.substr(0, k);
      row[kv.substr(0, kv.find('='))] = kv.substr(kv.find('=') + 1);
    }
    out[row["disk"]] = row;
  }
  return out;
}

std::string sha256sum(const std::string& path) { return fjtest::run("sha256sum " + q(path)).substr(0, 64); }

// "Volume Serial Number is 1A2B-3C4D", as mdir shows it.
std::string mdir_serial(const std::string& img) {
  std::string out = fjtest::run("mdir -i " + q(img) + " ::");
  size_t at = out.find("Serial Number is ");
  return at == std::string::npos ? "" : out.substr(at + 17, 9);
}

TEST(Disks, OneDiskInEveryFormatHasOneHashAndTheLaterOnesAreTheSameAsTheFirst) {
  Tree t;
  std::string raw = fjtest::sample_image(t, "mformat -C -f 360 -N 1A2B3C4D -i %s ::", "disk.img");
  // Three sectors of free space that hold something: a dump without them
  // is another disk.
  const std::pair<unsigned, unsigned> kLost[] = {{20 * 2, 8}, {39 * 2 + 1, 1}, {39 * 2 + 1, 4}};  // track, sector
  std::vector<uint8_t> bytes = fjtest::load(raw);
  for (auto [track, sector] : kLost) std::fill_n(bytes.begin() + (track * 9 + sector) * 512, 512, uint8_t(0x5A));
  fjtest::save(raw, bytes);
  std::string copy = t / "copy.img", imd = t / "disk.imd", gz = t / "disk.img.gz", scp = t / "disk.scp",
              lost = t / "lost.imd";
  fjtest::save(copy, bytes);
  fjtest::run(fjtest::make_command(fjtest::kMakers[0].command, raw, imd));
  fjtest::run("gzip -c " + q(raw) + " > " + q(gz));
  // Three revolutions, the first damaged on every side: the others make up for it.
  fjtest::save(scp, fjtest::scp_file(fjtest::disk_flux(bytes, fjtest::kFlux360K, 25, 3, true)));
  // A dump that could not read three sectors.
  auto tracks = fjtest::imd_tracks_of(bytes, 40, 2, 9);
  for (auto [track, sector] : kLost) tracks[track].sectors[sector] = {sector + 1, {}, false};
  fjtest::save(lost, fjtest::make_imd_tracks(tracks));
  t.file("dir/A.TXT", 1);
  std::string dir = t / "dir";

  std::vector<std::string> disks = {raw, copy, imd, scp, gz, lost, dir};
  std::vector<std::string> args = {"--list=disks"};
  args.insert(args.end(), disks.begin(), disks.end());
  Result csv = run_list(args);
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.err, "");
  args[0] = "--list=json";
  Result json = run_list(args);
  ASSERT_EQ(json.status, 0) << json.err;
  std::map<std::string, Row> rows = disks_csv(csv.out), objects = disks_json(json.out);
  ASSERT_EQ(rows.size(), disks.size());

  const std::string hash = sha256sum(raw), serial = mdir_serial(raw);
  ASSERT_EQ(serial, "1A2B-3C4D");
  struct Case {
    std::string disk, format, same_as;
  } cases[] = {
      {raw, "raw", ""},
      {copy, "raw", raw},
      {imd, "ImageDisk", raw},
      {scp, "SCP flux, 3 revolutions", raw},
      {gz, "raw in gzip", raw},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disk);
    Row& r = rows[c.disk];
    EXPECT_EQ(r["title"], "SLEEVES");
    EXPECT_EQ(r["label"], "SLEEVES");
    EXPECT_EQ(r["serial"], serial);
    EXPECT_EQ(r["filesystem"], "FAT12");
    EXPECT_EQ(r["format"], c.format);
    EXPECT_EQ(r["geometry"], "40x2x9x512");
    EXPECT_EQ(r["capacity"], "362496");  // as CHKDSK says a 360K disk holds
    EXPECT_EQ(r["free"], std::to_string(fjtest::mdir_free(raw)));
    EXPECT_EQ(r["missing"], "0");
    EXPECT_EQ(r["sha256"], hash);
    EXPECT_EQ(r["same_as"], c.same_as);
  }
  // The dump that lost sectors: as many as --raw names, and a hash of its own.
  Row& l = rows[lost];
  Result named = run_list({"--raw=" + (t / "lost.img"), lost});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(l["missing"], std::to_string(fjtest::count(named.err, "\n")));
  EXPECT_EQ(l["missing"], "3");
  EXPECT_EQ(l["sha256"], sha256sum(t / "lost.img"));
  EXPECT_NE(l["sha256"], hash);
  EXPECT_EQ(l["same_as"], "");
  EXPECT_EQ(l["format"], "ImageDisk");
  // A host directory: no serial, shape or bytes to hash.
  Row& d = rows[dir];
  EXPECT_EQ(d["format"], "directory");
  EXPECT_EQ(d["filesystem"], "host");
  EXPECT_EQ(d["serial"], "");
  EXPECT_EQ(d["geometry"], "");
  EXPECT_EQ(d["sha256"], "");
  EXPECT_EQ(d["same_as"], "");
  // The JSON says the same of every disk; its count is the sleeve's.
  for (const std::string& disk : disks) {
    SCOPED_TRACE(disk);
    Row o = objects[disk];
    EXPECT_EQ(o, rows[disk]);
  }
  std::string sleeve = run_list({"-o", "-", raw}).out;
  size_t at = sleeve.find("Files on this disk:");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(std::stoi(sleeve.substr(at + 19)), std::stoi(rows[raw]["count"]));
}

// A disk formatted before DOS 4 has no serial; a disk of no floppy's size
// whose BPB lays it out gives that geometry.
TEST(Disks, SerialAndGeometryWhereTheDiskSaysLess) {
  Tree t;
  std::string old = t / "old.img", odd = t / "odd.img";
  fjtest::run("mformat -C -f 720 -i " + q(old) + " ::");
  std::vector<uint8_t> b = fjtest::load(old);
  b[0x26] = 0;  // no extended boot record
  fjtest::save(old, b);
  fjtest::run("mformat -C -t 20 -h 2 -s 12 -i " + q(odd) + " ::");
  Result r = run_list({"--list=disks", old, odd});
  ASSERT_EQ(r.status, 0) << r.err;
  auto rows = disks_csv(r.out);
  EXPECT_EQ(rows[old]["serial"], "");
  EXPECT_EQ(rows[old]["geometry"], "80x2x9x512");
  EXPECT_EQ(rows[odd]["geometry"], "20x2x12x512");
  EXPECT_EQ(rows[odd]["serial"], mdir_serial(odd));
}

}  // namespace
