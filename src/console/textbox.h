// Framed boxes: the frame and caption of every box on the screen.
#pragma once

void clear_window();
void textbox(int left, int top, int right, int bottom, int style, const char* message);

// Opens a box in the usual way: whole-screen window, colours, frame and
// caption, then its inside made the window and cleared.
void open_box(int left, int top, int right, int bottom, int style, int foreground,
              int background, const char* caption);
