// libarchive, loaded only when a container is met: archive_loader.cpp
// defines the libarchive calls container.cpp makes, each passing on to the
// shared library opened by its soname on first use, so a start that meets
// no container loads neither it nor the compression libraries behind it.
#pragma once

namespace dos::image {

// The soname opened.
extern const char* const kArchiveLibrary;

// Why libarchive could not be loaded, once a container asked for it; null
// while it is loaded or has not been needed yet.
const char* archive_load_error();

}  // namespace dos::image
