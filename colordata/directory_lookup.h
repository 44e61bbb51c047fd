// Finding the color directory and forming the paths the modes work with.
#pragma once

// Reads the KR_HUE line of KR_DATA.DAT in the current directory into the
// path buffer. Ends the program with error 2 when the file cannot be opened
// and with error 9 when it holds no usable KR_HUE line.
void look_up_color_directory();

// Takes a directory text given on the command line; false if it is longer
// than the path buffer can hold with a file name after it.
bool take_color_directory(const char* directory);

// Appends one backslash to the path buffer and forms the color file path.
void build_paths();
