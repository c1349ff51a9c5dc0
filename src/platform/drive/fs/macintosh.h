// What the Macintosh's two file systems, MFS and HFS, share: names in Mac
// Roman, dates in seconds since 1904, the four-letter file types, and the
// free space counted in allocation blocks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/drive/entry.h"

namespace dos::mac {

// Mac Roman text as UTF-8: the Apple logo (0xF0) as U+F8FF, where Apple
// puts it, and a NUL, which no Mac name holds, as U+FFFD.
std::string roman_to_utf8(const uint8_t* text, size_t n);

// A volume's name as its label: in code page 437, a control or a character
// the code page lacks as "_", trailing blanks dropped.
std::string roman_label(const uint8_t* text, size_t n);

// The entry's date and time from a Mac date: seconds since 1 January 1904
// in the local time the Mac kept, taken as they are. A date before 1980,
// which DOS cannot hold, leaves the entry undated: most are the zero of a
// file that was never stamped, and any other would show as a day the disk
// never recorded. (A Mac date ends in 2040, before DOS's dates do.)
void set_date(uint32_t when, DirEntry& e);

// Gives each entry of one directory its 8.3 name from its long_name, as a
// host directory's names get theirs; a file whose name has no extension
// of its own gets the one its type stands for (TEXT: "TXT"). types[i] is
// entry i's four-letter type, or null for a folder.
void name_entries(std::vector<DirEntry>& entries, const std::vector<const uint8_t*>& types);

// The free-space record of free of total allocation blocks of the given
// bytes each, in 512-byte sectors: a block of more than 64 sectors counts
// as as many blocks of 64 as fit in the figures.
void set_free(uint32_t free, uint32_t total, uint32_t block_bytes, dfree& out);

}  // namespace dos::mac
