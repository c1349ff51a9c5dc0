#include "catalogue/walk.h"

int recursion;

void scan_root(char*) {}
void show_dir(char*) {}
