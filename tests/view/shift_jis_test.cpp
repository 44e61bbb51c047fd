// The hosted Shift-JIS conversions: to UTF-8 for documents, and to a
// terminal's codeset with the text from files made safe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hosted.h"

namespace {

const char kReplacement[] = "\xef\xbf\xbd";

std::string converted(const std::string& shift_jis) {
  return hosted::utf8_from_shift_jis(shift_jis);
}

TEST(ShiftJis, ConvertsTheTextsOfColorFiles) {
  const struct {
    std::string shift_jis, utf8;
  } cases[] = {
      {"G_Color 12/24 18:30:05", "G_Color 12/24 18:30:05"},
      {"\x90\x5f\x82\xcc\x8e\x76\x82\xb5\x8f\xa2\x82\xb5", "神の思し召し"},
      {"\xb6\xd7\xb0", "ｶﾗｰ"},                   // half-width katakana stay half-width
      {"\x95\x5c\x8e\xa6 \x83\x5c", "表示 ソ"},  // trail bytes 0x5C are no backslash
      {"C:\\KR", "C:\\KR"},                      // a backslash stays one
      {"\x81\x60", "～"},
  };
  for (const auto& c : cases) EXPECT_EQ(converted(c.shift_jis), c.utf8);
}

TEST(ShiftJis, BytesThatDoNotConvert) {
  // A byte that is no character, and a lead byte cut off at the end.
  EXPECT_EQ(converted("a\xff"
                      "b\x82"),
            std::string("a") + kReplacement + "b" + kReplacement);
  // A lead and a trail byte that name no character: one replacement, as a
  // UTF-8 terminal shows it.
  EXPECT_EQ(converted("a\x85\x40"
                      "b"),
            std::string("a") + kReplacement + "b");
}

TEST(ShiftJis, LongTextConvertsWhole) {
  std::string shift_jis, utf8;
  for (int i = 0; i < 2000; ++i) {
    shift_jis += "\x89\xc4";  // 夏, 3 bytes in UTF-8: more than one output buffer
    utf8 += "夏";
  }
  EXPECT_EQ(converted(shift_jis), utf8);
}

TEST(Codeset, TheLocaleCodesetDecidesWhatATerminalIsWrittenIn) {
  const struct {
    const char* locale_codeset;
    hosted::Codeset::Kind kind;
    const char* name;
  } cases[] = {
      {"UTF-8", hosted::Codeset::kUtf8, "UTF-8"},
      {"utf8", hosted::Codeset::kUtf8, "UTF-8"},
      // Plain ASCII (the C and POSIX locales): shown as UTF-8.
      {"ANSI_X3.4-1968", hosted::Codeset::kUtf8, "UTF-8"},
      {"ASCII", hosted::Codeset::kUtf8, "UTF-8"},
      {"EUC-JP", hosted::Codeset::kEucJp, "EUC-JP"},
      {"eucJP", hosted::Codeset::kEucJp, "eucJP"},
      {"SHIFT_JIS", hosted::Codeset::kShiftJis, "SHIFT_JIS"},
      {"CP932", hosted::Codeset::kShiftJis, "CP932"},
      {"ISO-8859-1", hosted::Codeset::kOther, "ISO-8859-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale_codeset);
    const hosted::Codeset codeset = hosted::codeset_named(c.locale_codeset);
    EXPECT_EQ(codeset.kind, c.kind);
    EXPECT_EQ(codeset.name, c.name);
  }
}

TEST(TerminalText, EachCodesetShowsTheTextsOfFilesSafely) {
  // "神 ｶ" with an escape, a DEL, a byte that is no character, a line feed
  // and a lead byte cut off at the end.
  const std::string name = "\x90\x5f \xb6\x1b[2J\x7f\xff\n\x82";
  struct Case {
    hosted::Codeset codeset;
    hosted::Origin origin;
    std::string shown;
  };
  // A vector, not an array: gcc 12 at -O3 sees an array of these as
  // destroyed uninitialized (-Wmaybe-uninitialized).
  const std::vector<Case> cases = {
      {{hosted::Codeset::kUtf8, "UTF-8"}, hosted::Origin::kFile,
       "神 ｶ?[2J?" + std::string(kReplacement) + "\n" + kReplacement},
      // The program's own text keeps its escapes.
      {{hosted::Codeset::kUtf8, "UTF-8"}, hosted::Origin::kProgram,
       "神 ｶ\x1b[2J\x7f" + std::string(kReplacement) + "\n" + kReplacement},
      {{hosted::Codeset::kEucJp, "EUC-JP"}, hosted::Origin::kFile,
       "\xbf\xc0 \x8e\xb6?[2J??\n?"},
      {{hosted::Codeset::kShiftJis, "SHIFT_JIS"}, hosted::Origin::kFile,
       "\x90\x5f \xb6?[2J??\n?"},
      // No Japanese in Latin-1: what it cannot hold is "?".
      {{hosted::Codeset::kOther, "ISO-8859-1"}, hosted::Origin::kFile, "? ??[2J??\n?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codeset.name);
    EXPECT_EQ(hosted::terminal_text(name, c.codeset, c.origin), c.shown);
  }
}

TEST(TerminalText, CharactersTheCodesetCannotHold) {
  // "①" (NEC row 13) is in CP932 but not in EUC-JP; "ア" is in both.
  EXPECT_EQ(hosted::terminal_text("\x87\x40\x83\x41", {hosted::Codeset::kEucJp, "EUC-JP"},
                                  hosted::Origin::kFile),
            "?\xa5\xa2");
}

}  // namespace

