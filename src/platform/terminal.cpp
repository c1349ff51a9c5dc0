// The terminal backend (ncursesw). Until it is written the program runs headless.
#include "platform/terminal.h"

namespace dos {

Terminal open_terminal() { return {}; }

}  // namespace dos
