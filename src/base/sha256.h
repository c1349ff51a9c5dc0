// SHA-256 (FIPS 180-4), for telling two disks apart by their bytes: fed in
// pieces of any size, its digest as 64 lower-case hex digits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace dos {

class Sha256 {
 public:
  Sha256();
  void update(const void* data, size_t n);
  // The digest of everything fed so far, in hex; the hash is used up.
  std::string hex();

 private:
  void block(const uint8_t* p);
  uint32_t h_[8];
  uint8_t buf_[64];
  size_t used_ = 0;    // bytes waiting in buf_
  uint64_t total_ = 0; // bytes fed
};

// The digest of n bytes at once.
std::string sha256_hex(const void* data, size_t n);

}  // namespace dos
