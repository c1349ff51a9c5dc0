// Mac Roman, Mac dates, Mac file types and free space, for MFS and HFS.
#include "platform/drive/fs/macintosh.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/cp437.h"
#include "platform/drive/shortname.h"

namespace dos::mac {
namespace {

// Mac Roman's upper half, 0x80 to 0xFF, as Unicode.
constexpr char16_t kRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

char32_t roman(uint8_t c) { return c == 0 ? 0xFFFD : c < 0x80 ? c : kRoman[c - 0x80]; }

// The extensions a PC gives the files of the usual Mac types.
struct TypeExtension {
  char type[5];
  char ext[4];
};
constexpr TypeExtension kTypes[] = {
    {"TEXT", "TXT"}, {"ttro", "TXT"}, {"PICT", "PCT"}, {"PNTG", "MAC"}, {"GIFf", "GIF"}, {"JPEG", "JPG"},
    {"TIFF", "TIF"}, {"EPSF", "EPS"}, {"PDF ", "PDF"}, {"RTF ", "RTF"}, {"SIT!", "SIT"}, {"SITD", "SIT"},
    {"SIT5", "SIT"}, {"ZIP ", "ZIP"}, {"BINA", "BIN"}, {"snd ", "SND"}, {"AIFF", "AIF"}, {"MooV", "MOV"},
    {"WAVE", "WAV"}, {"Midi", "MID"}, {"MIDI", "MID"}, {"WDBN", "DOC"}, {"W6BN", "DOC"}, {"W8BN", "DOC"},
    {"XLS4", "XLS"}, {"XLS5", "XLS"}, {"XLS8", "XLS"},
};

const char* type_extension(const uint8_t* type) {
  if (!type) return nullptr;
  for (const TypeExtension& t : kTypes)
    if (!std::memcmp(t.type, type, 4)) return t.ext;
  return nullptr;
}

// True when the name has an extension of its own: a dot with something on
// each side of it.
bool has_extension(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot > 0 && dot + 1 < name.size();
}

// Days from 1 January 1970 to the given day of the proleptic Gregorian
// calendar, and back.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = unsigned(y - era * 400);
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

void civil_from_days(int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = unsigned(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = int(int64_t(yoe) + era * 400 + (m <= 2));
}

}  // namespace

std::string roman_to_utf8(const uint8_t* text, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; i++) append_utf8(out, roman(text[i]));
  return out;
}

std::string roman_label(const uint8_t* text, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; i++) {
    char32_t u = roman(text[i]);
    int c = u < 0x20 || u == 0x7F ? -1 : u < 0x7F ? int(u) : unicode_to_cp437(u);
    out += char(c < 0 ? '_' : c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void set_date(uint32_t when, DirEntry& e) {
  static const int64_t k1904 = days_from_civil(1904, 1, 1);
  int64_t days = k1904 + when / 86400;
  uint32_t secs = when % 86400;
  int y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  e.dated = y >= 1980;
  if (!e.dated) {
    e.fdate = e.ftime = 0;
    return;
  }
  e.fdate = uint16_t((y - 1980) << 9 | m << 5 | d);
  e.ftime = uint16_t(secs / 3600 << 11 | secs / 60 % 60 << 5 | secs % 60 / 2);
}

void name_entries(std::vector<DirEntry>& entries, const std::vector<const uint8_t*>& types) {
  std::vector<std::string> names(entries.size());
  std::vector<std::string_view> views(entries.size());
  for (size_t i = 0; i < entries.size(); i++) {
    names[i] = entries[i].long_name;
    if (const char* ext = type_extension(types[i]); ext && !has_extension(names[i])) names[i] += '.' + std::string(ext);
    views[i] = names[i];
  }
  std::vector<ShortName> shorts;
  assign_short_names(views, shorts);
  for (size_t i = 0; i < entries.size(); i++) std::memcpy(entries[i].name, shorts[i].data(), sizeof entries[i].name);
}

void set_free(uint32_t free, uint32_t total, uint32_t block_bytes, dfree& out) {
  uint64_t spc = block_bytes / 512, avail = free, all = total;
  if (spc > 64) {
    avail = avail * spc / 64, all = all * spc / 64;
    spc = 64;
  }
  out.df_avail = uint16_t(std::min<uint64_t>(avail, 65535));
  out.df_total = uint16_t(std::min<uint64_t>(all, 65535));
  out.df_bsec = 512;
  out.df_sclus = uint16_t(spc);
}

}  // namespace dos::mac
