// Messages for whoever runs the program without a terminal.
#pragma once

namespace dos {

// Headless, writes the message as one line to standard error; on a terminal
// it does nothing (the screen shows it).
void diag(const char* message);

}  // namespace dos
