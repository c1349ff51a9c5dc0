// The depth-first walk of the chosen disk into the catalogue.
#pragma once

extern int recursion;

void scan_root(char* d);
void show_dir(char* d);
