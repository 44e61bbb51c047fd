// Whole files read through the platform's byte reads: every byte as it is
// on disk (NUL, CR, Ctrl-Z and bytes above 0x7F included), across reads of
// any length, and a file whose size its status does not give.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "hosted/file_bytes.h"
#include "platform/hosted.h"

namespace {

// Each test gets a fresh temporary directory, writes A.COL into it and reads it back through
// hosted::HostDirectory. TearDown removes the file before the directory, because rmdir only takes
// an empty one; a test that wrote under another name would leave both behind.
class FileBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/kr_file_bytes_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    unlink((directory_ + "/A.COL").c_str());
    rmdir(directory_.c_str());
  }

  void write(const std::string& bytes) {
    // "wb" empties an existing file, so each case of a loop replaces the bytes of the one before.
    std::FILE* file = std::fopen((directory_ + "/A.COL").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  std::string directory_;
};

TEST_F(FileBytes, ReadsEveryByteAsItIs) {
  std::string every;
  for (int i = 0; i < 256; ++i) every += static_cast<char>(i);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"an empty file", ""},
      {"line ends of every kind and a Ctrl-Z", "a\r\nb\nc\rd\x1A" "e"},
      {"NUL bytes, one last", std::string("x\0y\0", 4)},
      {"every byte value", every},
      {"a line longer than any read", std::string(10000, 'L') + "\n" + every},
      {"many short lines", [] {
         std::string lines;
         // The cast wraps every 256 lines, so some lines hold a NUL, a CR or a line feed as their
         // one character.
         for (int i = 0; i < 3000; ++i) lines += std::string(1, static_cast<char>(i)) + "\r\n";
         return lines;
       }()},
  };
  for (const auto& c : cases) {
    write(c.bytes);
    hosted::HostDirectory in(directory_);
    ASSERT_TRUE(in.opened());
    std::string read;
    // Written as A.COL and asked for as a.col: the lookup has to find the name in either case.
    EXPECT_EQ(hosted::read_file_bytes(in.get(), "a.col", &read), platform::kOpened) << c.what;
    EXPECT_EQ(read, c.bytes) << c.what;
  }
}

TEST_F(FileBytes, ReadsNothingPastTheEndNorFromNoFile) {
  write("ab");
  hosted::HostDirectory in(directory_);
  int file = -1;
  ASSERT_EQ(platform::open_file(in.get(), "A.COL", platform::kReadBinary, &file),
            platform::kOpened);
  char bytes[8];
  // The results differ by meaning: 2 is a read shorter than the buffer, 0 the end of the file, -1
  // a failure.
  EXPECT_EQ(hosted::read_bytes(file, bytes, sizeof bytes), 2);
  EXPECT_EQ(std::string(bytes, 2), "ab");
  EXPECT_EQ(hosted::read_bytes(file, bytes, sizeof bytes), 0);
  platform::close_file(file);
  EXPECT_EQ(hosted::read_bytes(file, bytes, sizeof bytes), -1);  // closed
  EXPECT_EQ(hosted::read_bytes(-1, bytes, sizeof bytes), -1);
}

}  // namespace
