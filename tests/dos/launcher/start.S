// LAUNCH.COM's machine-level parts: the start-up, the INT 16h hook, EXEC and far memory.
//
// _start clears the uninitialised data, gives back to DOS all memory beyond the 64 KiB segment (so
// that EXEC finds room for the program) and runs launcher_main, whose value is the exit status.
//
// keyboard_hook takes the place of INT 16h while the program runs. The reads (AH = 00h, 10h) and
// the checks (AH = 01h, 11h) go to key_hook on a stack of the launcher's own, with DS = ES = SS =
// CS as the C++ code expects; every other function goes on to the BIOS. key_hook gives the key in
// the low word and, in bit 16, whether there is one.
//
// dos_exec runs INT 21h AX=4B00h and comes back with the launcher's registers and stack, which
// EXEC need not keep.
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        cld
        movzwl  %sp, %esp
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movw    $0x4a00, %ax            // resize the launcher's block (ES = the PSP) to 64 KiB
        movw    $0x1000, %bx
        int     $0x21
        calll   launcher_main
        movb    $0x4c, %ah
        int     $0x21

        .text
        .globl keyboard_hook
keyboard_hook:
        cmpb    $0x00, %ah
        je      1f
        cmpb    $0x10, %ah
        je      1f
        cmpb    $0x01, %ah
        je      2f
        cmpb    $0x11, %ah
        je      2f
        ljmp    *%cs:previous_keyboard
1:      call    call_key_hook
        movw    %cs:hook_result, %ax
        iret
2:      call    call_key_hook
        movw    %cs:hook_result, %ax
        sti
        cmpw    $0, %cs:hook_found      // ZF set: no key
        lret    $2

// key_hook(AH) on the launcher's hook stack; its result in hook_result and hook_found.
call_key_hook:
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        movw    %ss, %cs:hook_ss
        movl    %esp, %cs:hook_esp
        movw    %cs, %bx
        cli
        movw    %bx, %ss
        movl    $hook_stack_top, %esp
        sti
        movw    %bx, %ds
        movw    %bx, %es
        movzbl  %ah, %eax
        pushl   %eax
        calll   key_hook
        addl    $4, %esp
        movw    %ax, hook_result
        shrl    $16, %eax
        movw    %ax, hook_found
        cli
        movw    %cs:hook_ss, %ss
        movl    %cs:hook_esp, %esp
        sti
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        ret

// uint16_t dos_exec(const char* path, const void* parameters): 0, or the DOS error code.
        .globl dos_exec
dos_exec:
        movl    4(%esp), %edx
        movl    8(%esp), %ebx
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        movl    %esp, %cs:exec_esp
        movw    $0x4b00, %ax
        int     $0x21
        movw    %cs, %bx                // flags stay as EXEC left them
        cli
        movw    %bx, %ss
        movl    %cs:exec_esp, %esp
        sti
        jc      1f
        xorw    %ax, %ax
1:      movw    %ax, %cs:exec_result
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        movzwl  %cs:exec_result, %eax
        retl

// uint16_t far_peek16(uint16_t segment, uint16_t offset)
        .globl far_peek16
far_peek16:
        movw    4(%esp), %fs
        movzwl  8(%esp), %ecx
        movzwl  %fs:(%ecx), %eax
        retl

// void far_poke16(uint16_t segment, uint16_t offset, uint16_t value)
        .globl far_poke16
far_poke16:
        movw    4(%esp), %fs
        movzwl  8(%esp), %ecx
        movw    12(%esp), %ax
        movw    %ax, %fs:(%ecx)
        retl

// void far_copy(void* to, uint16_t segment, uint16_t offset, uint16_t bytes): from segment:offset.
        .globl far_copy
far_copy:
        pushl   %esi
        pushl   %edi
        movzwl  12(%esp), %edi
        movw    16(%esp), %fs
        movzwl  20(%esp), %esi
        movzwl  24(%esp), %ecx
1:      jecxz   2f
        movb    %fs:(%esi), %al
        movb    %al, (%edi)
        incl    %esi
        incl    %edi
        decl    %ecx
        jmp     1b
2:      popl    %edi
        popl    %esi
        retl

// void far_fill(uint16_t segment, uint16_t words, uint16_t value): from segment:0000.
        .globl far_fill
far_fill:
        pushl   %edi
        pushw   %es
        movw    10(%esp), %es
        movzwl  14(%esp), %ecx
        movw    18(%esp), %ax
        xorl    %edi, %edi
        rep stosw
        popw    %es
        popl    %edi
        retl

// void dos_free(uint16_t segment): AH=49h, the block at segment.
        .globl dos_free
dos_free:
        pushw   %es
        movw    6(%esp), %es
        movb    $0x49, %ah
        int     $0x21
        popw    %es
        retl

// uint16_t code_segment(void)
        .globl code_segment
code_segment:
        xorl    %eax, %eax
        movw    %cs, %ax
        retl

        .data
        .globl previous_keyboard
        .globl hook_ss
        .p2align 2
previous_keyboard:      .long 0
hook_esp:               .long 0
exec_esp:               .long 0
hook_ss:                .word 0
hook_result:            .word 0
hook_found:             .word 0
exec_result:            .word 0

        .bss
        .p2align 4
hook_stack:             .space 2048
hook_stack_top:
