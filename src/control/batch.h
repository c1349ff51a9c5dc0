// The command line: --help, --version, and sleeves for many disks in one run.
#pragma once
#include <string>

// Runs the command line given (argc > 1); returns the exit status.
int command_line(int argc, char** argv);

struct Options;
// Opens the run's output as prn_choice: port -p N, else path (the -o FILE,
// or null for the standard output), made as -o makes it. 0, or the exit
// status with its line on standard error; name then names the output for
// messages.
int open_run_output(const Options& o, const char* path, std::string& name);
// Closes prn_choice: put in place when `made` something went into it,
// else left as the old file was. 0, or 1 with the line on standard error.
int close_run_output(const std::string& name, int made);
