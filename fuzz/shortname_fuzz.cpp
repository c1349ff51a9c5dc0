// Any host names of one directory (the input split at NUL bytes, as a
// directory holds them: each name once, without "/"): every name gets an 8.3
// name of allowed characters, padded with NULs, and no two get the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive/shortname.h"

namespace {

bool valid(const dos::ShortName& n) {
  size_t len = strnlen(n.data(), n.size());
  if (len == 0 || len > 12) return false;
  for (size_t i = len; i < n.size(); ++i)
    if (n[i] != 0) return false;
  const char* dot = static_cast<const char*>(std::memchr(n.data(), '.', len));
  size_t name = dot ? static_cast<size_t>(dot - n.data()) : len;
  size_t ext = dot ? len - name - 1 : 0;
  if (name < 1 || name > 8 || ext > 3 || (dot && ext == 0)) return false;
  for (size_t i = 0; i < len; ++i) {
    unsigned char c = static_cast<unsigned char>(n[i]);
    if (c < 0x20 || c == 0x7F || ((c != '.' || i != name) && std::strchr("\"*+,/:;<=>?[\\]| .", c))) return false;
    if (c >= 'a' && c <= 'z') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::set<std::string> names;
  std::string_view s(reinterpret_cast<const char*>(data), size);
  for (size_t at = 0; at <= s.size();) {
    size_t end = s.find('\0', at);
    if (end == std::string_view::npos) end = s.size();
    std::string n(s.substr(at, end - at));
    if (!n.empty() && n.find('/') == std::string::npos && n.size() <= 255) names.insert(n);
    at = end + 1;
  }
  std::vector<std::string_view> host(names.begin(), names.end());
  std::vector<dos::ShortName> out;
  dos::assign_short_names(host, out);
  if (out.size() != host.size()) std::abort();
  std::set<std::string> seen;
  for (const dos::ShortName& n : out) {
    if (!valid(n)) std::abort();
    if (!seen.insert(n.data()).second) std::abort();
  }
  return 0;
}
