// liblzma, loaded only when an xz stream or a 7z archive is met:
// lzma_loader.cpp defines the liblzma calls the containers' own readers
// make, passing them on to the shared library opened by its soname on
// first use, so a start that meets neither does not load it.
#pragma once

namespace dos::image {

// The soname opened.
extern const char* const kLzmaLibrary;

// Opens liblzma, once; false when it cannot be loaded, and then
// lzma_load_error says why.
bool lzma_load();

// Why liblzma could not be loaded, once a container asked for it; null
// while it is loaded or has not been needed yet.
const char* lzma_load_error();

}  // namespace dos::image
