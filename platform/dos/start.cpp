// Start-up of the .COM: DOS enters at offset 100h with CS = DS = ES = SS.
// The compiler's code keeps calls, pushes and flags 32-bit, so the stack
// pointer's upper half and the direction flag are set before any of it runs.
#include <stdint.h>

#include "platform/dos/com.h"

asm(".section .start,\"ax\",@progbits\n"
    ".globl _start\n"
    "_start:\n"
    // The stack takes the top of the segment: ESP 0 puts the first push at
    // FFFCh and clears the upper half at the same time.
    "    xorl %esp, %esp\n"
    "    cld\n"
    // Zero the program's uninitialised data.
    "    movl $__bss_start, %edi\n"
    "    movl $__bss_end, %ecx\n"
    "    subl %edi, %ecx\n"
    "    xorl %eax, %eax\n"
    "    rep stosb\n"
    "    calll StartCom\n"
    ".text\n");

extern "C" {
using Constructor = void (*)();
extern Constructor __init_array_start[], __init_array_end[];
extern uint8_t __bss_end[];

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

uint16_t Com::FreeMemoryStart() {
    return static_cast<uint16_t>((reinterpret_cast<uint32_t>(__bss_end) + 15) & ~15u);
}
