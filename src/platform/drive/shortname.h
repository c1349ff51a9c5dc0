// DOS names for host names: code page 437, upper case, 8.3 short names with
// VFAT-style "~N" tails, and the DOS rules for names typed by the user.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

using ShortName = std::array<char, 13>;  // NUL-terminated 8.3 name

// Upper-cases one code page 437 byte as DOS does for file names: a to z and
// the accented letters that have a capital in the code page.
unsigned char dos_upper(unsigned char c);
// True when two DOS names are equal but for case.
bool same_dos_name(const char* a, const char* b);

// Gives every host name of one directory its short name: a name that is an
// 8.3 name once upper-cased keeps that; any other, or one whose upper-cased
// form another host name already holds, gets basis~N.ext, N counting up from
// 1 until the name is unused. Names are taken in byte order, so the result
// does not depend on the order the host lists them in.
// Each name is padded with NULs to its 13 bytes. Its scratch (the name sets
// and work lists) is static, kept from one directory to the next so that a
// walk allocates once; one thread only, and not reentrant.
void assign_short_names(const std::vector<std::string_view>& host, std::vector<ShortName>& out);

// The 8.3 name DOS makes of a typed file name: upper-cased, the name cut to
// 8 characters and the extension to 3. False for a name DOS refuses: empty,
// more than one dot, a character not allowed in file names, or a device name
// (CON, AUX, PRN, NUL, COM1-COM4, LPT1-LPT3, CLOCK$, with any extension).
bool dos_file_name(std::string_view typed, ShortName& out);

}  // namespace dos
