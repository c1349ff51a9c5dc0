// The catalogue as a list: CSV rows, a JSON line, a row of the disks' CSV
// or a section of the shelf page for each disk, built as the walk goes and
// handed over whole once the walk is over, so that a disk the walk gives up
// on leaves nothing behind.
#include "catalogue/listing.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "catalogue/shelf_page.h"
#include "dos/drives.h"

const char kListHeader[] = "disk,title,path,type,size,date,time,long_name,attributes\r\n";
const char kDisksHeader[] =
    "disk,title,label,serial,filesystem,format,geometry,capacity,free,count,missing,sha256,same_as\r\n";

namespace {

ListFormat format;
std::string disk_text, title_text;  // UTF-8
std::string row_head;               // a CSV row's first two fields, and their commas
std::vector<std::string> path;      // the directories down to the current one, UTF-8
// The disk's rows, or its entries' objects: the block being written, and
// the full ones before it, so that a long list is never copied as it grows;
// or, where the caller takes them as they fill, the block alone.
std::string text;
std::vector<std::string> full;
void (*written_out)(const std::string& block) = nullptr;
constexpr size_t kBlock = 1 << 20;

// Starts the next block once this one holds kBlock bytes.
void next_block() {
  if (text.size() < kBlock) return;
  if (written_out) {
    written_out(text);
    text.clear();
    return;
  }
  full.push_back(std::move(text));
  text = std::string();
  text.reserve(kBlock + 4096);  // an entry more
}

// The blocks, all of them, for the caller to write out in order.
std::vector<std::string> take_blocks() {
  std::vector<std::string> out = std::move(full);
  full.clear();
  if (!text.empty()) out.push_back(std::move(text));
  text.clear();
  return out;
}

// Whether 8 bytes hold one of value (a byte repeated 8 times), or one
// below limit's byte (at most 0x80).
constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
bool holds(uint64_t w, uint64_t value) {
  uint64_t x = w ^ value;
  return ((x - kOnes) & ~x & kHighs) != 0;
}
bool holds_below(uint64_t w, uint64_t limit) { return ((w - limit) & ~w & kHighs) != 0; }

// How many bytes of s from the start skip no test: the length of whole
// words of 8 in which test finds nothing.
template <typename Test>
size_t words_without(std::string_view s, Test test) {
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (test(w)) break;
  }
  return i;
}

// The length of the ASCII bytes s begins with.
size_t ascii_prefix(std::string_view s) {
  size_t ascii = words_without(s, [](uint64_t w) { return (w & kHighs) != 0; });
  while (ascii < s.size() && static_cast<unsigned char>(s[ascii]) < 0x80) ++ascii;
  return ascii;
}

// Host bytes as UTF-8: a byte that begins no well-formed character (a
// stray continuation, an overlong form, a surrogate, past U+10FFFF)
// becomes U+FFFD. Text that is UTF-8 already is s itself; else the text
// made in fixed.
std::string_view valid_utf8(std::string_view s, std::string& fixed) {
  size_t ascii = ascii_prefix(s);
  if (ascii == s.size()) return s;
  for (size_t i = ascii; i < s.size();)
    if (dos::next_utf8(s, i) == dos::kNotUtf8) {
      std::string& out = fixed;
      out.clear();
      out.reserve(s.size());
      out.append(s.substr(0, ascii));
      for (size_t j = ascii; j < s.size();) {
        size_t from = j;
        if (dos::next_utf8(s, j) == dos::kNotUtf8)
          out += "\xEF\xBF\xBD";
        else
          out.append(s.substr(from, j - from));
      }
      return out;
    }
  return s;
}

std::string valid_utf8(std::string_view s) {
  std::string fixed;
  return std::string(valid_utf8(s, fixed));
}

// A control character of valid UTF-8 text at i (C0, DEL, C1); its length.
size_t control_at(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x20 || c == 0x7F) return 1;
  if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0) return 2;
  return 0;
}

// A CSV field: quoted when it holds a comma or a quote, its quotes doubled.
// A control character shows as "_", so that every entry is one line and
// none reaches a terminal.
// Whether 8 bytes may hold a quote or begin a control character.
bool quote_or_control(uint64_t w) {
  return holds_below(w, 0x20 * kOnes) || holds(w, 0x7F * kOnes) || holds(w, 0xC2 * kOnes) || holds(w, '"' * kOnes);
}

void csv_field(std::string& out, std::string_view s) {
  // Most fields hold none of these: they go as they are.
  size_t plain = words_without(s, [](uint64_t w) { return quote_or_control(w) || holds(w, ',' * kOnes); });
  for (; plain < s.size(); ++plain) {
    unsigned char c = static_cast<unsigned char>(s[plain]);
    if (c < 0x20 || c == 0x7F || c == 0xC2 || c == ',' || c == '"') break;
  }
  if (plain == s.size()) {
    out += s;
    return;
  }
  bool quote = s.find_first_of(",\"", plain) != std::string_view::npos;
  if (quote) out += '"';
  // Runs without a quote or a control character go as they are.
  for (size_t i = 0; i < s.size();) {
    size_t run = i + words_without(s.substr(i), quote_or_control);
    while (run < s.size() && s[run] != '"' && !control_at(s, run)) ++run;
    out.append(s.substr(i, run - i));
    i = run;
    if (i == s.size()) break;
    if (size_t n = control_at(s, i)) {
      out += '_';
      i += n;
    } else {
      out += "\"\"";
      ++i;
    }
  }
  if (quote) out += '"';
}

// The last width decimal digits of v at p (every field of a packed date or
// time fits its width).
void put_digits(char* p, int width, unsigned v) {
  for (int i = width - 1; i >= 0; --i, v /= 10) p[i] = static_cast<char>('0' + v % 10);
}

// A JSON string, every control character escaped.
void json_string(std::string& out, std::string_view s) {
  out += '"';
  for (size_t i = 0; i < s.size();) {
    if (size_t n = control_at(s, i)) {
      unsigned c = n == 1 ? static_cast<unsigned char>(s[i]) : static_cast<unsigned char>(s[i + 1]);
      const char* named = c == '\b' ? "\\b" : c == '\f' ? "\\f" : c == '\n' ? "\\n" : c == '\r' ? "\\r"
                          : c == '\t' ? "\\t" : nullptr;
      char esc[8];
      if (!named) std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += named ? named : esc;
      i += n;
      continue;
    }
    if (s[i] == '"' || s[i] == '\\') out += '\\';
    out += s[i++];
  }
  out += '"';
}

// An entry's attribute bits as letters, in the bits' order: R read-only,
// H hidden, S system, V the label, D a directory, A archive.
std::string_view attribute_letters(uint8_t a, char (&letters)[6]) {
  size_t n = 0;
  static const std::pair<uint8_t, char> kLetters[] = {{dos::FA_RDONLY, 'R'}, {dos::FA_HIDDEN, 'H'},
                                                      {dos::FA_SYSTEM, 'S'}, {dos::FA_LABEL, 'V'},
                                                      {dos::FA_DIREC, 'D'},  {dos::FA_ARCH, 'A'}};
  for (auto [bit, letter] : kLetters)
    if (a & bit) letters[n++] = letter;
  return {letters, n};
}

}  // namespace

std::string list_header(ListFormat f) {
  switch (f) {
    case ListFormat::csv:
      return kListHeader;
    case ListFormat::disks:
      return kDisksHeader;
    case ListFormat::html:
      return shelf_page_head();
    case ListFormat::json:
      break;
  }
  return "";
}

std::string list_footer(ListFormat f) { return f == ListFormat::html ? shelf_page_foot() : ""; }

void list_begin(ListFormat f, const char* disk, const char* title, void (*out)(const std::string& block)) {
  format = f;
  written_out = f == ListFormat::csv ? out : nullptr;
  disk_text = valid_utf8(disk);
  title_text = valid_utf8(dos::cp437_to_utf8(title));
  row_head.clear();
  for (const std::string* f : {&disk_text, &title_text}) {
    csv_field(row_head, *f);
    row_head += ',';
  }
  path.clear();
  text.clear();
  // The first block whole at once, as the ones after it, not grown by
  // copying; the pages no entry reaches are never touched.
  if (f != ListFormat::disks) text.reserve(kBlock + 4096);
  full.clear();
}

void list_entry(int depth, const dos::ffblk* ff) {
  if (format == ListFormat::disks) return;
  bool label = ff && (ff->ff_attrib & dos::FA_LABEL);
  bool dir = !ff || (!label && (ff->ff_attrib & dos::FA_DIREC));
  char letters[6], size_digits[10], date_text[] = "0000-00-00", time_text[] = "00:00:00";
  std::string_view size, date, time, long_name, attributes = attribute_letters(ff ? ff->ff_attrib : dos::FA_DIREC, letters);
  static std::string where, fixed;  // the path; a long name made valid UTF-8
  where.clear();
  if (ff) {
    size_t keep = static_cast<size_t>(depth > 0 ? depth : 0);
    if (dir) keep = keep > 0 ? keep - 1 : 0;
    if (path.size() > keep) path.resize(keep);
    for (const std::string& p : path) where.append("\\").append(p);
    // The name in UTF-8, which every glyph of the code page has.
    where += '\\';
    size_t name_at = where.size();
    std::string_view name(ff->ff_name, strnlen(ff->ff_name, 13));
    if (ascii_prefix(name) == name.size()) {
      where += name;
    } else {
      for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x80) where += c;
        else dos::append_utf8(where, dos::cp437_to_unicode(static_cast<uint8_t>(c)));
      }
    }
    if (dir) path.emplace_back(where, name_at);
    // Stored values as they are, dates or not; none where the file system
    // keeps no dates.
    if (dos::found_dated()) {
      unsigned d = ff->ff_fdate, t = ff->ff_ftime;
      put_digits(&date_text[0], 4, 1980 + (d >> 9));
      put_digits(&date_text[5], 2, d >> 5 & 15);
      put_digits(&date_text[8], 2, d & 31);
      put_digits(&time_text[0], 2, t >> 11);
      put_digits(&time_text[3], 2, t >> 5 & 63);
      put_digits(&time_text[6], 2, (t & 31) * 2);
      date = {date_text, 10};
      time = {time_text, 8};
    }
    if (!dir && !label) {
      auto [end, ec] = std::to_chars(size_digits, size_digits + sizeof size_digits, static_cast<uint32_t>(ff->ff_fsize));
      size = {size_digits, static_cast<size_t>(end - size_digits)};
    }
    long_name = valid_utf8(dos::found_long_view(), fixed);
  } else {
    path.clear();
    where = '\\';
  }
  const char* type = label ? "label" : dir ? "dir" : "file";
  if (format == ListFormat::html) {
    if (ff)
      shelf_page_entry(text, where, type, std::string(size), std::string(date), std::string(time), std::string(long_name),
                       std::string(attributes));
    return;
  }
  if (format == ListFormat::csv) {
    text += row_head;
    csv_field(text, where);
    text += ',';
    text += type;
    for (std::string_view f : {size, date, time, long_name, attributes}) {
      text += ',';
      csv_field(text, f);
    }
    text += "\r\n";
    next_block();
    return;
  }
  if (!text.empty() || !full.empty()) text += ',';
  text += "{\"path\":";
  json_string(text, where);
  text += ",\"type\":\"";
  text += type;
  text += "\",\"size\":";
  text += size.empty() ? std::string_view("null") : size;
  for (auto [key, value] : {std::pair{"date", &date}, std::pair{"time", &time}}) {
    text += ",\"";
    text += key;
    text += "\":";
    if (value->empty()) text += "null";
    else json_string(text, *value);
  }
  text += ",\"long_name\":";
  json_string(text, long_name);
  text += ",\"attributes\":\"";
  text += attributes;
  text += "\"}";
  next_block();
}

std::vector<std::string> list_end(const DiskFacts& f) {
  if (format == ListFormat::csv) return take_blocks();
  const std::string label = valid_utf8(dos::cp437_to_utf8(f.label)), same_as = valid_utf8(f.same_as);
  const std::string &disk = disk_text, &title = title_text;
  if (format == ListFormat::html) {
    std::string entries;
    for (const std::string& b : take_blocks()) entries += b;
    return {shelf_page_disk(disk_text, title_text, label, f, same_as, entries)};
  }
  if (format == ListFormat::disks) {
    std::string out;
    for (const std::string* v : {&disk, &title, &label, &f.serial, &f.filesystem, &f.format, &f.geometry}) {
      csv_field(out, *v);
      out += ',';
    }
    out += std::to_string(f.capacity) + ',' + std::to_string(f.free) + ',' + std::to_string(f.count) + ',' +
           std::to_string(f.missing) + ',' + f.sha256 + ',';
    csv_field(out, same_as);
    return {out + "\r\n"};
  }
  std::string out = "{\"disk\":";
  json_string(out, disk_text);
  for (auto [key, value] : {std::pair{"title", &title}, std::pair{"label", &label},
                            std::pair{"serial", &f.serial}, std::pair{"filesystem", &f.filesystem},
                            std::pair{"format", &f.format}, std::pair{"geometry", &f.geometry}}) {
    out += ",\"";
    out += key;
    out += "\":";
    json_string(out, *value);
  }
  out += ",\"capacity\":" + std::to_string(f.capacity) + ",\"free\":" + std::to_string(f.free) +
         ",\"count\":" + std::to_string(f.count) + ",\"missing\":" + std::to_string(f.missing) +
         ",\"sha256\":\"" + f.sha256 + "\",\"same_as\":";
  json_string(out, same_as);
  out += ",\"entries\":[";
  std::vector<std::string> pieces = take_blocks();
  pieces.insert(pieces.begin(), std::move(out));
  pieces.emplace_back("]}\n");
  return pieces;
}
