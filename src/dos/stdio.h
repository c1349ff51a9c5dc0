// The DOS runtime's output streams as the sleeve uses them: fopen by DOS
// name ("LPT1".."LPT3", "PRN", "NUL", also as "LPT1:" or "PRN.TXT", or a DOS
// file path), fprintf in text mode (a CR goes out before every LF), fclose.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace dos {

struct FILE;
class NewFile;

// Called once at start, before the first fopen: from then on a printer
// command that dies, or a reader that goes away, shows up as a failed write
// instead of ending the program (SIGPIPE is ignored; a printer command
// starts with it at its default).
void start_streams();

// Mode "w" only. Null when the port or file cannot be opened. A file that
// will be written over its old self in place says so on standard error
// before anything is written.
FILE* fopen(const char* name, const char* mode);
// A stream, as fopen's, over a host file already open for writing; it owns
// fd and closes it at fclose.
FILE* open_stream(int fd);
// A stream over a new file (a file of the drives, a host file made safely),
// put in place at fclose; `shown` names it in the notice of a file written
// in place.
FILE* open_stream(std::unique_ptr<NewFile> file, const std::string& shown);
int fprintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes n bytes as they are, with no text-mode translation (a raw disk
// image); false once the stream has failed.
bool fput_bytes(FILE* stream, const void* p, size_t n);
// Writes the first n bytes of the host file open at fd as they are (a raw
// disk image as it lies), after what the stream holds: copied by the
// kernel where it can, never whole in memory. False once the stream has
// failed, and when the file could not be read that far: then *unread is
// the host's error number, or -1 when the file ended first (it is 0
// otherwise).
bool fput_file(FILE* stream, int fd, uint64_t n, int* unread);
// Where a stream of a file that takes back what is written (see
// NewFile::takes_back) stands, into at; false for any other stream, or one
// that has failed.
bool fmark(FILE* stream, uint64_t& at);
// Takes back every byte written to the stream since fmark gave at: the file
// ends there again, and goes on from there.
void ftake_back(FILE* stream, uint64_t at);
// Delivers what the stream holds; 0, or EOF after a failure.
int fflush(FILE* stream);
// 0 while every write reached the port or file; after a failure, the host's
// error number of the first one (EIO when the host gave none).
int ferror(FILE* stream);
// 0 when every byte was delivered and the device or file took them all; a
// file replaces the old one of its name only then. On a failure errno says
// why.
int fclose(FILE* stream);
// Closes the stream without putting its file in place: the old file, or no
// file, stays as it was.
void fdiscard(FILE* stream);
int fcloseall();

}  // namespace dos
