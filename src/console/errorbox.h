// The modal error box, and the screen-save area it shares with the form.
#pragma once

extern char save[1000];

// The short tone of a wrong answer: the error box's, and the line editor's
// at a Backspace with nothing to delete.
void beep();
int error_message(const char* message);
