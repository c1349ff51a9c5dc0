// The memory liblzma's decoders are given: their window (the dictionary,
// megabytes of it, of which a floppy's decoding writes the first one or
// two) on pages of 2 MiB where the system has them, so that it costs a
// fault or two instead of one a 4 KiB page; the rest as malloc gives it.
#pragma once
#include <lzma.h>

namespace dos::image {

// The allocator, for lzma_stream::allocator and lzma_properties_decode; it
// keeps no state, and may serve any number of streams at once.
const lzma_allocator* lzma_window();

}  // namespace dos::image
