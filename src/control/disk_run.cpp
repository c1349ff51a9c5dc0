// The disks of a command-line run, one at a time: each put in drive A, its
// answers set as the form would, and the form's own pass steps walk it and
// write its sleeve; or, for --list, the same walk lists every entry, with
// what tells the disk apart where the list's format asks for it.
#include "control/disk_run.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "base/sha256.h"
#include "catalogue/listing.h"
#include "catalogue/shelf.h"
#include "catalogue/rows.h"
#include "catalogue/walk.h"
#include "console/form.h"
#include "control/control.h"
#include "control/options.h"
#include "control/pass.h"
#include "dos/conio.h"
#include "dos/dir.h"
#include "dos/drives.h"
#include "dos/session.h"
#include "sleeve/labels.h"
#include "dos/stdio.h"
#include "dos/tty.h"
#include "sleeve/stream.h"

namespace {

constexpr int kTitleLength = sizeof title - 1;  // as the form's field keeps

// The first disk listed with each hash, as the list names it; made at its
// first use, no start-up work.
std::vector<std::pair<std::string, std::string>>& hashed() {
  static std::vector<std::pair<std::string, std::string>> firsts;
  return firsts;
}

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

// A disk's own title: its volume label, else its name without the
// extension (and, for a disk fed to a drive, its number).
std::string own_title(const DiskOfRun& d) {
  if (std::string label = dos::volume_label(0); !label.empty()) return label;
  std::string name = dos::host_base_name(d.disk);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  if (d.number) name.append(" ").append(std::to_string(d.number));
  return to_cp437(name);
}

// The progress of a block device's read, on the terminal alone: the
// cylinder, and the sectors that failed; a line that says how many failed
// is left once it is over. Ctrl-C, where the run takes it, stops it.
bool show_progress(unsigned cylinder, unsigned cylinders, unsigned failed) {
  if (dos::tty_open()) {
    std::string line = "\rReading cylinder " + std::to_string(cylinder) + " of " + std::to_string(cylinders);
    if (failed) line += ", " + std::to_string(failed) + (failed == 1 ? " sector" : " sectors") + " failed";
    if (cylinder == cylinders)
      line = failed ? "\rRead " + std::to_string(cylinders) + " cylinders, " + std::to_string(failed) +
                          (failed == 1 ? " sector" : " sectors") + " failed\x1b[K\n"
                    : "\r\x1b[K";
    else
      line += "\x1b[K";
    dos::tty_write(line);
  }
  return !dos::interrupt_asked();
}

// What reading the disk whole tells of it.
void describe(const dos::image::Raw& raw, const DiskOfRun& d, DiskFacts& f) {
  f.format = raw.format;
  f.geometry = dos::disk_geometry(raw);
  f.missing = dos::missing_sectors(raw);
  f.sha256 = d.hash.empty() ? disk_hash(raw) : d.hash;
  for (const auto& [hash, first] : hashed())
    if (hash == f.sha256 && f.same_as.empty()) f.same_as = first;
}

bool refused(const std::string& shown, const dos::NoDisk& why) {
  dos::tell_after_screen("floppyjacket: " + dos::quoted_name(shown) + ": " + why.text + "\n");
  return false;
}

// The disk put in drive A: read whole (given, or read now when the run
// tells disks apart; a disk larger than --raw writes is read where it lies,
// unhashed), else opened at its path as a drive opens it. With facts, what
// the reading tells of the disk.
bool put_in_drive(const DiskOfRun& d, DiskFacts* facts) {
  dos::NoDisk why;
  dos::image::Raw own;
  dos::image::Raw* raw = d.read;
  if (!raw && facts && !dos::is_host_directory(d.disk)) {
    if (read_whole(d.disk, own, &why)) raw = &own;
    else if (why.kind != dos::NoDisk::too_large) return refused(d.shown, why);
  }
  if (!raw) {
    if (!dos::mount_named(0, d.disk, &why)) return refused(d.shown, why);
    if (facts)
      facts->format = dos::is_host_directory(d.disk) ? "directory" : dos::is_block_device(d.disk) ? "device" : "raw";
    return true;
  }
  if (facts) describe(*raw, d, *facts);
  return dos::mount_read(0, std::move(*raw), &why) || refused(d.shown, why);
}

// A full block of the list, into the run's output as it fills.
void put_block(const std::string& block) { dos::fput_bytes(prn_choice, block.data(), block.size()); }

// One disk put in drive A and walked, its free space read, as the form's
// pass does (and listed as it is walked, for --list, its blocks put out as
// they fill with put_out); false, with its line on standard error, when it
// cannot be read or a directory of it cannot be entered.
bool catalogue_named(const Options& o, const DiskOfRun& d, const WalkHooks& hooks, DiskFacts* facts,
                     bool put_out = false) {
  empty_catalogue();
  counter = 0;
  std::string shown = dos::quoted_name(d.shown);
  if (!put_in_drive(d, facts)) return false;
  if (!o.title) set_title(own_title(d), shown + ": ");
  drive[0] = 'A';
  size[0] = o.size;
  if (o.list) list_begin(list_format(o), d.shown.c_str(), title, put_out ? put_block : nullptr);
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

}  // namespace

void set_run_title(const char* text) { set_title(to_cp437(text), ""); }

bool read_whole(const char* disk, dos::image::Raw& out, dos::NoDisk* why, dos::AsItLies* lies) {
  return dos::read_disk(disk, out, why, show_progress, lies);
}

std::string disk_hash(const dos::image::Raw& disk) { return dos::sha256_hex(disk.bytes.data(), disk.bytes.size()); }

ListFormat list_format(const Options& o) {
  return o.list == 'c' ? ListFormat::csv : o.list == 'j' ? ListFormat::json : o.list == 'd' ? ListFormat::disks
                                                                                           : ListFormat::html;
}

bool list_tells_disks_apart(const Options& o) { return o.list == 'j' || o.list == 'd' || o.list == 'h'; }

bool sleeve_for(const Options& o, const DiskOfRun& d, const WalkHooks& hooks) {
  if (!catalogue_named(o, d, hooks, nullptr)) return false;
  write_sleeve();
  restore_drive();
  return true;
}

bool list_for(const Options& o, const DiskOfRun& d, const WalkHooks& hooks) {
  DiskFacts f;
  // Rows written as they come to a file that can take them back, should
  // the walk give up on the disk.
  uint64_t mark = 0;
  bool put_out = list_format(o) == ListFormat::csv && dos::fmark(prn_choice, mark);
  if (!catalogue_named(o, d, hooks, list_tells_disks_apart(o) ? &f : nullptr, put_out)) {
    if (put_out) dos::ftake_back(prn_choice, mark);
    return false;
  }
  f.label = dos::volume_label(0);
  f.serial = dos::volume_serial(0);
  f.filesystem = dos::file_system_of(0);
  f.free = free_space;
  f.count = counter - 1;
  f.capacity = uint64_t{dfinfo.df_total} * dfinfo.df_sclus * dfinfo.df_bsec;
  // A disk listed is the one the later copies of it are the same as.
  if (!f.sha256.empty() && f.same_as.empty()) hashed().emplace_back(f.sha256, d.shown);
  for (const std::string& piece : list_end(f))
    dos::fput_bytes(prn_choice, piece.data(), piece.size());  // CSV's CR LF are its own
  restore_drive();
  return true;
}

bool shelf_for(const Options& o, const DiskOfRun& d, const WalkHooks& hooks) {
  shelf_disk_begin();
  if (!catalogue_named(o, d, hooks, nullptr)) return false;
  const ShelfDisk& s =
      shelf_disk_end(d.shown.c_str(), title, dos::volume_label(0), dos::file_system_of(0), free_space, counter - 1);
  if (o.labels) label_for(s);
  restore_drive();
  return true;
}
