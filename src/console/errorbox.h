// The modal error box, and the screen-save area it shares with the form.
#pragma once

extern char save[1000];

int error_message(const char* message);
