# Start-up of the DOS program (tiny model): DOS enters here with CS at the
# loaded image and DS = ES = the PSP. The compiled code uses 32-bit offsets
# within one segment, so CS, DS, ES and SS are made the same segment, the
# stack pointer gets a zero high half, .bss is cleared (DOS leaves memory
# as it was), and the command tail is copied out of the PSP before the PSP
# stops being addressable.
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
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movw    $0x80, %si              # DS:SI = the command tail in the PSP
        movw    $dos_command_tail, %di
        movw    $128, %cx
        rep movsb
        movw    %es, %ax
        movw    %ax, %ds
        movw    %bx, dos_psp_segment
        calll   dos_main                # never returns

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

        .section .note.GNU-stack,"",@progbits
