// zlib, loaded only when an MFI image or a zip of KryoFlux streams is met:
// zlib_loader.cpp defines the zlib calls mfi.cpp and kryoflux_zip.cpp make,
// passing them on to the shared library opened by its soname on first use,
// so a start that meets neither does not load it.
#pragma once

namespace dos::image {

// The soname opened.
extern const char* const kZlibLibrary;

// Why zlib could not be loaded, once an MFI track asked for it; null while
// it is loaded or has not been needed yet.
const char* zlib_load_error();

}  // namespace dos::image
