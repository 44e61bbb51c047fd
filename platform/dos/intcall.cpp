// INT 21h through the register block: the only inline assembly of the DOS
// build. BP, DS and ES are saved around the call because some DOS versions
// and resident programs do not preserve them.
#include "platform/dos/intcall.h"

namespace dos {

void intcall(Registers* regs) {
  uint16_t ax = regs->ax, bx = regs->bx, cx = regs->cx, dx = regs->dx;
  uint16_t si = regs->si, di = regs->di;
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
      : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di), [carry] "=m"(carry)
      :
      : "cc", "memory");
  regs->ax = ax;
  regs->bx = bx;
  regs->cx = cx;
  regs->dx = dx;
  regs->si = si;
  regs->di = di;
  regs->carry = carry != 0;
}

}  // namespace dos
