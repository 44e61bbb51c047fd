// The names of Kairo's files and the patterns that find collection files:
// the one home of each, for kr_tints, the hosted programs and their tests.
#pragma once

// Kairo's data file, in the current directory; its KR_HUE line names the
// color directory.
constexpr char kDataFileName[] = "KR_DATA.DAT";
// The color file in the color directory.
constexpr char kColorFileName[] = "KR_COLOR.DAT";
constexpr int kColorFileNameLength = sizeof kColorFileName - 1;
// Collection files that random-select mode draws from.
constexpr char kCollectionPattern[] = "*.COL";
// Pending collection files that filing mode appends to ("GD", month, day,
// "_" and a digit), and the extension one takes once it holds eight records.
constexpr char kPendingPattern[] = "GD????_?.DAT";
constexpr char kPendingPrefix[] = "GD";
constexpr char kPendingExtension[] = "DAT";
constexpr char kCollectionExtension[] = "COL";
// The directory separator of the program's own (DOS) paths.
constexpr char kPathSeparator[] = "\\";
