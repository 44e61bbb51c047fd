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

constexpr int kBlock = 64;
constexpr char kLineFeed = '\n';
constexpr char kCtrlZ = 26;

// Where the processor compares 64 bytes with one byte at once, a
// collection's lines are skipped a block at a time: on x86-64, with SSE2
// (every such processor) or AVX2 (where it has it, twice as many bytes a
// compare); elsewhere byte by byte.
#if defined(__x86_64__) && defined(__SSE2__)
}  // namespace processor
}  // namespace platform

#include <cpuid.h>

namespace platform {
namespace processor {

constexpr bool kSkipsBlocks = true;

typedef char Bytes16 __attribute__((vector_size(16)));
typedef char Bytes32 __attribute__((vector_size(32)));

// The bits of the 64 bytes at `at` that are line feeds, and those that are
// Ctrl-Z, bit i for byte i: compiler built-ins, no library.
struct BlockBits {
  uint64_t feeds;
  uint64_t ctrl_z;
};

// Adds the masks of one compare (bit i for byte i) of the bytes from
// `shift` on to `bits`.
inline void add_masks(BlockBits* bits, int feeds, int ctrl_z, int shift) {
  bits->feeds |= static_cast<uint64_t>(static_cast<uint32_t>(feeds)) << shift;
  bits->ctrl_z |= static_cast<uint64_t>(static_cast<uint32_t>(ctrl_z)) << shift;
}

inline BlockBits block_bits_sse2(const char* at) {
  BlockBits bits = {0, 0};
  for (int i = 0; i < 4; ++i) {
    Bytes16 bytes;
    __builtin_memcpy(&bytes, at + 16 * i, sizeof bytes);
    add_masks(&bits, __builtin_ia32_pmovmskb128(bytes == kLineFeed),
              __builtin_ia32_pmovmskb128(bytes == kCtrlZ), 16 * i);
  }
  return bits;
}

__attribute__((target("avx2"), always_inline)) inline BlockBits block_bits_avx2(const char* at) {
  Bytes32 low, high;
  __builtin_memcpy(&low, at, sizeof low);
  __builtin_memcpy(&high, at + 32, sizeof high);
  BlockBits bits = {0, 0};
  add_masks(&bits, __builtin_ia32_pmovmskb256(low == kLineFeed),
            __builtin_ia32_pmovmskb256(low == kCtrlZ), 0);
  add_masks(&bits, __builtin_ia32_pmovmskb256(high == kLineFeed),
            __builtin_ia32_pmovmskb256(high == kCtrlZ), 32);
  return bits;
}

// From `start` (the start of a line) in bytes[0, length), takes whole blocks
// of 64 bytes while every line feed in them ends a line of at most `longest`
// bytes (so one piece of a line read, whatever CRs it holds) and, in `text`,
// no Ctrl-Z stops the text. Counts the lines into *done, up to `count`;
// returns where the next piece starts. Written once for both scanners: a
// function for each instruction set must hold the loop itself, or the
// compiler cannot inline the scanner into it.
#define KR_SKIP_BLOCKS_BODY(bits_of)                                            \
  int32_t block = start;                                                        \
  while (length - block >= kBlock) {                                            \
    const BlockBits bits = bits_of(bytes + block);                              \
    uint64_t feeds = bits.feeds;                                                \
    if (feeds == 0 || (text && bits.ctrl_z != 0) ||                             \
        block + __builtin_ctzll(feeds) - start >= longest) {                    \
      break;                                                                    \
    }                                                                           \
    const int32_t last = 63 - __builtin_clzll(feeds);                           \
    const int lines = __builtin_popcountll(feeds);                              \
    if (*done + lines < count) {                                                \
      *done += lines; /* the count is not reached in this block */              \
    } else {                                                                    \
      for (; feeds != 0; feeds &= feeds - 1) {                                  \
        if (++*done == count) return block + __builtin_ctzll(feeds) + 1;        \
      }                                                                         \
    }                                                                           \
    start = block + last + 1;                                                   \
    block += kBlock;                                                            \
  }                                                                             \
  return start;

inline int32_t skip_blocks_sse2(const char* bytes, int32_t length, int32_t start, bool text,
                                int32_t count, int32_t longest, int32_t* done) {
  KR_SKIP_BLOCKS_BODY(block_bits_sse2)
}

__attribute__((target("avx2,popcnt"))) inline int32_t skip_blocks_avx2(
    const char* bytes, int32_t length, int32_t start, bool text, int32_t count, int32_t longest,
    int32_t* done) {
  KR_SKIP_BLOCKS_BODY(block_bits_avx2)
}
#undef KR_SKIP_BLOCKS_BODY

// Whether the processor and the system give AVX2 and POPCNT. Asked only
// when needed, with the instructions themselves: the compiler's own check
// asks every question at every start, and a question costs a virtual
// machine microseconds.
inline bool has_avx2() {
  unsigned a, b, c, d;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_POPCNT) == 0) {
    return false;
  }
  unsigned low, high;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 6) != 6) return false;  // the system saves the YMM registers
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_AVX2) != 0;
}

// Skips of this many lines or more (a record some 200 records into its
// file) are worth asking the processor for AVX2.
constexpr int32_t kLongSkip = 4096;

inline int32_t skip_blocks(const char* bytes, int32_t length, int32_t start, bool text,
                           int32_t count, int32_t longest, int32_t* done) {
  if (count - *done >= kLongSkip) {
    static const bool avx2 = has_avx2();
    if (avx2) return skip_blocks_avx2(bytes, length, start, text, count, longest, done);
  }
  return skip_blocks_sse2(bytes, length, start, text, count, longest, done);
}
#else
constexpr bool kSkipsBlocks = false;

inline int32_t skip_blocks(const char*, int32_t, int32_t start, bool, int32_t, int32_t,
                           int32_t*) {
  return start;
}
#endif

}  // namespace processor
}  // namespace platform
