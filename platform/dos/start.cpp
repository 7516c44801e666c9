// Start-up of the .COM: DOS enters at offset 100h with CS = DS = ES = SS,
// the program segment prefix at offset 0, and gives the program a block of
// memory (for a .COM, the largest one free). The block must hold the
// program's code, data, graphics buffer and stack (com.ld); the rest of it
// goes back to DOS. A block too small ends the run before anything else: one
// line on standard error, which DOS writes on the screen at the cursor in
// whatever mode it is in, and exit code 8, the display untouched.
//
// The compiler's code keeps calls, pushes and flags 32-bit, so the stack
// pointer's upper half and the direction flag are set before any of it runs.
#include <stdint.h>

#include "platform/dos/com.h"

asm(".section .start,\"ax\",@progbits\n"
    ".globl _start\n"
    "_start:\n"
    "    cld\n"
    // The paragraphs of the block: the prefix's word at 2 is the segment
    // just past it.
    "    movw 2, %bx\n"
    "    movw %cs, %ax\n"
    "    subw %ax, %bx\n"
    "    movw %bx, DosBlockParagraphs\n"
    "    cmpw $__memory_paragraphs, %bx\n"
    "    jb 1f\n"
    // Keep what the program needs (ES is the prefix's segment).
    "    movw $__memory_paragraphs, %bx\n"
    "    movb $0x4A, %ah\n"
    "    int $0x21\n"
    // The stack at the end of the program's memory.
    "    movl $__stack_top, %esp\n"
    // Zero the program's uninitialised data.
    "    movl $__bss_start, %edi\n"
    "    movl $__bss_end, %ecx\n"
    "    subl %edi, %ecx\n"
    "    xorl %eax, %eax\n"
    "    rep stosb\n"
    "    calll StartCom\n"
    // Too little memory. Only the stack DOS set up, at the top of the
    // block, and the loaded image are there: registers and DOS alone.
    "1:  movw $__memory_kib, %ax\n"
    "    movb $10, %cl\n"
    "    divb %cl\n"
    "    addw $0x3030, %ax\n"
    "    movw %ax, OutOfMemoryKib\n"
    "    movw $0x4000, %ax\n"
    "    movw $2, %bx\n"
    "    movw $OutOfMemoryEnd - OutOfMemory, %cx\n"
    "    movw $OutOfMemory, %dx\n"
    "    int $0x21\n"
    "    movw $0x4C08, %ax\n"
    "    int $0x21\n"
    ".data\n"
    ".globl DosBlockParagraphs\n"
    "DosBlockParagraphs:\n"
    "    .word 0\n"
    "OutOfMemory:\n"
    "    .ascii \"Not enough memory: Morventil needs \"\n"
    "OutOfMemoryKib:\n"
    "    .ascii \"00 KB.\\r\\n\"\n"
    "OutOfMemoryEnd:\n"
    ".text\n");
static_assert(Com::OutOfMemoryStatus == 8, "the exit code in _start");

extern "C" {
using Constructor = void (*)();
extern Constructor __init_array_start[], __init_array_end[];

[[noreturn]] void StartCom() {
    for (Constructor* run = __init_array_start; run != __init_array_end; ++run) (*run)();
    ComMain();
}

// The compiler may call these for copies and clears of its own.
void* memcpy(void* target, const void* source, uint32_t count) {
    uint32_t di = reinterpret_cast<uint32_t>(target), si = reinterpret_cast<uint32_t>(source);
    asm volatile("rep movsb" : "+D"(di), "+S"(si), "+c"(count) : : "memory");
    return target;
}

void* memmove(void* target, const void* source, uint32_t count) {
    uint32_t di = reinterpret_cast<uint32_t>(target), si = reinterpret_cast<uint32_t>(source);
    if (di <= si || di >= si + count) {
        asm volatile("rep movsb" : "+D"(di), "+S"(si), "+c"(count) : : "memory");
    } else if (count != 0) {
        di += count - 1;
        si += count - 1;
        asm volatile("std\n\trep movsb\n\tcld" : "+D"(di), "+S"(si), "+c"(count) : : "memory");
    }
    return target;
}

void* memset(void* target, int value, uint32_t count) {
    uint32_t di = reinterpret_cast<uint32_t>(target);
    asm volatile("rep stosb" : "+D"(di), "+c"(count) : "a"(value) : "memory");
    return target;
}

int memcmp(const void* a, const void* b, uint32_t count) {
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    for (; count != 0; --count, ++x, ++y)
        if (*x != *y) return *x < *y ? -1 : 1;
    return 0;
}
}
