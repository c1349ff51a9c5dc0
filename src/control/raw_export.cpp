// The raw image of a disk: an archival image, a container or a flux
// reading decoded, cylinder by cylinder, head by head, sector by sector, as
// the drives read it; a raw image or a block device copied as it is.
#include "control/raw_export.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "control/host_io.h"
#include "control/options.h"
#include "platform/drive/fat.h"
#include "platform/session.h"

namespace {

void tell(const std::string& text) { dos::tell_after_screen(text.data(), text.size()); }

// The output: the one place the raw image is written.
bool write_raw(const char* path, const dos::image::Raw& disk) {
  return dos::write_host_file(path, disk.bytes.data(), disk.bytes.size());
}

}  // namespace

int raw_export(const Options& o) {
  const char* disk = o.disks[0];
  std::string at = std::string("floppyjacket: ") + disk + ": ";
  if (dos::is_host_directory(disk)) {
    tell(at + "a directory, not a disk image: --raw takes an image or a device\n");
    return 2;
  }
  dos::image::Raw raw;
  std::string why;
  if (!dos::read_disk(disk, raw, &why)) {
    // An empty file or an unreadable device: the system's reason, if any.
    if (why.empty()) why = dos::why_no_disk(disk);
    if (why == "not a FAT disk") why = "holds no disk";
    tell(at + why + "\n");
    return 1;
  }
  // Each sector that is not there, by its place on the disk; a disk without
  // a shape of its own (a cut-short copy) names the bytes.
  for (const auto& m : raw.missing)
    tell(at + "cylinder " + std::to_string(m.cylinder) + " head " + std::to_string(m.head) + " sector " +
         std::to_string(m.number) + ": " + m.why + "\n");
  if (raw.missing.empty())
    for (auto [from, to] : raw.holes)
      tell(at + "bytes " + std::to_string(from) + " to " + std::to_string(to - 1) + ": not recorded\n");
  if (!write_raw(o.raw, raw)) {
    const char* name = std::strcmp(o.raw, "-") == 0 ? "standard output" : o.raw;
    tell(std::string("floppyjacket: cannot write ") + name + ": " + std::strerror(errno) + "\n");
    return 1;
  }
  return raw.holes.empty() ? 0 : 1;
}
