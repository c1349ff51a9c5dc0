// Sleeves for a list of disks without the form, all into one output, or
// their list (disk_run does each disk); --raw and --each go their own ways.
#include "control/batch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "catalogue/listing.h"
#include "catalogue/shelf.h"
#include "catalogue/walk.h"
#include "control/disk_run.h"
#include "control/each.h"
#include "control/options.h"
#include "control/raw_export.h"
#include "dos/drives.h"
#include "dos/host_io.h"
#include "dos/session.h"
#include "sleeve/index.h"
#include "sleeve/labels.h"
#include "sleeve/stream.h"

namespace {

// The standard output's text (--help, --version) delivered in full: exit
// status 0, else 1 with the reason, as a GNU tool checks it at the close.
int standard_output_written() {
  bool ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
  int error = errno;
  if (std::fclose(stdout) != 0 && ok) ok = false, error = errno;
  if (ok) return 0;
  dos::tell_after_screen(std::string("floppyjacket: cannot write to standard output: ") +
                         std::strerror(error) + "\n");
  return 1;
}

}  // namespace

int command_line(int argc, char** argv) {
  Options o;
  switch (parse_options(argc, argv, o)) {
    case Parsed::help:
      print_help();
      return standard_output_written();
    case Parsed::version:
      print_version();
      return standard_output_written();
    case Parsed::wrong:
      return 2;
    case Parsed::raw:
      return raw_export(o);
    case Parsed::each:
      return each_disk(o);
    case Parsed::batch:
      break;
  }
  // Nothing is drawn, but a signal must not leave a printer command behind.
  dos::guard_signals();
  std::string output_name;
  if (int refused = open_run_output(o, o.output, output_name)) return refused;

  if (o.title) set_run_title(o.title);
  // The other drives as the form has them, each opened only if a pass uses it.
  dos::mount_from_environment();
  WalkHooks hooks;
  if (o.list) hooks.seen = hooks.left_out = list_entry;
  const bool shelf_output = o.labels || o.index;
  if (shelf_output) hooks.seen = shelf_entry;
  if (o.labels) labels_begin(*find_label_template(o.labels));
  std::string header = o.list ? list_header(list_format(o)) : "";
  dos::fput_bytes(prn_choice, header.data(), header.size());
  int status = 0, made = 0;
  for (const char* disk : o.disks) {
    DiskOfRun d{disk, disk, nullptr, "", 0};
    bool ok = shelf_output ? shelf_for(o, d, hooks) : o.list ? list_for(o, d, hooks) : sleeve_for(o, d, hooks);
    if (ok) ++made;
    else status = 1;
    // An output that failed takes no more sleeves (a reader gone away).
    if (dos::fflush(prn_choice) != 0) break;
  }
  std::string footer = o.list ? list_footer(list_format(o)) : "";
  dos::fput_bytes(prn_choice, footer.data(), footer.size());
  if (o.labels) labels_end();
  if (o.index && made) write_index(shelf);
  return close_run_output(output_name, made) | status;
}

int open_run_output(const Options& o, const char* path, std::string& name) {
  if (o.port) {
    name = std::string("LPT") + o.port;
    prn_choice = dos::fopen(name.c_str(), "w");
    if (!prn_choice) {
      dos::tell_after_screen("floppyjacket: cannot open " + name + ": " + std::strerror(errno) + "\n");
      return 1;
    }
    return 0;
  }
  // A list may be read on the terminal; a sleeve is for a printer.
  if (!path && !o.list && dos::stdout_is_terminal()) {
    dos::tell_after_screen("floppyjacket: will not write a sleeve to a terminal; use -o FILE, -o - or -p N\n");
    print_usage_line();
    return 2;
  }
  if (!path) path = "-";
  name = std::strcmp(path, "-") == 0 ? "standard output" : dos::quoted_name(path);
  std::string why;
  int refused = 1;
  prn_choice = dos::open_output(path, o.disks, &why, &refused);
  if (!prn_choice) {
    dos::tell_after_screen("floppyjacket: " + why + "\n");
    return refused;
  }
  return 0;
}

int close_run_output(const std::string& name, int made) {
  int status = 0;
  if (int error = dos::ferror(prn_choice)) {
    dos::fdiscard(prn_choice);
    dos::tell_after_screen("floppyjacket: cannot write to " + name + ": " + std::strerror(error) + "\n");
    status = 1;
  } else if (made == 0) {
    dos::fdiscard(prn_choice);  // the old file stays as it was
  } else if (dos::fclose(prn_choice) != 0) {
    dos::tell_after_screen("floppyjacket: cannot write to " + name + ": " + std::strerror(errno) + "\n");
    status = 1;
  }
  prn_choice = nullptr;
  return status;
}
