// Code page 437 as Unicode, for drawing the printer's upper half (128-255).
#pragma once

namespace fjpdf {

// The look-alike of byte 128-255; byte 0-127 is returned unchanged.
char32_t cp437_to_unicode(unsigned char byte);

}  // namespace fjpdf
