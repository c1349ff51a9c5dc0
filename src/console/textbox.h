// Framed boxes: the frame and caption of every box on the screen.
#pragma once

void clear_window();
void textbox(int left, int top, int right, int bottom, int style, const char* message);
