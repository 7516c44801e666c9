/* A tiny-model .COM: code, data, the graphics buffer and the stack in one
   segment, loaded at offset 100h behind the program segment prefix. The
   program's memory ends with its 16 KiB stack; the start-up code keeps that
   much of the block DOS gave it and gives the rest back. */
OUTPUT_FORMAT(binary)
ENTRY(_start)
SECTIONS {
    . = 0x100;
    .text : { *(.start) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array .ctors))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        __bss_end = .;
        /* The graphics interface's 4096-byte work buffer. */
        . = ALIGN(16);
        __buffer_start = .;
        . += 4096;
        __buffer_end = .;
        /* The stack, 16 KiB. */
        __stack_bottom = .;
        . += 16384;
        __stack_top = .;
    }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) }
}
/* What the program needs of DOS's block, PSP included: in paragraphs for
   the check and the shrink, in KiB (rounded up) for the message. */
__memory_paragraphs = __stack_top / 16;
__memory_kib = (__stack_top + 1023) / 1024;
/* The stack pointer's upper half must stay 0. */
ASSERT(__stack_top < 0x10000, "program, data, buffer and stack do not fit one segment")
