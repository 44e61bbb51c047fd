// What the shared text layer takes from the processor it is built for: the
// one place that tests for one.
#pragma once

#include <stdint.h>

namespace platform {
namespace processor {

// Reads take bites as big as the data segment allows: 64 KB where addresses
// are 64 bits wide (fewer reads, the bytes copied the same); DOS keeps all
// its data in one 64 KB segment, so there they are 4 KB.
#if UINTPTR_MAX > 0xFFFFFFFFu
constexpr int32_t kReadBufferSize = 65536;
#else
constexpr int32_t kReadBufferSize = 4096;
#endif

// Whether 64 bytes can be compared with one byte at once. A collection's
// lines are skipped three times faster so on x86-64 (a drawn record 10,000
// records into its file); elsewhere byte by byte.
constexpr int kBlock = 64;
#if defined(__x86_64__) && defined(__SSE2__)
constexpr bool kComparesBlocks = true;

// The bits of the bytes of the 64 at `at` that equal `byte`, bit i for
// byte i: four SSE2 compares (compiler built-ins, no library).
inline uint64_t matches_in_block(const char* at, char byte) {
  typedef char Bytes16 __attribute__((vector_size(16)));
  const Bytes16 wanted = {byte, byte, byte, byte, byte, byte, byte, byte,
                          byte, byte, byte, byte, byte, byte, byte, byte};
  uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    Bytes16 bytes;
    __builtin_memcpy(&bytes, at + 16 * i, sizeof bytes);
    const uint32_t mask =
        static_cast<uint32_t>(__builtin_ia32_pmovmskb128(static_cast<Bytes16>(bytes == wanted)));
    bits |= static_cast<uint64_t>(mask) << (16 * i);
  }
  return bits;
}
#else
constexpr bool kComparesBlocks = false;

inline uint64_t matches_in_block(const char*, char) {
  return 0;
}
#endif

}  // namespace processor
}  // namespace platform
