// Code page 437, the PC's character set, and its Unicode look-alikes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// Upper case as the C runtime's toupper gives it: a to z only.
constexpr int ascii_upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
// strupr of the C runtime: the text's a to z made A to Z, in place.
inline char* strupr(char* s) {
  for (char* p = s; *p; ++p) *p = static_cast<char>(ascii_upper(static_cast<unsigned char>(*p)));
  return s;
}

// The Unicode character that looks like CP437 code c on a PC screen
// (0x00 shows as a blank, 0x01 as ☺, 0xB2 as ▓, 0xFF as a no-break space).
char32_t cp437_to_unicode(uint8_t c);

// The CP437 code a typed character stands for, or -1 when CP437 has no such
// character. Only codes 32-126 and 128-255 come from here: 0-31 and 127
// are the control keys', whatever their glyphs.
int unicode_to_cp437(char32_t u);

// CP437 text, such as a DOS file name, as UTF-8: codes 0-127 are ASCII and
// stay as they are (control bytes stay controls), 128-255 become their
// look-alikes.
std::string cp437_to_utf8(std::string_view text);

// Appends u, a Unicode character (at most U+10FFFF), as UTF-8.
void append_utf8(std::string& out, char32_t u);

// The character of the UTF-8 sequence at text[i], with i moved past it.
// A byte that begins no well-formed sequence (a stray continuation byte, an
// overlong form, a surrogate, a character past U+10FFFF, a lead past F7, a
// sequence cut short) gives kNotUtf8, with i moved past the bytes read.
constexpr char32_t kNotUtf8 = 0xFFFFFFFF;
char32_t next_utf8(std::string_view text, size_t& i);

}  // namespace dos
