// Linked last into SVCTEST.EXE: three bytes that end its .bss, so that the
// area the start-up code clears is not a whole number of double words and
// its last bytes are the ones cleared one at a time.
#include <stdint.h>

extern "C" {
uint8_t dos_test_bss_tail[3];
}
