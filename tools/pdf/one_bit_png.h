// A black-and-white PNG written as its rows are ready: 1-bit grey, each row
// unfiltered (filters gain nothing on bits), the pixels deflated by zlib's
// fast search as the rows come.
#pragma once
#include <zlib.h>

#include <string>
#include <vector>

namespace fjpdf {

class OneBitPng {
 public:
  // Appends the signature, the header and the resolution (dpi, so that a
  // viewer shows the page true to size) of a w by h picture to out, which
  // must outlive the writer.
  OneBitPng(int w, int h, int dpi, std::string& out);
  ~OneBitPng();
  OneBitPng(const OneBitPng&) = delete;
  OneBitPng& operator=(const OneBitPng&) = delete;

  // The next n rows, as the ink of an A8 surface (a byte of coverage a
  // pixel, rows `stride` bytes apart): black where ink covers at least half
  // a pixel, white elsewhere. False, with the reason in error, when zlib
  // fails (then and after, nothing more is written).
  bool rows(const unsigned char* ink, int stride, int n, std::string& error);
  // Ends the pixels and the picture, once every row was given.
  bool finish(std::string& error);

 private:
  bool drain(int flush, std::string& error);

  int w_;
  std::string& out_;
  z_stream z_{};
  bool open_ = false;              // deflateInit succeeded
  const char* fault_ = nullptr;    // why nothing more is written
  std::vector<unsigned char> row_, packed_;
};

}  // namespace fjpdf
