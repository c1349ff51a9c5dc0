// The sleeve and file helpers of support/ by the names the PDF tool's tests
// know them by.
#pragma once
#include <string>
#include <vector>

#include "support/sleeve.h"

namespace expect {

using fjtest::count;
using fjtest::exists;
using fjtest::file_row;
using fjtest::numbered_files;
using fjtest::read_file;
using fjtest::write_file;
using TempDir = fjtest::Tree;

inline std::string three_inch(const std::string& title, const std::vector<std::string>& rows, long f_counter,
                              long free_space) {
  return fjtest::sleeve('3', title, rows, static_cast<int32_t>(f_counter), static_cast<int32_t>(free_space));
}

inline std::string five_inch(const std::string& title, const std::vector<std::string>& rows, long f_counter,
                             long free_space) {
  return fjtest::sleeve('5', title, rows, static_cast<int32_t>(f_counter), static_cast<int32_t>(free_space));
}

}  // namespace expect
