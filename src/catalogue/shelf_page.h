// The shelf page (--list=html): one HTML file that holds everything it
// shows and does, its style and script inline, opened straight from the
// file system. A table of the disks, each with its entries under it, and a
// box that hides, as one types, the entries whose names do not match and
// the disks left with none; the address's "#NAME" opens it so filtered.
// Text comes in as valid UTF-8 (listing's).
#pragma once
#include <string>

struct DiskFacts;

// The page up to its first disk, and after its last.
std::string shelf_page_head();
std::string shelf_page_foot();
// One entry of a disk: a row appended to rows.
void shelf_page_entry(std::string& rows, const std::string& path, const char* type, const std::string& size,
                      const std::string& date, const std::string& time, const std::string& long_name,
                      const std::string& attributes);
// A disk's section: its row, then the rows of its entries.
std::string shelf_page_disk(const std::string& disk, const std::string& title, const std::string& label,
                            const DiskFacts& facts, const std::string& same_as, const std::string& rows);
