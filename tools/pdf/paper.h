// Paper sizes as libpaper knows them: the system's paper (PAPERSIZE, the
// file PAPERCONF names, /etc/papersize), a size by name in libpaper's table,
// and whether a page's print fits on a paper.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "pdf/pcl.h"

namespace fjpdf {

struct Paper {
  std::string name;  // as libpaper's table spells it: "a4", "letter", "DL"
  double width_in;
  double height_in;
};

// The paper of that name in libpaper's table, in any case; none for a name
// it does not know.
std::optional<Paper> find_paper(std::string_view name);
// Every name in libpaper's table, separated by ", ".
std::string paper_names();
// The system's paper; letter when none is set. A name the table does not
// know gives letter too, and *warning says so (else it is left empty).
Paper system_paper(std::string* warning);
// Why the page cannot be printed on the paper: the sheet its PCL page size
// asks for, or the print itself, is larger than the paper; both sizes are
// named. Empty when it fits.
std::string does_not_fit(const Page& page, const Paper& paper);

}  // namespace fjpdf
