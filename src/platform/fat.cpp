// FAT disk images: not yet written.
#include "platform/drive.h"

namespace dos {

std::unique_ptr<Drive> open_fat_image(const char*) { return nullptr; }

}  // namespace dos
