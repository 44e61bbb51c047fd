# Start-up of the DOS program (tiny model): DOS enters here with CS at the
# loaded image and DS = ES = the PSP. The compiled code uses 32-bit offsets
# within one segment, so CS, DS, ES and SS are made the same segment, the
# stack pointer gets a zero high half, .bss is cleared (DOS leaves memory
# as it was), and the command tail is copied out of the PSP before the PSP
# stops being addressable. Then the Ctrl-C and critical-error handlers
# below take over INT 23h and INT 24h; DOS puts the old ones back from the
# PSP when the program ends.
        .code16
        .section .start, "ax"
        .globl _start
_start:
        # The code needs a 386: an 8086 keeps flag bits 12-15 set, a 286
        # in real mode keeps them clear.
        pushf
        popw    %ax
        movw    %ax, %cx
        andw    $0x0FFF, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      no_386
        movw    %cx, %ax
        orw     $0x7000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        pushw   %cx
        popf
        testw   $0x7000, %ax
        jz      no_386

        movw    %cs, %ax
        cli
        movw    %ax, %ss
        movl    $__stack_top, %esp
        sti
        cld
        movw    %ds, %bx                # the PSP
        movw    %ax, %es
        movw    $__bss_start, %di       # 4-aligned by the linker script
        movw    $__bss_end, %cx
        subw    %di, %cx
        movw    %cx, %dx
        shrw    $2, %cx                 # whole double words first,
        xorl    %eax, %eax
        rep stosl
        movw    %dx, %cx                # then the 0 to 3 bytes left
        andw    $3, %cx
        rep stosb
        movw    $0x80, %si              # DS:SI = the command tail in the PSP
        movw    $dos_command_tail, %di
        movw    $128, %cx
        rep movsb
        movw    %es, %ax
        movw    %ax, %ds
        movw    %bx, dos_psp_segment
        movw    $0x2523, %ax            # DS:DX = the Ctrl-C handler
        movw    $on_break, %dx
        int     $0x21
        movw    $0x2524, %ax            # DS:DX = the critical-error handler
        movw    $on_critical_error, %dx
        int     $0x21
        calll   dos_main                # never returns

# Ctrl-C (INT 23h, called by DOS from within the function it interrupted):
# the run is not ended here, where its temporary file or a half-done append
# would stay behind. The flag is set and IRET lets DOS go on with the
# function; from then on the backend refuses every call that would change a
# file, so the mode fails its next step, cleans up and ends through the one
# error exit with status 1. A run that has made its last change finishes.
on_break:
        movb    $1, %cs:dos_break_seen
        iret

# Critical error (INT 24h: a floppy missing or write-protected, a bad
# sector): answer Fail, so that the call fails with an error code and the
# run ends through its error exit, instead of "Abort, Retry, Fail?" waiting
# at the keyboard. It may call no DOS function and changes only AL. (DOS
# 3.0 and later allow Fail for the handle calls the program makes; where a
# call does not, DOS takes the answer as Abort.)
on_critical_error:
        movb    $3, %al
        iret

no_386:
        movw    %cs, %ax
        movw    %ax, %ds
        movw    $no_386_text, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21

no_386_text:
        .ascii  "KR_TINTS needs an 80386 or later.\r\n$"

        .section .bss
        .balign 2
        .globl  dos_psp_segment
dos_psp_segment:
        .skip   2
        .globl  dos_break_seen
dos_break_seen:
        .skip   1

        .section .note.GNU-stack,"",@progbits
