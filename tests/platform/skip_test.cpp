// Lines dropped (read_line with no buffer) against the line reads they
// stand for: after dropping n lines a file must report the same success and
// read on exactly as after n calls of read_line keeping them, for text and binary reads, lines of every length around the
// 63-character piece, CRs, Ctrl-Z, NULs and reads across the 64 KB buffer.
#include <stdint.h>

#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

struct Outcome {
  bool all_read;
  Lines rest;
  bool operator==(const Outcome& other) const {
    return all_read == other.all_read && rest == other.rest;
  }
};

class Skip : public TempDirTest {
 protected:
  int open_ok(platform::OpenMode mode) {
    int file = -1;
    EXPECT_EQ(platform::open_file(directory(), "T.TXT", mode, &file), platform::kOpened);
    return file;
  }

  // n lines dropped by read_line, then the rest of the file.
  Outcome by_reads(platform::OpenMode mode, int32_t n, int limit) {
    const int file = open_ok(mode);
    std::vector<char> line(static_cast<size_t>(limit > 0 ? limit : 1));
    Outcome outcome{true, {}};
    for (int32_t i = 0; i < n && outcome.all_read; ++i) {
      outcome.all_read = platform::read_line(file, line.data(), limit);
    }
    outcome.rest = read_all_lines(file, limit);
    platform::close_file(file);
    return outcome;
  }

  Outcome by_skip(platform::OpenMode mode, int32_t n, int limit) {
    const int file = open_ok(mode);
    Outcome outcome{true, {}};
    for (int32_t i = 0; i < n && outcome.all_read; ++i) {
      outcome.all_read = platform::read_line(file, nullptr, limit);
    }
    outcome.rest = read_all_lines(file, limit);
    platform::close_file(file);
    return outcome;
  }

  // Every count in `counts`, both ways, for one text.
  void expect_same(const std::string& what, const std::string& bytes, platform::OpenMode mode,
                   int limit, const std::vector<int32_t>& counts) {
    write_file("T.TXT", bytes);
    for (const int32_t n : counts) {
      const Outcome expected = by_reads(mode, n, limit);
      const Outcome found = by_skip(mode, n, limit);
      EXPECT_EQ(found.all_read, expected.all_read) << what << ", " << n << " lines";
      EXPECT_TRUE(found.rest == expected.rest) << what << ", " << n << " lines: the rest differs";
      if (!(found == expected)) return;  // one count is enough to show it
    }
  }

  // How many lines read_line finds in the file.
  int32_t line_count(platform::OpenMode mode, int limit) {
    return static_cast<int32_t>(by_reads(mode, 0, limit).rest.size());
  }
};

std::vector<int32_t> every_count(int32_t lines) {
  std::vector<int32_t> counts;
  for (int32_t n = 0; n <= lines + 2; ++n) counts.push_back(n);
  return counts;
}

// Lines of `length` characters before CR LF, one after another, up to `bytes`.
std::string lines_of(size_t length, size_t bytes) {
  std::string text;
  for (char c = 'a'; text.size() < bytes; c = c == 'z' ? 'a' : static_cast<char>(c + 1)) {
    text += std::string(length, c) + "\r\n";
  }
  return text;
}

TEST_F(Skip, AsManyLineReadsOnCraftedTexts) {
  const std::string k61(61, 'a'), k62(62, 'b'), k63(63, 'c'), k64(64, 'd');
  const struct {
    const char* what;
    std::string bytes;
  } texts[] = {
      {"empty", ""},
      {"no line end", "abc"},
      {"lines about the piece size",
       k61 + "\r\n" + k62 + "\r\n" + k63 + "\r\n" + k64 + "\r\n" + k62 + "\n" + k63 + "\n" + "x"},
      {"a line of 200", std::string(200, 'e') + "\r\nz\r\n"},
      {"CRs in runs", std::string(70, '\r') + "a\r\r\r\n" + k62 + "\r\r\r\r\n" + k63 + "\r\r\n"},
      {"Ctrl-Z mid line",
       "ab\r\ncd\x1a"
       "ef\r\n"},
      {"Ctrl-Z after a whole piece", k63 + "\x1a"
                                           "more\r\n"},
      {"Ctrl-Z first",
       "\x1a"
       "ab\r\n"},
      {"NULs", std::string("\0\r\n\0\0x\r\n", 8) + k63 + std::string(1, '\0') + "\r\n"},
      {"blank lines", "\r\n\r\n\n\n\r\n"},
  };
  for (const auto& text : texts) {
    for (const platform::OpenMode mode : {platform::kReadText, platform::kReadBinary}) {
      for (const int limit : {64, 128, 10, 1}) {
        write_file("T.TXT", text.bytes);
        expect_same(text.what, text.bytes, mode, limit, every_count(line_count(mode, limit)));
      }
    }
  }
}

TEST_F(Skip, AsManyLineReadsAcrossTheReadBuffer) {
  // Short lines up to and past 64 KB, with a long line, a Ctrl-Z and a line
  // end that straddle the first buffer's end in turn.
  const size_t buffer = 65536;
  const std::string base = lines_of(10, buffer - 100);
  const struct {
    const char* what;
    std::string bytes;
  } texts[] = {
      {"short lines", lines_of(10, 3 * buffer)},
      {"a long line across", base + std::string(300, 'q') + "\r\n" + lines_of(20, 5000)},
      {"CR LF across", base + std::string(100 - 1, 'r') + "\r\n" + lines_of(3, 300)},
      {"Ctrl-Z past it", base + lines_of(7, 400) + "\x1a" + lines_of(7, 400)},
      {"lines of 62 and 63", lines_of(62, buffer + 2000) + lines_of(63, 3000)},
  };
  for (const auto& text : texts) {
    // The lines within the first buffer's worth of bytes: every count
    // around that one is tried.
    write_file("T.TXT", text.bytes.substr(0, buffer));
    const int32_t around = line_count(platform::kReadText, 64);
    write_file("T.TXT", text.bytes);
    const int32_t lines = line_count(platform::kReadText, 64);
    std::vector<int32_t> counts = {0, 1, lines - 1, lines, lines + 1};
    for (int32_t n = 2; n < lines; n += 97) counts.push_back(n);
    for (int32_t n = around - 40; n <= around + 40; ++n) {
      if (n > 0 && n < lines) counts.push_back(n);
    }
    expect_same(text.what, text.bytes, platform::kReadText, 64, counts);
    expect_same(text.what, text.bytes, platform::kReadBinary, 64, {0, 5, lines / 2, lines + 1});
  }
}

TEST_F(Skip, AsManyLineReadsOnRandomTexts) {
  std::mt19937 random(20261220);
  auto pick = [&random](int below) {
    return static_cast<int>(random() % static_cast<unsigned>(below));
  };
  for (int round = 0; round < 60; ++round) {
    std::string text;
    const size_t size = round % 10 == 0 ? 150000 : static_cast<size_t>(pick(3000));
    while (text.size() < size) {
      const int kind = pick(20);
      const int length = kind < 14 ? pick(20) : kind < 18 ? 55 + pick(15) : 100 + pick(120);
      for (int i = 0; i < length; ++i) {
        const int c = pick(200);
        text += c == 0 ? '\r' : c == 1 ? '\0' : static_cast<char>('a' + c % 26);
      }
      if (pick(40) == 0) text += '\x1a';
      text += pick(3) == 0 ? "\n" : "\r\n";
    }
    const platform::OpenMode mode = round % 3 == 2 ? platform::kReadBinary : platform::kReadText;
    write_file("T.TXT", text);
    const int32_t lines = line_count(mode, 64);
    std::vector<int32_t> counts = {0, lines, lines + 1};
    for (int i = 0; i < 12; ++i) counts.push_back(pick(lines + 2));
    expect_same("round " + std::to_string(round), text, mode, 64, counts);
  }
}

}  // namespace
