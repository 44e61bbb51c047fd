// INT 21h through the register block: the only inline assembly of the DOS
// build. BP, DS and ES are saved around the call because some DOS versions
// and resident programs do not preserve them.
#include "platform/dos/intcall.h"

namespace dos {

void intcall(Registers* regs) {
  uint8_t carry;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "int $0x21\n\t"
      "popw %%es\n\t"
      "popw %%ds\n\t"
      "popl %%ebp\n\t"
      "setc %[carry]"
      : "+a"(regs->ax), "+b"(regs->bx), "+c"(regs->cx), "+d"(regs->dx), "+S"(regs->si),
        "+D"(regs->di), [carry] "=m"(carry)
      :
      : "cc", "memory");
  regs->carry = carry != 0;
}

}  // namespace dos
