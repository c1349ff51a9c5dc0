// The command line's options, read with getopt_long, and the texts of
// --help and --version.
#include "control/options.h"

#include <getopt.h>

#include <cstring>
#include <string>

#include "control/numbered.h"
#include "dos/conio.h"
#include "dos/drives.h"
#include "dos/session.h"
#include "sleeve/labels.h"

#ifndef FJ_VERSION
#define FJ_VERSION "unknown"
#endif

namespace {

const char kUsage[] = "Usage: floppyjacket [-s 3|5] [-t TITLE] [-o FILE | -p 1|2|3] DISK...\n";

}  // namespace

void command_line_error(const char* message) {
  dos::tell_after_screen(std::string("floppyjacket: ") + message + "\nTry 'floppyjacket --help'.\n");
}

void print_usage_line() {
  dos::tell_after_screen(kUsage);
  dos::tell_after_screen("Try 'floppyjacket --help'.\n");
}

void print_help() {
  static const char* const kLines[] = {
      kUsage,
      "   or: floppyjacket --list=csv|json|disks|html [-t TITLE] [-o FILE] DISK...\n",
      "   or: floppyjacket --labels=TEMPLATE | --index [-t TITLE] [-o FILE | -p 1|2|3] DISK...\n",
      "   or: floppyjacket --raw=FILE DISK\n",
      "   or: floppyjacket --each [OPTION]... DISK   (a drive fed disk after disk)\n",
      "   or: floppyjacket              (the entry form)\n",
      "\n",
      "Without arguments, the entry form asks for a title, a drive, a sleeve size\n",
      "and a destination. With DISKs, no form: for each DISK in turn (a directory,\n",
      "a floppy disk image or a block device) its catalogue is walked and its\n",
      "sleeve written, all into one output in the order given, each on its own page.\n",
      "\n",
      "  -s, --size=3|5      sleeve size: 3 for 3-1/2\" (the default), 5 for 5-1/4\"\n",
      "  -t, --title=TITLE   the title on every sleeve; without it, each disk's\n",
      "                      volume label, else its directory or image name\n",
      "                      without the extension (upper-cased, at most 59 characters)\n",
      "  -o, --output=FILE   write the sleeves to FILE (- for standard output)\n",
      "  -p, --port=1|2|3    send them to LPT1, LPT2 or LPT3 (FLOPPYJACKET_LPTn)\n",
      "      --list=FORMAT   instead of sleeves, every entry of every DISK, in the\n",
      "                      sleeve's order, hidden and system files and the label\n",
      "                      too; to -o FILE or standard output. FORMAT is csv (a\n",
      "                      header line: disk,title,path,type,size,date,time,\n",
      "                      long_name,attributes), json (JSON Lines, one object a\n",
      "                      disk: what disks gives, and its entries), disks (CSV,\n",
      "                      one row a disk: disk,title,label,serial,filesystem,\n",
      "                      format,geometry,capacity,free,count,missing,sha256,\n",
      "                      same_as) or html (one page to search in a browser)\n",
      "      --labels=TEMPLATE  instead of sleeves, sheets of stick-on labels, one\n",
      "                      a DISK: avery-5096 or avery-5196 (letter, 3 x 3 of\n",
      "                      2-3/4\"), avery-l7666 (A4, 2 x 5 of 70 x 52 mm)\n",
      "      --index         instead of sleeves, an index of the shelf: every entry\n",
      "                      of every DISK, then every file name with its disks\n",
      "      --raw=FILE      no sleeve: write DISK's sectors to FILE as a raw image,\n",
      "                      a sector it lacks as zeros, named on standard error\n",
      "      --each          DISK is a drive fed a stack of disks: after each disk,\n",
      "                      Enter on the terminal reads the next one (q stops); a\n",
      "                      %d or %03d in -o FILE or --raw=FILE is the disk's number\n",
      "      --filesystem=NAME  read every DISK as this file system, where a disk\n",
      "                      could be taken for another: fat, cpm, amiga, cbm,\n",
      "                      dos33, prodos, hfs, mfs, dfs or atari\n",
      "      --cpm-format=NAME\n",
      "                      read a CP/M disk by the disk definition NAME, as\n",
      "                      cpmtools names it (ibm-3740, kpii, cpcdata, ...),\n",
      "                      instead of finding the definition by its directory\n",
      "  -h, --help          show this help and end\n",
      "      --version       show the version and end\n",
      "\n",
      "Without -o or -p the sleeves go to standard output, unless it is a terminal.\n",
      "Exit status: 0 when every sleeve was written; 1 when a disk could not be\n",
      "read or the output could not be written; 2 for a wrong command line or an\n",
      "output refused as a disk. The form: 1 also when the terminal cannot be\n",
      "drawn on or a sleeve did not reach its port or file. Ended by signal N:\n",
      "128+N, as the shell shows it.\n",
      "With --raw: 0 when every sector was read, 1 when one was missing or the\n",
      "disk or FILE failed, 2 for a host directory.\n",
      "With --each: as for one disk, or its --raw, for every disk of the stack;\n",
      "2 without a terminal to ask on; 130 after Ctrl-C, what was done kept.\n",
      "\n",
      "Printing: -p N sends to FLOPPYJACKET_LPTn (a device, a file or |command);\n",
      "floppyjacket-pdf draws the pages as a PDF on the paper of PAPERSIZE, the\n",
      "file PAPERCONF names or /etc/papersize.\n",
      "\n",
      "Every disk of a shelf into one PDF, and which disk holds PRIME.EXE:\n",
      "  floppyjacket -o - *.img | floppyjacket-pdf -o shelf.pdf\n",
      "  floppyjacket --list=csv *.img > shelf.csv && grep -i prime.exe shelf.csv\n",
  };
  for (const char* line : kLines) dos::printf("%s", line);
}

void print_version() {
  dos::printf("floppyjacket %s\n", FJ_VERSION);
  dos::printf("A re-creation, for Linux terminals, of the MS-DOS sleeve printer for floppy disks "
              "on DeskJet printers, Version 2.01.\n");
}

namespace {

// --each's own rules, the others' checked already.
bool each_options_hold(const Options& o) {
  if (o.disks.size() != 1) {
    command_line_error("--each takes exactly one DISK: the drive the disks are fed through");
    return false;
  }
  if (o.raw && std::strcmp(o.raw, "-") != 0 && !numbered(o.raw)) {
    command_line_error("--each --raw=FILE writes a file a disk: put %d (or %03d) in FILE for its number");
    return false;
  }
  if (o.list && o.output && numbered(o.output)) {
    command_line_error("--each --list writes one list for all the disks: -o FILE takes no %d");
    return false;
  }
  return true;
}

}  // namespace

Parsed parse_options(int argc, char** argv, Options& o) {
  static const option kLong[] = {
      {"size", required_argument, nullptr, 's'},  {"title", required_argument, nullptr, 't'},
      {"output", required_argument, nullptr, 'o'}, {"port", required_argument, nullptr, 'p'},
      {"help", no_argument, nullptr, 'h'},         {"version", no_argument, nullptr, 'V'},
      {"list", required_argument, nullptr, 'l'},
      {"raw", required_argument, nullptr, 'R'},
      {"each", no_argument, nullptr, 'E'},
      {"filesystem", required_argument, nullptr, 'F'},
      {"cpm-format", required_argument, nullptr, 'C'},
      {"labels", required_argument, nullptr, 'L'},
      {"index", no_argument, nullptr, 'I'},
      {nullptr, 0, nullptr, 0},
  };
  opterr = 0;
  optind = 1;
  bool help = false, version = false;
  for (;;) {
    int c = getopt_long(argc, argv, ":s:t:o:p:h", kLong, nullptr);
    if (c == -1) break;
    // The option as typed, for messages: "-s", "--size".
    std::string typed = argv[optind - 1];
    // An output named twice would leave one of them unsaid: the last one
    // does not win.
    bool again = (c == 'o' && o.output) || (c == 'R' && o.raw) || (c == 'l' && o.list) || (c == 'L' && o.labels);
    if (again) {
      command_line_error((std::string(c == 'o' ? "-o" : c == 'R' ? "--raw" : c == 'L' ? "--labels" : "--list") +
                          " given more than once")
                             .c_str());
      return Parsed::wrong;
    }
    switch (c) {
      case 's':
        if (std::strcmp(optarg, "3") != 0 && std::strcmp(optarg, "5") != 0) {
          command_line_error(("invalid sleeve size '" + std::string(optarg) + "' (3 or 5)").c_str());
          return Parsed::wrong;
        }
        o.size = optarg[0];
        break;
      case 't':
        o.title = optarg;
        break;
      case 'o':
        o.output = optarg;
        break;
      case 'p':
        if (std::strlen(optarg) != 1 || optarg[0] < '1' || optarg[0] > '3') {
          command_line_error(("invalid port '" + std::string(optarg) + "' (1, 2 or 3)").c_str());
          return Parsed::wrong;
        }
        o.port = optarg[0];
        break;
      case 'R':
        if (!*optarg) {
          command_line_error("--raw needs a FILE (- for standard output)");
          return Parsed::wrong;
        }
        o.raw = optarg;
        break;
      case 'F':
        if (!dos::choose_file_system(optarg)) {
          command_line_error(("unknown file system '" + std::string(optarg) + "' (" + dos::file_system_names() + ")")
                                 .c_str());
          return Parsed::wrong;
        }
        o.filesystem = optarg;
        break;
      case 'C':
        if (!dos::use_cpm_format(optarg)) {
          command_line_error(("unknown CP/M disk definition '" + std::string(optarg) + "'").c_str());
          return Parsed::wrong;
        }
        break;
      case 'l':
        if (std::strcmp(optarg, "csv") != 0 && std::strcmp(optarg, "json") != 0 &&
            std::strcmp(optarg, "disks") != 0 && std::strcmp(optarg, "html") != 0) {
          command_line_error(
              ("invalid list format '" + std::string(optarg) + "' (csv, json, disks or html)").c_str());
          return Parsed::wrong;
        }
        o.list = optarg[0];
        break;
      case 'L':
        if (!find_label_template(optarg)) {
          command_line_error(("unknown label template '" + std::string(optarg) + "' (" + label_template_names() + ")")
                                 .c_str());
          return Parsed::wrong;
        }
        o.labels = optarg;
        break;
      case 'I':
        o.index = true;
        break;
      case 'E':
        o.each = true;
        break;
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      case ':':
        if (typed.rfind("--", 0) != 0) typed = std::string("-") + char(optopt);
        command_line_error(("option '" + typed + "' needs a value").c_str());
        return Parsed::wrong;
      default:
        if (typed.rfind("--", 0) == 0) typed = typed.substr(0, typed.find('='));
        else typed = std::string("-") + char(optopt);
        command_line_error(("unknown option '" + typed + "'").c_str());
        return Parsed::wrong;
    }
  }
  if (help) return Parsed::help;
  if (version) return Parsed::version;
  if (o.output && o.port) {
    command_line_error("-o and -p name two outputs; give one");
    return Parsed::wrong;
  }
  if ((o.labels || o.index) && (o.raw || o.list || (o.labels && o.index))) {
    command_line_error("--labels, --index, --list and --raw each make an output of their own; give one");
    return Parsed::wrong;
  }
  if (o.raw && (o.output || o.port || o.list)) {
    command_line_error("--raw writes no sleeve and no list; give no -o, -p or --list with it");
    return Parsed::wrong;
  }
  if (o.list && o.port) {
    command_line_error("--list writes to -o FILE or standard output, not to a printer port");
    return Parsed::wrong;
  }
  for (int i = optind; i < argc; ++i) o.disks.push_back(argv[i]);
  if (o.disks.empty()) {
    command_line_error("no DISK given");
    return Parsed::wrong;
  }
  if (o.raw && o.disks.size() != 1) {
    command_line_error("--raw takes exactly one DISK");
    return Parsed::wrong;
  }
  if (o.each && !each_options_hold(o)) return Parsed::wrong;
  if (o.each) return Parsed::each;
  return o.raw ? Parsed::raw : Parsed::batch;
}
