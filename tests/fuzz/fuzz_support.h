// What the fuzz targets share: a check that stops the run with a message,
// running the whole program over the memory backend, and small models of
// how text files read, written from the file rules rather than from the
// program's code.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// Prints `what` (and the console text so far) and aborts, so that libFuzzer
// keeps the input as a crash.
[[noreturn]] void fuzz_failure(const char* file, int line, const char* what);
#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : fuzz_failure(__FILE__, __LINE__, #condition))

// A fresh memory file system and program state.
void fresh_run();

// Runs the program on `words` as start-up does (the entry, then a normal
// exit); returns the exit status. Checks that every file was closed.
int run_program(const std::vector<std::string>& words);

// The lines a text read with limit `limit` yields: carriage returns
// dropped, a Ctrl-Z ends the text, a line longer than limit - 1 comes in
// pieces. With `binary` the bytes pass unchanged.
std::vector<std::string> model_lines(const std::string& bytes, int limit, bool binary);

// Text as written to a text file: each LF becomes CR LF.
std::string on_disk(const std::string& text);

// The source-name line of a divine-will color set, in Shift-JIS.
extern const char kDivineWillLine[];

// Every temporary file (~~~~~~nn.$$$) in the memory file system.
std::vector<std::string> temporary_files();

// Error code of the last run; 0 when none was stored.
int last_error_code();

// The random draw as the program documents it: seeded with the low 16 bits
// of the calendar time; each draw advances state = state * 1103515245 +
// 12345 (mod 2^32) and takes raw = (state >> 16) & 0x7FFF; a draw over n is
// floor(10 * raw * n / 327671), 0 when n < 1. Returns the raw value of the
// `nth` draw (from 1) after seeding.
int32_t model_raw(uint32_t calendar_time, int nth);
int32_t model_scale(int32_t raw, int32_t n);
