// The command line: its options, their checks, --help and --version.
#pragma once
#include <vector>

struct Options {
  char size = '3';              // '3' or '5'
  const char* title = nullptr;  // null: each disk's own
  const char* output = nullptr; // host path, "-" the standard output
  char port = 0;                // '1' to '3', or 0
  char list = 0;                // --list: 'c' CSV, 'j' JSON lines, 'd' the disks' CSV, 'h' the page; 0 sleeves
  const char* raw = nullptr;    // --raw: the raw image's host path
  bool each = false;            // --each: the one DISK read again for each disk fed to it
  const char* filesystem = nullptr;  // --filesystem: every disk read as this one
  const char* labels = nullptr;  // --labels: the label template's name
  bool index = false;            // --index: the shelf's index
  std::vector<const char*> disks;
};

enum class Parsed { batch, help, version, wrong, raw, each };

// Reads argv as getopt_long does; for a wrong command line the one-line
// message and the pointer to --help are already on standard error.
Parsed parse_options(int argc, char** argv, Options& o);
// A one-line complaint about the command line, then the pointer to --help.
void command_line_error(const char* message);
void print_usage_line();  // on standard error
void print_help();        // on standard output
void print_version();     // on standard output
