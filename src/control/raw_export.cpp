// The raw image of a disk: an archival image, a container or a flux
// reading decoded, cylinder by cylinder, head by head, sector by sector, as
// the drives read it; a raw image or a block device copied as it is.
#include "control/raw_export.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "control/disk_run.h"
#include "control/options.h"
#include "dos/host_io.h"
#include "dos/session.h"
#include "dos/stdio.h"

namespace {

// The output, made as -o makes it (open_output), and put(f, &unread) on
// it: the old file, or no file, stays as it was unless every byte was
// written. A put that could not read its disk sets unread, the line's
// text after "floppyjacket: ". 0, or the exit status.
template <class Put>
int write_raw(const Options& o, const char* file, Put put) {
  std::string why;
  int refused = 1;
  dos::FILE* f = dos::open_output(file, o.disks, &why, &refused);
  if (!f) {
    dos::tell_after_screen("floppyjacket: " + why + "\n");
    return refused;
  }
  std::string name = std::strcmp(file, "-") == 0 ? "standard output" : dos::quoted_name(file);
  std::string unread;
  if (!put(f, &unread) || dos::fflush(f) != 0) {
    int error = dos::ferror(f);
    dos::fdiscard(f);
    dos::tell_after_screen("floppyjacket: " +
                           (unread.empty() ? "cannot write to " + name + ": " + std::strerror(error) : unread) + "\n");
    return 1;
  }
  if (dos::fclose(f) != 0) {
    dos::tell_after_screen("floppyjacket: cannot write to " + name + ": " + std::strerror(errno) + "\n");
    return 1;
  }
  return 0;
}

// A raw image copied as it lies to the output, its bytes never read into
// memory of ours: those of its file, up to the size it was found to have
// (a file cut short meanwhile is told as the read of it would tell it).
int copy_raw(const Options& o, const char* disk, const dos::AsItLies& lies) {
  int status = write_raw(o, o.raw, [&](dos::FILE* f, std::string* unread) {
    int error;
    if (dos::fput_file(f, lies.fd, lies.size, &error)) return true;
    if (error)
      *unread = dos::quoted_name(disk) + ": " + (error > 0 ? std::strerror(error) : "cannot be read in full");
    return false;
  });
  ::close(lies.fd);
  return status;
}

}  // namespace

int raw_export(const Options& o) {
  const char* disk = o.disks[0];
  std::string at = "floppyjacket: " + dos::quoted_name(disk) + ": ";
  if (dos::is_host_directory(disk)) {
    dos::tell_after_screen(at + "a directory, not a disk image: --raw takes an image or a device\n");
    return 2;
  }
  dos::image::Raw raw;
  dos::NoDisk why;
  dos::AsItLies lies;
  if (!read_whole(disk, raw, &why, &lies)) {
    dos::tell_after_screen(at + why.text + "\n");
    return 1;
  }
  if (lies.fd >= 0) return copy_raw(o, disk, lies);
  return export_raw(o, o.raw, disk, raw);
}

int export_raw(const Options& o, const char* file, const std::string& shown, const dos::image::Raw& raw) {
  std::string at = "floppyjacket: " + dos::quoted_name(shown) + ": ";
  // Each sector that is not there, by its place on the disk; a disk without
  // a shape of its own (a cut-short copy) names the bytes.
  for (const auto& m : raw.missing)
    dos::tell_after_screen(at + "cylinder " + std::to_string(m.cylinder) + " head " + std::to_string(m.head) +
                           " sector " + std::to_string(m.number) + ": " + m.why + "\n");
  if (raw.missing.empty())
    for (auto [from, to] : raw.holes)
      dos::tell_after_screen(at + "bytes " + std::to_string(from) + " to " + std::to_string(to - 1) +
                             ": not recorded\n");
  int status = write_raw(o, file, [&](dos::FILE* f, std::string*) {
    return dos::fput_bytes(f, raw.bytes.data(), raw.bytes.size());
  });
  if (status) return status;
  return raw.holes.empty() ? 0 : 1;
}
