# FAILCALL.COM, a test-only resident program: makes one chosen INT 21h file
# call of a program's run fail, and logs every file call of that run.
#
# File calls are 3Ch (create), 3Dh (open), 3Fh (read), 40h (write), 41h
# (delete), 4Eh and 4Fh (find first, find next), 56h (rename), 5Bh (create
# new) and 68h (commit); reads, writes and commits of the standard handles
# 0 to 4 (the console) are not file calls.
#
# SETFAIL.EXE arms it through the private function AH = FAh (BX = 4B52h):
# counting starts when SETFAIL itself ends (its INT 21h 4Ch) and stops when
# the next program ends, so what is counted and logged is that one program's
# run. The Nth file call of the run then
#   E: fails with carry set and the error code given, or
#   S: (a write) comes back with no byte written and no error: a full disk,
#   C: meets a critical error the way DOS raises one: INT 24h with "drive
#      not ready", and the answer is obeyed: Fail (3) fails the call with
#      error 53h, Retry (1) makes it, Ignore (0) gives it up as done, and
#      anything else ends the program with status 3,
#   B: meets a Ctrl-C the way DOS sees one: INT 23h is called first; a
#      handler that returns with IRET lets the call go on, one that returns
#      with RETF and carry set ends the program (status 4, where DOS would
#      abort it),
#   K: ends the program there with status 2, its files left as they are, as
#      a reset would leave them (but for what DOS writes out when it closes
#      the program's files).
# Every other function goes on to the handler that was there before.
        .code16
        .text
        .globl  _start
_start:
        jmp     install

        .set    LOG_ENTRIES, 320
        .set    ENTRY_BYTES, 32
        .set    SIGNATURE, 0x4B52
        .set    ANSWER, 0x524B

old_vector:     .word 0, 0
state:          .byte 0                 # 0 off, 1 armed, 2 counting, 3 done
action:         .byte 0                 # 'E', 'S', 'C', 'B', 'K' or 0
target:         .word 0                 # the file call to fault, from 1
error_code:     .word 0
count:          .word 0                 # file calls counted in this run
fired:          .byte 0
answer:         .byte 0xFF              # what the INT 24h handler answered
entry:          .word 0                 # the current log entry, 0 for none
call_bx:        .word 0
call_es:        .word 0
call_di:        .word 0
saved_sp:       .word 0
scratch:        .word 0
carry_byte:     .byte 0
# A block device's header, for BP:SI of the critical error.
device_header:  .word 0xFFFF, 0xFFFF, 0x0000, 0, 0

# Log entry: function, AL, BX, AX after the call, carry after the call,
# bit 0 set when this call was faulted, name at DS:DX and (rename) the new
# name at ES:DI, each the last 12 characters of the path's last part.
        .set    E_FUNCTION, 0
        .set    E_AL, 1
        .set    E_BX, 2
        .set    E_RESULT, 4
        .set    E_CARRY, 6
        .set    E_FAULTED, 7
        .set    E_NAME, 8
        .set    E_NEW_NAME, 20

handler:
        cmpb    $0xFA, %ah
        jne     not_control
        cmpw    $SIGNATURE, %bx
        je      control
not_control:
        cmpb    $0x4C, %ah
        je      on_exit
        cmpb    $2, %cs:state
        jne     chain
        call    is_file_call
        je      counted
chain:
        ljmp    *%cs:old_vector

on_exit:
        cmpb    $1, %cs:state
        jne     exit_counting
        movb    $2, %cs:state           # SETFAIL ends: the run to count is next
        movw    $0, %cs:count
        jmp     chain
exit_counting:
        cmpb    $2, %cs:state
        jne     chain
        movb    $3, %cs:state
        jmp     chain

# ZF set when AH, BX is a file call.
is_file_call:
        cmpb    $0x3C, %ah
        je      file_call
        cmpb    $0x3D, %ah
        je      file_call
        cmpb    $0x41, %ah
        je      file_call
        cmpb    $0x4E, %ah
        je      file_call
        cmpb    $0x4F, %ah
        je      file_call
        cmpb    $0x56, %ah
        je      file_call
        cmpb    $0x5B, %ah
        je      file_call
        cmpb    $0x3F, %ah
        je      handle_call
        cmpb    $0x40, %ah
        je      handle_call
        cmpb    $0x68, %ah
        je      handle_call
        ret                             # ZF clear from the last compare
handle_call:
        cmpw    $4, %bx
        ja      file_call
        cmpb    $0, %ah                 # AH is not 0: ZF clear
        ret
file_call:
        cmpb    %ah, %ah
        ret

counted:
        incw    %cs:count
        call    log_call
        pushw   %ax
        movw    %cs:count, %ax
        cmpw    %cs:target, %ax
        popw    %ax
        jne     call_through
        movb    $1, %cs:fired
        call    mark_faulted
        cmpb    $'E', %cs:action
        je      fail_call
        cmpb    $'S', %cs:action
        je      short_write
        cmpb    $'C', %cs:action
        je      critical_error
        cmpb    $'B', %cs:action
        je      ctrl_c
        cmpb    $'K', %cs:action
        je      kill

call_through:
        pushf
        lcall   *%cs:old_vector
        call    log_result
# Back to the caller with the carry flag as it is now.
return_carry:
        pushw   %bp
        movw    %sp, %bp
        jc      return_set
        andw    $0xFFFE, 6(%bp)
        popw    %bp
        iret
return_set:
        orw     $1, 6(%bp)
        popw    %bp
        iret

fail_call:
        movw    %cs:error_code, %ax
        stc
        call    log_result
        jmp     return_carry

short_write:
        xorw    %ax, %ax                # no byte written, carry clear
        call    log_result
        jmp     return_carry

critical_error:
        pushw   %ax
        pushw   %si
        pushw   %di
        pushw   %bp
        movb    $0x38, %al              # Fail, Retry and Ignore allowed
        cmpb    $0x40, %ah
        jne     critical_read
        orb     $0x01, %al              # while writing
critical_read:
        movb    %al, %ah
        movb    $2, %al                 # drive C:
        movw    $0x0002, %di            # drive not ready
        movw    %cs, %bp
        movw    $device_header, %si
        int     $0x24
        movb    %al, %cs:answer
        popw    %bp
        popw    %di
        popw    %si
        popw    %ax
        cmpb    $3, %cs:answer
        je      critical_fail
        cmpb    $1, %cs:answer
        je      call_through
        cmpb    $0, %cs:answer
        je      short_write
        movw    $0x4C03, %ax
        int     $0x21
critical_fail:
        movw    $0x53, %ax              # fail on INT 24h
        stc
        call    log_result
        jmp     return_carry

ctrl_c:
        movw    %sp, %cs:saved_sp
        int     $0x23
        cmpw    %cs:saved_sp, %sp
        je      call_through            # IRET: DOS goes on with the call
        popw    %cs:scratch             # RETF left the flags on the stack
        testw   $1, %cs:scratch
        jz      call_through
        movw    $0x4C04, %ax
        int     $0x21

kill:
        movw    $0x4C02, %ax
        int     $0x21

# Starts the log entry of the call just counted (none once the log is full).
log_call:
        pushf
        pushw   %ax
        pushw   %bx
        pushw   %cx
        pushw   %si
        pushw   %di
        pushw   %es
        movw    %bx, %cs:call_bx
        movw    %es, %cs:call_es
        movw    %di, %cs:call_di
        movw    $0, %cs:entry
        movw    %cs:count, %bx
        cmpw    $LOG_ENTRIES, %bx
        ja      log_call_done
        decw    %bx
        shlw    $5, %bx                 # ENTRY_BYTES each
        addw    $log, %bx
        movw    %bx, %cs:entry
        cld
        pushw   %cs
        popw    %es
        movw    %bx, %di
        pushw   %ax
        xorw    %ax, %ax
        movw    $ENTRY_BYTES / 2, %cx
        rep stosw
        popw    %ax
        movb    %ah, %es:E_FUNCTION(%bx)
        movb    %al, %es:E_AL(%bx)
        movw    %cs:call_bx, %cx
        movw    %cx, %es:E_BX(%bx)
        cmpb    $0x3F, %ah
        je      log_call_done
        cmpb    $0x40, %ah
        je      log_call_done
        cmpb    $0x68, %ah
        je      log_call_done
        cmpb    $0x4F, %ah
        je      log_call_done
        movw    %dx, %si                # DS:DX: the name
        leaw    E_NAME(%bx), %di
        call    copy_name
        cmpb    $0x56, %ah
        jne     log_call_done
        pushw   %ds                     # ES:DI: the new name
        movw    %cs:call_es, %ds
        movw    %cs:call_di, %si
        leaw    E_NEW_NAME(%bx), %di
        call    copy_name
        popw    %ds
log_call_done:
        popw    %es
        popw    %di
        popw    %si
        popw    %cx
        popw    %bx
        popw    %ax
        popf
        ret

# Copies the last part of the path at DS:SI, at most 12 characters, to
# ES:DI (already cleared).
copy_name:
        pushw   %ax
        pushw   %bx
        pushw   %cx
        movw    %si, %bx                # where the last part begins
        movw    $128, %cx
scan_name:
        lodsb
        testb   %al, %al
        jz      scanned
        cmpb    $0x5C, %al              # backslash
        je      separator
        cmpb    $0x3A, %al              # colon
        jne     next_character
separator:
        movw    %si, %bx
next_character:
        loop    scan_name
scanned:
        movw    %bx, %si
        movw    $12, %cx
copy_character:
        lodsb
        testb   %al, %al
        jz      copied
        stosb
        loop    copy_character
copied:
        popw    %cx
        popw    %bx
        popw    %ax
        ret

mark_faulted:
        pushf
        pushw   %bx
        movw    %cs:entry, %bx
        testw   %bx, %bx
        jz      mark_done
        movb    $1, %cs:E_FAULTED(%bx)
mark_done:
        popw    %bx
        popf
        ret

# Stores AX and the carry flag in the current entry; changes no flag.
log_result:
        pushf
        setc    %cs:carry_byte
        pushw   %bx
        pushw   %dx
        movw    %cs:entry, %bx
        testw   %bx, %bx
        jz      log_result_done
        movw    %ax, %cs:E_RESULT(%bx)
        movb    %cs:carry_byte, %dl
        movb    %dl, %cs:E_CARRY(%bx)
log_result_done:
        popw    %dx
        popw    %bx
        popf
        ret

# AL = 0: arm for the run after this program (CX the call to fault, DL the
# action, SI the error code); 1: switch off; 2: status (CX count, DL fired,
# DH answer, SI state); 3: copy log entry CX (from 0) to DS:DX, carry set
# past the last. AX comes back as 524Bh.
control:
        cmpb    $0, %al
        je      control_arm
        cmpb    $1, %al
        je      control_off
        cmpb    $2, %al
        je      control_status
        cmpb    $3, %al
        je      control_copy
        stc
        jmp     return_carry
control_arm:
        movw    %cx, %cs:target
        movb    %dl, %cs:action
        movw    %si, %cs:error_code
        movw    $0, %cs:count
        movb    $0, %cs:fired
        movb    $0xFF, %cs:answer
        movb    $1, %cs:state
        jmp     control_done
control_off:
        movb    $0, %cs:state
        jmp     control_done
control_status:
        movw    %cs:count, %cx
        movb    %cs:fired, %dl
        movb    %cs:answer, %dh
        movb    %cs:state, %al
        xorb    %ah, %ah
        movw    %ax, %si
        jmp     control_done
control_copy:
        movw    %cs:count, %ax
        cmpw    $LOG_ENTRIES, %ax
        jbe     copy_limit
        movw    $LOG_ENTRIES, %ax
copy_limit:
        cmpw    %ax, %cx
        jae     copy_none
        pushw   %cx
        pushw   %si
        pushw   %di
        pushw   %es
        pushw   %ds
        popw    %es                     # ES:DI = the caller's buffer
        movw    %dx, %di
        movw    %cx, %si
        shlw    $5, %si
        addw    $log, %si
        pushw   %ds
        pushw   %cs
        popw    %ds
        cld
        movw    $ENTRY_BYTES, %cx
        rep movsb
        popw    %ds
        popw    %es
        popw    %di
        popw    %si
        popw    %cx
        jmp     control_done
copy_none:
        movw    $ANSWER, %ax
        stc
        jmp     return_carry
control_done:
        movw    $ANSWER, %ax
        clc
        jmp     return_carry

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
        movw    $((log - _start + 0x100 + LOG_ENTRIES * ENTRY_BYTES + 15) / 16), %dx
        movw    $0x3100, %ax            # stay resident, status 0
        int     $0x21

# The log lies past the end of the file, in the memory kept resident.
        .balign 16
log:
