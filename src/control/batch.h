// The command line: --help, --version, and sleeves for many disks in one run.
#pragma once

// Runs the command line given (argc > 1); returns the exit status.
int command_line(int argc, char** argv);
