// A build tool: copies a C++ source file written in UTF-8 and writes every
// non-ASCII character inside its string and character literals as the
// octal escapes of its Shift-JIS (CP932) bytes, so that any compiler makes
// the same Shift-JIS data from it, whatever its execution charset.
// Comments and the rest of the code are copied as they are. Three-digit
// octal escapes end by themselves: a digit after one stays a character.
// Usage: kr_shift_jis_literals INPUT OUTPUT
#include <iconv.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool is_ascii(char c) {
  return static_cast<unsigned char>(c) < 0x80;
}

// `utf8` in CP932, or false when a character has no CP932 form.
bool to_cp932(iconv_t converter, const std::string& utf8, std::string* out) {
  std::string in = utf8;
  char* in_at = &in[0];
  size_t in_left = in.size();
  char buffer[256];
  while (in_left > 0) {
    char* out_at = buffer;
    size_t out_left = sizeof buffer;
    const size_t done = iconv(converter, &in_at, &in_left, &out_at, &out_left);
    out->append(buffer, static_cast<size_t>(out_at - buffer));
    if (done == static_cast<size_t>(-1) && out_at == buffer) return false;
  }
  return true;
}

std::string octal_escapes(const std::string& bytes) {
  std::string escaped;
  for (const char c : bytes) {
    const unsigned value = static_cast<unsigned char>(c);
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\%03o", value);
    escaped += escape;
  }
  return escaped;
}

class Rewriter {
 public:
  Rewriter(const std::string& text, iconv_t converter) : text_(text), converter_(converter) {}

  // The rewritten text, or false after a message on standard error.
  bool run(std::string* out) {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (starts_with("//")) {
        copy_until("\n");
      } else if (starts_with("/*")) {
        copy_until("*/");
      } else if (starts_with("R\"")) {
        if (!raw_literal()) return false;
      } else if (c == '\'' && !out_.empty() &&
                 std::isxdigit(static_cast<unsigned char>(out_.back()))) {
        // A digit separator (1'000), not a character literal.
        out_ += c;
        ++at_;
      } else if (c == '"' || c == '\'') {
        if (!literal(c)) return false;
      } else {
        out_ += c;
        ++at_;
      }
    }
    *out = out_;
    return true;
  }

 private:
  bool starts_with(const char* prefix) const {
    return text_.compare(at_, std::char_traits<char>::length(prefix), prefix) == 0;
  }

  // Copies up to and including `end`, or to the end of the text.
  void copy_until(const char* end) {
    const size_t found = text_.find(end, at_ + 1);
    const size_t stop =
        found == std::string::npos ? text_.size() : found + std::char_traits<char>::length(end);
    out_.append(text_, at_, stop - at_);
    at_ = stop;
  }

  // A raw literal R"delimiter(...)delimiter" is copied as it is: it has no
  // escapes to write its bytes with, so it must be ASCII.
  bool raw_literal() {
    const size_t open = text_.find('(', at_);
    if (open == std::string::npos) return fail("a raw literal does not open");
    const std::string close = ")" + text_.substr(at_ + 2, open - at_ - 2) + "\"";
    const size_t end = text_.find(close, open);
    if (end == std::string::npos) return fail("a raw literal does not end");
    const size_t stop = end + close.size();
    for (size_t i = at_; i < stop; ++i) {
      if (!is_ascii(text_[i])) return fail("a raw literal holds a character other than ASCII");
    }
    out_.append(text_, at_, stop - at_);
    at_ = stop;
    return true;
  }

  // A literal that starts at the quote `quote`: escapes stay as written,
  // each run of non-ASCII characters becomes escapes of its CP932 bytes.
  bool literal(char quote) {
    out_ += quote;
    ++at_;
    while (at_ < text_.size() && text_[at_] != quote) {
      const char c = text_[at_];
      if (c == '\n') return fail("a literal does not end on its line");
      if (c == '\\' && at_ + 1 < text_.size()) {
        out_.append(text_, at_, 2);
        at_ += 2;
      } else if (is_ascii(c)) {
        out_ += c;
        ++at_;
      } else {
        size_t end = at_;
        while (end < text_.size() && !is_ascii(text_[end])) ++end;
        std::string bytes;
        if (!to_cp932(converter_, text_.substr(at_, end - at_), &bytes)) {
          return fail("a character has no Shift-JIS form");
        }
        out_ += octal_escapes(bytes);
        at_ = end;
      }
    }
    if (at_ >= text_.size()) return fail("a literal does not end");
    out_ += quote;
    ++at_;
    return true;
  }

  bool fail(const char* problem) const {
    int line = 1;
    for (size_t i = 0; i < at_ && i < text_.size(); ++i) line += text_[i] == '\n';
    std::fprintf(stderr, "line %d: %s\n", line, problem);
    return false;
  }

  const std::string& text_;
  iconv_t converter_;
  size_t at_ = 0;
  std::string out_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: kr_shift_jis_literals INPUT OUTPUT\n", stderr);
    return 2;
  }
  std::ifstream input(argv[1], std::ios::binary);
  std::stringstream text;
  text << input.rdbuf();
  if (!input) {
    std::fprintf(stderr, "%s: cannot read\n", argv[1]);
    return 1;
  }
  const iconv_t converter = iconv_open("CP932", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    std::fputs("the C library cannot convert UTF-8 to CP932\n", stderr);
    return 1;
  }
  std::string rewritten;
  const std::string source = text.str();
  const bool converted = Rewriter(source, converter).run(&rewritten);
  iconv_close(converter);
  if (!converted) {
    std::fprintf(stderr, "%s: not converted\n", argv[1]);
    return 1;
  }
  std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
  output << "// Generated by kr_shift_jis_literals from the UTF-8 source: edit that file.\n";
  output << rewritten;
  output.close();
  if (!output) {
    std::fprintf(stderr, "%s: cannot write\n", argv[2]);
    return 1;
  }
  return 0;
}
