// Console output of the program: plain texts and reports with names filled in.
#pragma once

void print(const char* text);
// Prints `format`, filling each %s with a text and each %d with an int.
void print_format(const char* format, ...);
