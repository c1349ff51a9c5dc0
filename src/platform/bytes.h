// Little-endian fields of the structures on a disk, as the FAT reader and
// the image decoders take them apart. Inline: there is no bytes.cpp.
#pragma once
#include <cstdint>

namespace dos {

inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) { return uint32_t(le16(p)) | uint32_t(le16(p + 2)) << 16; }

}  // namespace dos
