// floppyjacket-pdf: renders a sleeve's printer stream (text with PCL
// commands) as a true-size PDF, or a PNG, for printing on any printer.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pdf/paper.h"
#include "pdf/pcl.h"
#include "pdf/render.h"

#ifndef FJ_VERSION
#define FJ_VERSION "unknown"
#endif

namespace {

const char* const kName = "floppyjacket-pdf";
constexpr int kPngDpi = 300;

void usage(std::FILE* to) {
  std::fprintf(to,
               "Usage: %s [OPTION]... [INPUT]\n"
               "Render floppyjacket's printer pages (a PCL stream: sleeves, labels, an index)\n"
               "as a true-size PDF, or PNG images. Reads INPUT, or standard input when INPUT\n"
               "is absent or \"-\".\n"
               "\n"
               "  -o, --output FILE   write to FILE instead of standard output (- for it)\n"
               "      --png           write a %d dpi black-and-white PNG image instead of a PDF\n"
               "      --paper NAME    paper size, any of libpaper's (letter, legal, executive,\n"
               "                      a4, a5, ...) in any case; without it, the system's\n"
               "                      (PAPERSIZE, else the file PAPERCONF names, else\n"
               "                      /etc/papersize), else letter\n"
               "      --offset X,Y    move everything X mm right and Y mm down (either may be\n"
               "                      negative), for a printer that misplaces the page\n"
               "  -h, --help          show this help and exit\n"
               "      --version       show the version and exit\n"
               "\n"
               "An option's value may also follow as --OPTION=VALUE (-oFILE for -o), and --\n"
               "ends the options. A page whose sheet or print does not fit on the paper\n"
               "is refused with both sizes named.\n"
               "Exit status: 0 when every page was written, 1 when one could not be (a page\n"
               "that does not fit, no font, an input or output that fails), 2 for a wrong\n"
               "command line.\n",
               kName, kPngDpi);
}

int bad_usage(const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kName,
               message.c_str(), kName);
  return 2;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kName, message.c_str());
  return 1;
}

bool read_all(std::FILE* f, std::string& out) {
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return !std::ferror(f);
}

bool write_file(const std::string& path, const std::string& data, std::string& error) {
  std::FILE* f = path.empty() ? stdout : std::fopen(path.c_str(), "wb");
  if (!f) {
    error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = (path.empty() ? std::fflush(f) : std::fclose(f)) == 0 && ok;
  if (!ok) error = "cannot write '" + (path.empty() ? std::string("standard output") : path) +
                   "': " + std::strerror(errno);
  return ok;
}

// "sleeve.png" and page 2 give "sleeve-2.png".
std::string numbered(const std::string& path, size_t page) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == 0 ||
      dot == slash + 1)
    dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(page) + path.substr(dot);
}

struct Options {
  std::string input;   // empty: standard input
  std::string output;  // empty: standard output
  bool png = false;
  std::optional<fjpdf::Paper> paper;  // none: the system's
  fjpdf::Offset offset;
};

// "X,Y" in millimetres, each a finite decimal number.
bool parse_offset(const std::string& text, fjpdf::Offset& out) {
  size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  auto number = [](const std::string& t, double& v) {
    if (t.empty() || std::isspace(static_cast<unsigned char>(t[0]))) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(t.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(v);
  };
  return number(text.substr(0, comma), out.x_mm) && number(text.substr(comma + 1), out.y_mm);
}

// 0 to go on, otherwise the exit status (-1 for a clean exit).
int parse(int argc, char** argv, Options& o) {
  bool have_input = false, no_more_options = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& into) {
      size_t eq = a.find('=');
      if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
        into = a.substr(eq + 1);
        return true;
      }
      if (a.size() > 2 && a[1] != '-') {  // -oFILE
        into = a.substr(2);
        return true;
      }
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (no_more_options || a == "-" || a.empty() || a[0] != '-') {
      if (have_input) return bad_usage("only one input file may be given");
      have_input = true;
      o.input = a == "-" ? "" : a;
    } else if (a == "--") {
      no_more_options = true;
    } else if (a == "--help" || a == "-h") {
      usage(stdout);
      return -1;
    } else if (a == "--version") {
      std::printf("%s %s\n", kName, FJ_VERSION);
      return -1;
    } else if (a == "--png") {
      o.png = true;
    } else if (a.rfind("-o", 0) == 0 && (a.size() == 2 || a[1] != '-')) {
      if (!value(o.output) || o.output.empty()) return bad_usage("-o needs a file name");
      if (o.output == "-") o.output.clear();
    } else if (a == "--output" || a.rfind("--output=", 0) == 0) {
      if (!value(o.output) || o.output.empty())
        return bad_usage("--output needs a file name");
      if (o.output == "-") o.output.clear();
    } else if (a == "--paper" || a.rfind("--paper=", 0) == 0) {
      std::string name;
      if (!value(name)) return bad_usage("--paper needs a paper size, such as letter or a4");
      o.paper = fjpdf::find_paper(name);
      if (!o.paper) return bad_usage("unknown paper size '" + name + "' (libpaper knows " + fjpdf::paper_names() + ")");
    } else if (a == "--offset" || a.rfind("--offset=", 0) == 0) {
      std::string text;
      if (!value(text)) return bad_usage("--offset needs X,Y in millimetres");
      if (!parse_offset(text, o.offset))
        return bad_usage("invalid offset '" + text + "' (X,Y in millimetres, such as 1.5,-2)");
    } else {
      return bad_usage("unknown option '" + a + "'");
    }
  }
  return 0;
}

int run(const Options& o) {
  std::string stream;
  if (o.input.empty()) {
    if (!read_all(stdin, stream)) return fail("cannot read standard input");
  } else {
    std::FILE* f = std::fopen(o.input.c_str(), "rb");
    if (!f) return fail("cannot read '" + o.input + "': " + std::strerror(errno));
    bool ok = read_all(f, stream);
    std::fclose(f);
    if (!ok) return fail("cannot read '" + o.input + "'");
  }

  std::vector<fjpdf::Page> pages = fjpdf::interpret(stream);
  if (pages.empty()) return fail("the input holds no page to print");
  for (size_t p = 0; p < pages.size(); ++p)
    if (std::string why = fjpdf::does_not_fit(pages[p], *o.paper); !why.empty())
      return fail("page " + std::to_string(p + 1) + ": " + why);
  if (o.png && pages.size() > 1 && o.output.empty())
    return fail(std::to_string(pages.size()) +
                " pages, and a PNG holds one: use -o FILE for one file per page");

  std::string error;
  fjpdf::FontsPtr fonts = fjpdf::load_fonts(error);
  if (!fonts) return fail(error);

  if (!o.png) {
    std::string pdf;
    if (!fjpdf::render_pdf(pages, *o.paper, *fonts, pdf, error, o.offset)) return fail(error);
    if (!write_file(o.output, pdf, error)) return fail(error);
    return 0;
  }
  for (size_t p = 0; p < pages.size(); ++p) {
    std::string png;
    if (!fjpdf::render_png(pages[p], *o.paper, *fonts, kPngDpi, png, error, o.offset)) return fail(error);
    std::string path = pages.size() > 1 ? numbered(o.output, p + 1) : o.output;
    if (!write_file(path, png, error)) return fail(error);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int status = parse(argc, argv, o);
  if (status < 0) {
    // --help, --version: their text delivered in full, as a GNU tool checks
    // it at the close.
    bool ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
    int error = errno;
    if (std::fclose(stdout) != 0 && ok) ok = false, error = errno;
    return ok ? 0 : fail(std::string("cannot write to standard output: ") + std::strerror(error));
  }
  if (status) return status;
  if (o.output.empty() && isatty(STDOUT_FILENO))
    return bad_usage(std::string("will not write a ") + (o.png ? "PNG" : "PDF") +
                     " to a terminal: use -o FILE or a pipe");
  if (!o.paper) {
    std::string warning;
    o.paper = fjpdf::system_paper(&warning);
    if (!warning.empty()) std::fprintf(stderr, "%s: %s\n", kName, warning.c_str());
  }
  status = run(o);
  fjpdf::release_font_caches();
  return status;
}
