// The raw image of a disk: an archival image, a container or a flux
// reading decoded, cylinder by cylinder, head by head, sector by sector, as
// the drives read it; a raw image or a block device copied as it is.
#include "control/raw_export.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dos/host_io.h"
#include "control/options.h"
#include "dos/session.h"
#include "dos/stdio.h"

namespace {

// The disk's bytes into the output, made as -o makes it (open_output): the
// old file, or no file, stays as it was unless every byte was written. A
// raw image file is copied from where it lies. 0, or the exit status.
int write_raw(const Options& o, dos::FILE* f, const dos::image::Raw& disk, const dos::LyingImage& lies) {
  std::string name = std::strcmp(o.raw, "-") == 0 ? "standard output" : dos::quoted_name(o.raw);
  int read_error = -1;
  bool put = lies.fd >= 0 ? dos::fput_file(f, lies.fd, lies.size, &read_error)
                          : dos::fput_bytes(f, disk.bytes.data(), disk.bytes.size());
  if (lies.fd >= 0) ::close(lies.fd);
  if (read_error >= 0) {
    dos::fdiscard(f);
    dos::tell_after_screen("floppyjacket: " + dos::quoted_name(o.disks[0]) + ": " +
                           (read_error ? std::strerror(read_error) : "cannot be read in full") + "\n");
    return 1;
  }
  if (!put || dos::fflush(f) != 0) {
    int error = dos::ferror(f);
    dos::fdiscard(f);
    dos::tell_after_screen("floppyjacket: cannot write to " + name + ": " + std::strerror(error) + "\n");
    return 1;
  }
  if (dos::fclose(f) != 0) {
    dos::tell_after_screen("floppyjacket: cannot write to " + name + ": " + std::strerror(errno) + "\n");
    return 1;
  }
  return 0;
}

}  // namespace

int raw_export(const Options& o) {
  const char* disk = o.disks[0];
  std::string at = "floppyjacket: " + dos::quoted_name(disk) + ": ";
  if (dos::is_host_directory(disk)) {
    dos::tell_after_screen(at + "a directory, not a disk image: --raw takes an image or a device\n");
    return 2;
  }
  // The output first: one that is a disk is refused before anything is
  // read.
  std::string refusal;
  int refused = 1;
  dos::FILE* f = dos::open_output(o.raw, o.disks, &refusal, &refused);
  if (!f) {
    dos::tell_after_screen("floppyjacket: " + refusal + "\n");
    return refused;
  }
  dos::image::Raw raw;
  dos::NoDisk why;
  dos::LyingImage lies;
  if (!dos::read_disk(disk, raw, &why, &lies)) {
    dos::fdiscard(f);
    dos::tell_after_screen(at + why.text + "\n");
    return 1;
  }
  // Each sector that is not there, by its place on the disk; a disk without
  // a shape of its own (a cut-short copy) names the bytes.
  for (const auto& m : raw.missing)
    dos::tell_after_screen(at + "cylinder " + std::to_string(m.cylinder) + " head " + std::to_string(m.head) +
                           " sector " + std::to_string(m.number) + ": " + m.why + "\n");
  if (raw.missing.empty())
    for (auto [from, to] : raw.holes)
      dos::tell_after_screen(at + "bytes " + std::to_string(from) + " to " + std::to_string(to - 1) +
                             ": not recorded\n");
  if (int status = write_raw(o, f, raw, lies)) return status;
  return raw.holes.empty() ? 0 : 1;
}
