# FAKECLK.COM, a test-only resident program: freezes the DOS clock. Once
# installed, INT 21h functions 2Ah and 2Ch (get date, get time) answer with
# stored values, and 2Bh and 2Dh (set date, set time) only store new ones, so
# the clock stands still between settings. Every other function goes on to
# the handler that was there before.
# Two additions for the tests: 2Bh takes the day of the week in AL (DOS
# itself ignores AL there), and 2Ch with AL = A5h passes through to the real
# clock, so a test can wait for real time to move while the frozen one holds.
        .code16
        .text
        .globl  _start
_start:
        jmp     install

old_vector:     .word 0, 0
year:           .word 1980
month_day:      .word 0x0101            # DH month, DL day
weekday:        .byte 2                 # 1 January 1980 was a Tuesday
hour_minute:    .word 0                 # CH hour, CL minute
second_cent:    .word 0                 # DH second, DL hundredths

handler:
        cmpb    $0x2A, %ah
        je      get_date
        cmpb    $0x2B, %ah
        je      set_date
        cmpb    $0x2C, %ah
        je      get_time
        cmpb    $0x2D, %ah
        je      set_time
chain:
        ljmp    *%cs:old_vector
get_date:
        movw    %cs:year, %cx
        movw    %cs:month_day, %dx
        movb    %cs:weekday, %al
        iret
set_date:
        movw    %cx, %cs:year
        movw    %dx, %cs:month_day
        movb    %al, %cs:weekday
        movb    $0, %al
        iret
get_time:
        cmpb    $0xA5, %al
        je      chain
        movw    %cs:hour_minute, %cx
        movw    %cs:second_cent, %dx
        iret
set_time:
        movw    %cx, %cs:hour_minute
        movw    %dx, %cs:second_cent
        movb    $0, %al
        iret
resident_end:

# Everything from here on is freed when the program stays resident.
install:
        movw    $0x3521, %ax            # ES:BX = the current handler
        int     $0x21
        movw    %bx, old_vector
        movw    %es, old_vector + 2
        movw    $0x2521, %ax            # DS:DX = ours (DS = CS in a COM file)
        movw    $handler, %dx
        int     $0x21
        movw    0x2C, %ax               # the environment is not needed
        movw    %ax, %es
        movb    $0x49, %ah
        int     $0x21
        movw    $((resident_end - _start + 0x100 + 15) / 16), %dx
        movw    $0x3100, %ax            # stay resident, status 0
        int     $0x21
