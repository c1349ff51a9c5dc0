// A drive fed disk after disk: each disk read whole (a block device with
// its progress on the terminal), told apart from the one before by its
// hash, then done as the command line does one disk (a sleeve, its part of
// the list, a raw image), and the user asked on the terminal for the next.
// The questions and the progress go to the terminal alone.
#include "control/each.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "catalogue/listing.h"
#include "catalogue/walk.h"
#include "control/batch.h"
#include "control/disk_run.h"
#include "control/numbered.h"
#include "control/options.h"
#include "control/raw_export.h"
#include "dos/drives.h"
#include "dos/host_io.h"
#include "dos/session.h"
#include "dos/stdio.h"
#include "dos/tty.h"
#include "sleeve/stream.h"

namespace {

const char kNext[] = "Insert the next disk and press Enter (q to stop): ";
const char kSame[] = "Same disk as the last one: insert another and press Enter (r to read it again, q to stop): ";

// How long a drive without a disk is left before it is tried again.
constexpr int kRetryMs = 1000;

// The answer to a question on the terminal: its first letter, lower-cased
// ('\n' for Enter alone); 'q' at the end of input and on Ctrl-C.
char ask(const char* question) {
  dos::tty_write(question);
  std::string line;
  if (dos::tty_read_line(line) != dos::TtyAnswer::line) {
    dos::tty_write("\n");
    return 'q';
  }
  size_t at = line.find_first_not_of(" \t");
  return at == std::string::npos ? '\n' : static_cast<char>(std::tolower(static_cast<unsigned char>(line[at])));
}

enum class Fed { disk, refused, stop };

// The disk in the drive, read whole; while the drive holds none, it says
// so once and tries again every second, until a disk is in it, q is typed,
// the input ends or Ctrl-C.
Fed read_fed(const char* drive, dos::image::Raw& raw, dos::NoDisk& why) {
  bool told = false;
  for (;;) {
    if (read_whole(drive, raw, &why)) return Fed::disk;
    if (dos::interrupt_asked()) return Fed::stop;
    if (why.kind != dos::NoDisk::empty) return Fed::refused;
    if (!told) dos::tty_write("No disk in " + dos::quoted_name(drive) + ": waiting for one (q and Enter to stop)\n");
    told = true;
    std::string line;
    switch (dos::tty_read_line(line, kRetryMs)) {
      case dos::TtyAnswer::line:
        if (line.find_first_of("qQ") != std::string::npos) return Fed::stop;
        break;
      case dos::TtyAnswer::quiet:
        break;
      case dos::TtyAnswer::end:
      case dos::TtyAnswer::interrupted:
        return Fed::stop;
    }
  }
}

// A sleeve into a file of its own: -o FILE numbered. The worst exit
// status so far is kept in status.
bool sleeve_into_its_file(const Options& o, const DiskOfRun& d, const WalkHooks& hooks, int& status) {
  std::string path = numbered_name(o.output, d.number), name;
  if (int refused = open_run_output(o, path.c_str(), name)) {
    status = std::max(status, refused);
    return false;
  }
  bool made = sleeve_for(o, d, hooks);
  status = std::max(status, close_run_output(name, made));
  return made;
}

}  // namespace

int each_disk(const Options& o) {
  const char* drive = o.disks[0];
  if (!dos::tty_open()) {
    dos::tell_after_screen("floppyjacket: --each asks for each disk on the terminal, and there is none\n");
    return 2;
  }
  const bool directory = dos::is_host_directory(drive);
  if (o.raw && directory) {
    dos::tell_after_screen("floppyjacket: " + dos::quoted_name(drive) +
                           ": a directory, not a disk image: --raw takes an image or a device\n");
    return 2;
  }
  dos::guard_signals();
  dos::catch_interrupt();
  // Sleeves numbered each into its file, raw images each into theirs; the
  // rest all into the run's one output.
  bool one_output = !o.raw && !(o.output && !o.list && numbered(o.output));
  std::string output_name;
  if (one_output)
    if (int refused = open_run_output(o, o.output, output_name)) return refused;
  if (o.title) set_run_title(o.title);
  dos::mount_from_environment();
  WalkHooks hooks;
  if (o.list) hooks.seen = hooks.left_out = list_entry;
  if (o.list) {
    std::string header = list_header(list_format(o));
    dos::fput_bytes(prn_choice, header.data(), header.size());
  }

  int status = 0, made = 0;
  unsigned number = 0;
  std::string last;    // the hash of the disk read last
  bool again = false;  // r: the same disk done once more
  while (!dos::interrupt_asked()) {
    dos::image::Raw raw;
    dos::NoDisk why;
    Fed fed = directory ? Fed::disk : read_fed(drive, raw, why);
    if (fed == Fed::stop) break;
    std::string hash = fed == Fed::disk && !directory ? disk_hash(raw) : "";
    if (!again && !hash.empty() && hash == last) {
      char a = ask(kSame);
      if (a == 'q') break;
      again = a == 'r';
      continue;
    }
    again = false;
    last = hash;
    DiskOfRun d{drive, std::string(drive) + "#" + std::to_string(++number), directory ? nullptr : &raw, hash, number};
    bool done = false;
    if (fed == Fed::refused) {
      dos::tell_after_screen("floppyjacket: " + dos::quoted_name(d.shown) + ": " + why.text + "\n");
    } else if (o.raw) {
      std::string file = std::string(o.raw) == "-" ? "-" : numbered_name(o.raw, number);
      int s = export_raw(o, file.c_str(), d.shown, raw);
      done = s == 0;
      status = std::max(status, s);
    } else if (!one_output) {
      done = sleeve_into_its_file(o, d, hooks, status);
    } else {
      done = o.list ? list_for(o, d, hooks) : sleeve_for(o, d, hooks);
      if (dos::fflush(prn_choice) != 0) break;  // the output failed: no more disks
    }
    if (done) ++made;
    else status = std::max(status, 1);
    if (dos::interrupt_asked() || ask(kNext) == 'q') break;
  }

  if (one_output) {
    if (o.list) {
      std::string footer = list_footer(list_format(o));
      dos::fput_bytes(prn_choice, footer.data(), footer.size());
    }
    status = std::max(status, close_run_output(output_name, made));
  }
  if (dos::interrupt_asked()) {
    dos::tty_write("\nStopped: " + std::to_string(made) + (made == 1 ? " disk" : " disks") + " done.\n");
    return 130;
  }
  return status;
}
