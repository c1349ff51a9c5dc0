// The DOS runtime's output streams as the sleeve uses them: fopen by DOS
// name ("LPT1".."LPT3", "PRN", "NUL", also as "LPT1:" or "PRN.TXT", or a DOS
// file path), fprintf in text mode (a CR goes out before every LF), fclose.
#pragma once

namespace dos {

struct FILE;

// Called once at start, before the first fopen: from then on a printer
// command that dies, or a reader that goes away, shows up as a failed write
// instead of ending the program (SIGPIPE is ignored; a printer command
// starts with it at its default).
void start_streams();

// Mode "w" (text), or "wb" (binary: every byte as written). Null when the
// port or file cannot be opened.
FILE* fopen(const char* name, const char* mode);
int fprintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// 0 when every byte was delivered and the device or file took them all; a
// file replaces the old one of its name only then.
int fclose(FILE* stream);
int fcloseall();

}  // namespace dos
