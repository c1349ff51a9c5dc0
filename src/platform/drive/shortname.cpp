// Short names, DOS upper case and the DOS rules for file names.
#include "platform/drive/shortname.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/cp437.h"
#include "platform/drive/radix.h"

namespace dos {

namespace {

// Small letters of the code page and their capitals.
const unsigned char kCapitals[][2] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
    {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
};

// Upper case of a code point, for the scripts code page 437 draws from.
uint32_t unicode_upper(uint32_t cp) {
  if (cp >= 'a' && cp <= 'z') return cp - 32;
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 32;
  if (cp >= 0x3B1 && cp <= 0x3C9 && cp != 0x3C2) return cp - 32;
  return cp;
}

// Characters that no DOS file name may hold (besides controls and blanks).
constexpr std::array<bool, 256> kForbidden = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  t[0x7F] = true;
  for (const char* p = "\"*+,/:;<=>?[\\]| ."; *p; ++p) t[static_cast<unsigned char>(*p)] = true;
  return t;
}();

bool forbidden(unsigned char c) { return kForbidden[c]; }

// What a host name gives towards its short name.
struct Form {
  bool direct = false;  // an 8.3 name once upper-cased
  ShortName name{};     // that name, when direct
  char basis[7] = {};   // the first 6 characters of the name part, without blanks or dots
  char ext[4] = {};     // the first 3 characters of the last extension
  std::string chars;    // the whole name in code page 437, upper case
};

// analyse() for a name all in ASCII that is not an 8.3 name: only the
// basis and the extension, straight from the name (blanks dropped, dots
// kept, as in the whole-name form).
void analyse_ascii(std::string_view host, Form& f) {
  f.direct = false;
  size_t size = host.size(), first = 0;
  while (first < size && (host[first] == '.' || host[first] == ' ')) ++first;
  size_t last = host.rfind('.');
  size_t end = last != std::string_view::npos && last >= first ? last : size;
  auto dos_char = [](char ch) {
    unsigned char c = static_cast<unsigned char>(ascii_upper(static_cast<unsigned char>(ch)));
    return static_cast<char>(forbidden(c) ? '_' : c);
  };
  size_t b = 0;
  for (size_t i = first; i < end && b < 6; ++i)
    if (host[i] != '.' && host[i] != ' ') f.basis[b++] = dos_char(host[i]);
  if (b == 0) f.basis[b++] = '_';
  f.basis[b] = 0;
  size_t e = 0;
  for (size_t i = end + 1; i < size && e < 3; ++i)
    if (host[i] != ' ') f.ext[e++] = dos_char(host[i]);
  f.ext[e] = 0;
}

void analyse(std::string_view host, Form& f) {
  std::string& chars = f.chars;
  chars.resize(host.size());
  size_t len = 0;
  bool lossy = false;
  for (size_t i = 0; i < host.size();) {
    unsigned char c = static_cast<unsigned char>(host[i]);
    uint32_t cp = c < 0x80 ? host[i++] : next_utf8(host, i);
    if (cp < 0x80) {
      c = static_cast<unsigned char>(ascii_upper(int(cp)));
    } else if (int up = unicode_to_cp437(unicode_upper(cp)); up >= 0) {
      c = static_cast<unsigned char>(up);
    } else if (int low = unicode_to_cp437(cp); low >= 0) {
      c = static_cast<unsigned char>(low);
    } else {
      c = '_';
      lossy = true;
    }
    if (c == ' ') {
      lossy = true;
      continue;
    }
    if (c != '.' && forbidden(c)) {
      c = '_';
      lossy = true;
    }
    chars[len++] = static_cast<char>(c);
  }
  chars.resize(len);
  size_t first_dot = chars.find('.');
  size_t last_dot = chars.rfind('.');
  size_t start = chars.find_first_not_of('.');
  if (start == std::string::npos) start = len;

  f.direct = false;
  if (!lossy && start == 0) {
    bool ok = first_dot == std::string::npos ? len >= 1 && len <= 8
                                             : first_dot == last_dot && first_dot >= 1 && first_dot <= 8 &&
                                                   len - first_dot - 1 >= 1 && len - first_dot - 1 <= 3;
    if (ok) {
      f.direct = true;
      f.name = ShortName{};
      std::memcpy(f.name.data(), chars.data(), len);
      f.name[len] = 0;
    }
  }
  size_t end = last_dot != std::string::npos && last_dot >= start ? last_dot : len;
  size_t b = 0;
  for (size_t i = start; i < end && b < 6; ++i)
    if (chars[i] != '.') f.basis[b++] = chars[i];
  if (b == 0) f.basis[b++] = '_';
  f.basis[b] = 0;
  size_t e = 0;
  for (size_t i = end + 1; i < len && e < 3; ++i) f.ext[e++] = chars[i];
  f.ext[e] = 0;
}

ShortName tailed(const Form& f, unsigned n) {
  char digits[12];
  int nd = 0;
  for (unsigned v = n; nd == 0 || v; v /= 10) digits[nd++] = static_cast<char>('0' + v % 10);
  std::reverse(digits, digits + nd);
  size_t basis = std::strlen(f.basis), ext = std::strlen(f.ext);
  size_t keep = std::min(basis, nd < 7 ? static_cast<size_t>(7 - nd) : 0);
  char s[32];
  size_t len = keep;
  std::memcpy(s, f.basis, keep);
  s[len++] = '~';
  std::memcpy(s + len, digits, static_cast<size_t>(nd));
  len += static_cast<size_t>(nd);
  if (ext) {
    s[len++] = '.';
    std::memcpy(s + len, f.ext, ext);
    len += ext;
  }
  ShortName out{};
  std::memcpy(out.data(), s, std::min<size_t>(len, 12));
  return out;
}

// Whether every byte of a name is ASCII, eight at a time.
bool all_ascii(std::string_view host) {
  uint64_t high = 0;
  size_t i = 0;
  for (; i + 8 <= host.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, host.data() + i, 8);
    high |= w;
  }
  for (; i < host.size(); ++i) high |= static_cast<unsigned char>(host[i]);
  return (high & 0x8080808080808080ull) == 0;
}

// Whether a name all in ASCII is an 8.3 name once upper-cased, as analyse()
// would find, and that name; -1 when the name is not all ASCII.
int ascii_direct(std::string_view host, ShortName& name) {
  size_t len = host.size(), dot = std::string_view::npos;
  if (len > 12) return all_ascii(host) ? 0 : -1;  // too long for 8.3
  bool ok = len >= 1;
  for (size_t i = 0; i < len; ++i) {
    unsigned char c = static_cast<unsigned char>(host[i]);
    if (c >= 0x80) return -1;
    if (c == '.') {
      ok = ok && dot == std::string_view::npos && i >= 1 && i <= 8;
      dot = i;
    } else if (forbidden(c)) {
      ok = false;
    }
    if (ok) name[i] = static_cast<char>(ascii_upper(c));
  }
  if (dot == std::string_view::npos)
    ok = ok && len <= 8;
  else
    ok = ok && len - dot - 1 >= 1 && len - dot - 1 <= 3;
  if (ok) name[len] = 0;
  return ok ? 1 : 0;
}

// The first 12 bytes of a name padded with NULs, hashed.
size_t hash(const char* key) {
  uint64_t w0;
  uint32_t w1;
  std::memcpy(&w0, key, 8);
  std::memcpy(&w1, key + 8, 4);
  uint64_t h = w0 * 0x9E3779B97F4A7C15ull ^ w1;
  h = (h ^ h >> 33) * 0xFF51AFD7ED558CCDull;
  return static_cast<size_t>(h ^ h >> 33);
}

// A set of short names, for one directory at a time: open addressing,
// each slot a name of at most 12 characters, padded with NULs, and the
// number kept for it, in 16 bytes. It grows as names come (the names of a
// large directory often share a few bases), never past half full.
class NameSet {
 public:
  void reset() {
    slots_.assign(16, Slot{});
    held_ = 0;
  }
  // The number kept for a name; a name not yet held is added with 0 when add.
  unsigned* find(const char* name, bool add) {
    char key[16] = {};
    std::memcpy(key, name, strnlen(name, 12));
    Slot& s = slot(key);
    if (s.name[0] != 0) return &s.count;
    if (!add) return nullptr;
    if (2 * (held_ + 1) > slots_.size()) {
      grow();
      return find(name, add);
    }
    std::memcpy(s.name, key, sizeof s.name);
    ++held_;
    return &s.count;
  }

 private:
  struct Slot {
    char name[12];
    unsigned count;
  };
  // The slot holding key, or the empty one where it would go.
  Slot& slot(const char* key) {
    size_t mask = slots_.size() - 1;
    for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.name[0] == 0 || std::memcmp(s.name, key, sizeof s.name) == 0) return s;
    }
  }
  void grow() {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.name[0] != 0) slot(s.name) = s;
  }
  std::vector<Slot> slots_;
  size_t held_ = 0;
};

// The short names given so far in one directory, as indices of the names
// (each held once, padded with NULs), 4 bytes a slot.
class TakenNames {
 public:
  // No name held, room for expected of names.
  void reset(size_t expected, const std::vector<ShortName>& names) {
    names_ = &names;
    size_t cap = 16;
    while (cap < 2 * expected) cap *= 2;
    slots_.assign(cap, 0);
  }
  // The slot of a name: 0 when it is not held, else one more than the index
  // of the name that holds it.
  uint32_t& find(const ShortName& name) {
    size_t mask = slots_.size() - 1;
    for (size_t i = hash(name.data()) & mask;; i = (i + 1) & mask) {
      uint32_t& s = slots_[i];
      if (s == 0 || std::memcmp((*names_)[s - 1].data(), name.data(), name.size()) == 0) return s;
    }
  }

 private:
  const std::vector<ShortName>* names_ = nullptr;
  std::vector<uint32_t> slots_;
};

// How many bytes a and b share at their start, at most limit; eight at a
// time.
size_t shared_prefix(std::string_view a, std::string_view b, size_t limit) {
  size_t k = 0;
  for (; k + 8 <= limit; k += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + k, 8);
    std::memcpy(&y, b.data() + k, 8);
    if (x != y) return k + static_cast<size_t>(__builtin_ctzll(x ^ y) / 8);
  }
  while (k < limit && a[k] == b[k]) ++k;
  return k;
}

// Indices of host names put in byte order of their names: by the 8 bytes
// past the prefix they all share, as a big-endian number (NULs past a
// name's end), and by the whole names where those are equal. A large
// directory's numbers go in order by a counting pass over each byte that
// differs between them.
void sort_by_name(const std::vector<std::string_view>& host, std::vector<uint32_t>& order) {
  std::string_view first = host[order[0]];
  size_t shared = first.size();
  for (size_t i : order) shared = shared_prefix(host[i], first, std::min(shared, host[i].size()));
  using Key = std::pair<uint64_t, uint32_t>;
  static std::vector<Key> keys, scratch;
  keys.resize(order.size());
  uint64_t differ = 0;
  for (size_t j = 0; j < order.size(); ++j) {
    std::string_view h = host[order[j]];
    uint64_t w = 0;
    std::memcpy(&w, h.data() + shared, std::min<size_t>(8, h.size() - shared));
    keys[j] = {__builtin_bswap64(w), order[j]};
    differ |= keys[j].first ^ keys[0].first;
  }
  auto by_name = [&](const Key& a, const Key& b) {
    return a.first != b.first ? a.first < b.first : host[a.second] < host[b.second];
  };
  if (keys.size() < 1024) {
    std::sort(keys.begin(), keys.end(), by_name);
  } else {
    std::vector<int> places;
    for (int shift = 0; shift < 64; shift += 8)
      if (differ >> shift & 255) places.push_back(shift);
    radix_passes(keys, scratch, places, [](const Key& k, int shift) { return k.first >> shift & 255; });
    // Runs of equal numbers by their whole names.
    for (size_t j = 0; j < keys.size();) {
      size_t end = j + 1;
      while (end < keys.size() && keys[end].first == keys[j].first) ++end;
      if (end - j > 1)
        std::sort(keys.begin() + static_cast<std::ptrdiff_t>(j), keys.begin() + static_cast<std::ptrdiff_t>(end),
                  by_name);
      j = end;
    }
  }
  for (size_t j = 0; j < order.size(); ++j) order[j] = keys[j].second;
}

}  // namespace

unsigned char dos_upper(unsigned char c) {
  if (c < 0x80) return static_cast<unsigned char>(ascii_upper(c));
  for (const auto& pair : kCapitals)
    if (pair[0] == c) return pair[1];
  return c;
}

bool same_dos_name(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (dos_upper(static_cast<unsigned char>(*a)) != dos_upper(static_cast<unsigned char>(*b))) return false;
    if (!*a) return true;
  }
}

void assign_short_names(const std::vector<std::string_view>& host, std::vector<ShortName>& out) {
  size_t n = host.size();
  out.assign(n, ShortName{});
  // The scratch below is static, its capacity kept from one directory to
  // the next of a walk; nothing of a call's names survives into the next.
  static std::vector<uint32_t> pending, direct;  // indices

  // Upper-cased 8.3 names first; of two that are equal, the first in byte
  // order keeps it.
  static Form f;
  pending.clear();  // names that need a tail
  direct.clear();
  static std::vector<bool> ascii;
  ascii.assign(n, true);
  for (size_t i = 0; i < n; ++i) {
    int quick = ascii_direct(host[i], out[i]);
    if (quick < 0) {
      ascii[i] = false;
      analyse(host[i], f);
      quick = f.direct;
      if (f.direct) out[i] = f.name;
    }
    (quick ? direct : pending).push_back(static_cast<uint32_t>(i));
  }
  static TakenNames taken;  // names held (at most n)
  static NameSet next;      // tails given per basis and extension
  taken.reset(n, out);
  for (size_t i : direct) {
    uint32_t& holder = taken.find(out[i]);
    if (holder == 0) {
      holder = static_cast<uint32_t>(i + 1);
    } else if (size_t j = holder - 1; host[i] < host[j]) {
      holder = static_cast<uint32_t>(i + 1);
      pending.push_back(static_cast<uint32_t>(j));
    } else {
      pending.push_back(static_cast<uint32_t>(i));
    }
  }
  if (pending.empty()) return;
  sort_by_name(host, pending);
  next.reset();
  for (size_t i : pending) {
    if (ascii[i])
      analyse_ascii(host[i], f);
    else
      analyse(host[i], f);
    char key[13] = {};
    size_t b = std::strlen(f.basis);
    std::memcpy(key, f.basis, b);
    key[b] = '.';
    std::memcpy(key + b + 1, f.ext, std::strlen(f.ext));
    unsigned& k = *next.find(key, true);
    uint32_t* slot;
    do {
      out[i] = tailed(f, ++k);
      slot = &taken.find(out[i]);
    } while (*slot != 0);
    *slot = static_cast<uint32_t>(i + 1);
  }
}

bool dos_file_name(std::string_view typed, ShortName& out) {
  std::string name, ext;
  bool in_ext = false;
  for (char ch : typed) {
    unsigned char c = dos_upper(static_cast<unsigned char>(ch));
    if (c == '.') {
      if (in_ext) return false;
      in_ext = true;
      continue;
    }
    if (forbidden(c)) return false;
    (in_ext ? ext : name) += static_cast<char>(c);
  }
  if (name.empty()) return false;
  name.resize(std::min<size_t>(name.size(), 8));
  ext.resize(std::min<size_t>(ext.size(), 3));
  static const char* const kDevices[] = {"CON",  "AUX",  "PRN",  "NUL",  "COM1", "COM2",
                                         "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
  for (const char* d : kDevices)
    if (name == d) return false;
  std::string s = name;
  if (!ext.empty()) {
    s += '.';
    s += ext;
  }
  out = ShortName{};
  std::memcpy(out.data(), s.data(), s.size());
  return true;
}

}  // namespace dos
