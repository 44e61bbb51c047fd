// DOS 8.3 names and wildcard matching on blank-padded fields.
#include "platform/posix/wildcard.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const char* name;
  bool valid;
};

const NameCase kNames[] = {
    {"A", true},
    {"KR_COLOR.DAT", true},
    {"ABCDEFGH.ABC", true},
    {"abcdefgh.abc", true},
    {"GD0314_.DAT", true},
    {"KR_TMP00.$$$", true},
    {"A.B", true},
    {"NOEXT", true},
    {"\x83\x4a\x83\x89.COL", true},  // Shift-JIS letters are bytes like any other
    {"", false},
    {".COL", false},
    {".", false},
    {"..", false},
    {"ABCDEFGHI.COL", false},  // nine-character base
    {"ABC.COLR", false},       // four-character extension
    {"ABC.", false},           // a dot with no extension
    {"A.B.C", false},
    {"A..B", false},
    {"A B.COL", false},
    {"AB.C L", false},
    {"A\tB.COL", false},
    {"A\x7f.COL", false},
    {"A*.COL", false},
    {"A?.COL", false},
    {"A:.COL", false},
    {"A<.COL", false},
    {"A>.COL", false},
    {"A|.COL", false},
    {"A+.COL", false},
    {"A,.COL", false},
    {"A;.COL", false},
    {"A=.COL", false},
    {"A[.COL", false},
    {"A].COL", false},
    {"A\".COL", false},
    {"A\\B.COL", false},
    {"AB.C=", false},
};

TEST(DosName, ValidityTable) {
  for (const NameCase& row : kNames) {
    posix::PaddedName padded;
    EXPECT_EQ(posix::padded_name(row.name, &padded), row.valid) << '"' << row.name << '"';
  }
}

struct MatchCase {
  const char* pattern;
  const char* name;
  bool match;
};

const MatchCase kMatches[] = {
    // "?" stands for one character or a missing last one.
    {"GD????_?.DAT", "GD0314_3.DAT", true},
    {"GD????_?.DAT", "GD0314_.DAT", true},
    {"GD????_?.DAT", "gd0314_3.dat", true},
    {"GD????_?.DAT", "GD314_3.DAT", false},
    {"GD????_?.DAT", "GD0314_3.COL", false},
    {"GD????_?.DAT", "GD0314_3", false},
    {"GD????_?.DAT", "GD0314_3.DA", false},
    {"GD????_?.DAT", "GD0314.DAT", false},
    // "*" fills the rest of its field.
    {"*.COL", "A.COL", true},
    {"*.COL", "ABCDEFGH.COL", true},
    {"*.COL", "abc.col", true},
    {"*.COL", "ABC.Col", true},
    {"*.COL", "ABC.CO", false},
    {"*.COL", "ABC", false},
    {"*.COL", "ABC.DAT", false},
    {"*.col", "ABC.COL", true},
    {"GD0314_*.*", "GD0314_.DAT", true},
    {"GD0314_*.*", "GD0314_1.DAT", true},
    {"GD0314_*.*", "GD0314_1.COL", true},
    {"GD0314_*.*", "GD0314_1", true},
    {"GD0314_*.*", "GD0314_", true},
    {"GD0314_*.*", "gd0314_9.x", true},
    {"GD0314_*.*", "GD0315_1.DAT", false},
    {"GD0314_*.*", "GD0314.DAT", false},
    {"*.*", "ANY.EXT", true},
    {"*.*", "NOEXT", true},
    // Without a dot the pattern's extension is blank.
    {"*", "NOEXT", true},
    {"*", "HAS.EXT", false},
    {"KR_COLOR.DAT", "kr_color.dat", true},
    {"KR_COLOR.DAT", "KR_COLOR.DA", false},
    {"KR_COLOR.DAT", "KR_COLO.DAT", false},
    // "*" in the middle of a field ends it: what follows is ignored.
    {"A*B.C", "AXYZ.C", true},
    {"A*B.C", "A.C", true},
    // Characters past a field's width are ignored.
    {"ABCDEFGHIJ.COL", "ABCDEFGH.COL", true},
    {"A.COLOR", "A.COL", true},
    // Bytes above ASCII compare as they are.
    {"\x83\x4a.COL", "\x83\x4a.COL", true},
    {"\x83\x4a.COL", "\x83\x4b.COL", false},
    {"\x82\xa0.COL", "\x82\xa1.COL", false},
    {"?.COL", "_.COL", true},
    {"?.COL", "AB.COL", false},
    // Names that are not 8.3 names never match.
    {"*.*", "TOOLONGNAME.COL", false},
    {"*.*", "A.B.C", false},
    {"*.*", "A B.COL", false},
    {"*.*", "", false},
};

TEST(DosWildcard, MatchTable) {
  for (const MatchCase& row : kMatches) {
    EXPECT_EQ(posix::dos_wildcard_match(row.pattern, row.name), row.match)
        << '"' << row.pattern << "\" against \"" << row.name << '"';
  }
}

}  // namespace
