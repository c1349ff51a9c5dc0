// Sleeves for a list of disks without the form: each disk is put in drive A,
// its answers set as the form would, and the form's own pass steps walk it
// and write its sleeve, all into one output; or, for --list, the same walk
// lists every entry.
#include "control/batch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "catalogue/listing.h"
#include "catalogue/rows.h"
#include "catalogue/walk.h"
#include "console/form.h"
#include "control/control.h"
#include "control/options.h"
#include "control/pass.h"
#include "control/raw_export.h"
#include "dos/conio.h"
#include "base/cp437.h"
#include "dos/dir.h"
#include "dos/drives.h"
#include "dos/host_io.h"
#include "dos/session.h"
#include "sleeve/stream.h"

namespace {

constexpr int kTitleLength = sizeof title - 1;  // as the form's field keeps

// UTF-8 text as the code page 437 characters it spells; a character the PC
// lacks, or a byte that spells none, is dropped as the terminal drops it.
std::string to_cp437(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    char32_t u = dos::next_utf8(text, i);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (int b = dos::unicode_to_cp437(u); b >= 0) {
      out += static_cast<char>(b);
    }
  }
  return out;
}

// The title as the form's field would hold it: printable characters only,
// each through toupper, at most 59; a longer one is cut, with a warning.
void set_title(const std::string& text, const std::string& disk) {
  int n = 0;
  bool cut = false;
  for (unsigned char c : text) {
    if (c < 32) continue;
    if (n == kTitleLength) {
      cut = true;
      break;
    }
    title[n++] = static_cast<char>(dos::toupper(c));
  }
  title[n] = 0;
  if (cut)
    dos::tell_after_screen("floppyjacket: " + disk + "title cut to 59 characters: " + dos::cp437_to_utf8(title) +
                           "\n");
}

// A disk's own title: its volume label, else its name without the extension.
std::string own_title(const char* disk) {
  if (std::string label = dos::volume_label(0); !label.empty()) return label;
  std::string name = dos::host_base_name(disk);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return to_cp437(name);
}

// One disk put in drive A and walked, its free space read, as the form's
// pass does (and listed as it is walked, for --list); false, with its line
// on standard error, when it cannot be read or a directory of it cannot be
// entered.
bool catalogue_named(const Options& o, const char* disk, const WalkHooks& hooks) {
  empty_catalogue();
  counter = 0;
  std::string shown = dos::quoted_name(disk);
  dos::NoDisk no_disk;
  if (!dos::mount_named(0, disk, &no_disk)) {
    dos::tell_after_screen("floppyjacket: " + shown + ": " + no_disk.text + "\n");
    return false;
  }
  if (!o.title) set_title(own_title(disk), shown + ": ");
  drive[0] = 'A';
  size[0] = o.size;
  if (o.list) list_begin(o.list == 'c' ? ListFormat::csv : ListFormat::json, disk, title);
  if (catalogue_disk(&hooks) != 0) {
    // The walk's cause, when it has one, follows the directory on the line.
    std::string why = walk_failure.cause[0] ? std::string(": ") + walk_failure.cause : "";
    dos::tell_after_screen("floppyjacket: " + shown + ": " +
                           dos::quoted_name(dos::cp437_to_utf8(walk_failure.directory)) + " is not a directory" +
                           why + "\n");
    return false;
  }
  return true;
}

bool sleeve_for(const Options& o, const char* disk, const WalkHooks& hooks) {
  if (!catalogue_named(o, disk, hooks)) return false;
  write_sleeve();
  restore_drive();
  return true;
}

// The disk's entries, all of them, as --list asked.
bool list_for(const Options& o, const char* disk, const WalkHooks& hooks) {
  if (!catalogue_named(o, disk, hooks)) return false;
  std::string text = list_end(dos::volume_label(0).c_str(), dos::file_system_of(0), free_space, counter - 1);
  dos::fput_bytes(prn_choice, text.data(), text.size());  // CSV's CR LF are its own
  restore_drive();
  return true;
}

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
    case Parsed::batch:
      break;
  }
  // Nothing is drawn, but a signal must not leave a printer command behind.
  dos::guard_signals();
  std::string output_name;
  if (o.port) {
    output_name = std::string("LPT") + o.port;
    prn_choice = dos::fopen(output_name.c_str(), "w");
    if (!prn_choice) {
      dos::tell_after_screen("floppyjacket: cannot open " + output_name + ": " + std::strerror(errno) + "\n");
      return 1;
    }
  } else {
    // A list may be read on the terminal; a sleeve is for a printer.
    if (!o.output && !o.list && dos::stdout_is_terminal()) {
      dos::tell_after_screen(
          "floppyjacket: will not write a sleeve to a terminal; use -o FILE, -o - or -p N\n");
      print_usage_line();
      return 2;
    }
    const char* path = o.output ? o.output : "-";
    output_name = std::strcmp(path, "-") == 0 ? "standard output" : dos::quoted_name(path);
    std::string why;
    int refused = 1;
    prn_choice = dos::open_output(path, o.disks, &why, &refused);
    if (!prn_choice) {
      dos::tell_after_screen("floppyjacket: " + why + "\n");
      return refused;
    }
  }

  if (o.title) set_title(to_cp437(o.title), "");
  // The other drives as the form has them, each opened only if a pass uses it.
  dos::mount_from_environment();
  WalkHooks hooks;
  if (o.list) hooks.seen = hooks.left_out = list_entry;
  if (o.list == 'c') dos::fput_bytes(prn_choice, kListHeader, std::strlen(kListHeader));
  int status = 0, made = 0;
  for (const char* disk : o.disks) {
    if (o.list ? list_for(o, disk, hooks) : sleeve_for(o, disk, hooks)) ++made;
    else status = 1;
    // An output that failed takes no more sleeves (a reader gone away).
    if (dos::fflush(prn_choice) != 0) break;
  }

  if (int error = dos::ferror(prn_choice)) {
    dos::fdiscard(prn_choice);
    dos::tell_after_screen("floppyjacket: cannot write to " + output_name + ": " + std::strerror(error) +
                           "\n");
    status = 1;
  } else if (made == 0) {
    dos::fdiscard(prn_choice);  // the old file stays as it was
  } else if (dos::fclose(prn_choice) != 0) {
    dos::tell_after_screen("floppyjacket: cannot write to " + output_name + ": " + std::strerror(errno) +
                           "\n");
    status = 1;
  }
  prn_choice = nullptr;
  return status;
}
