// Small helpers for the real-mode .COM: reaching memory outside the program's
// own 64 KiB segment, the I/O ports, and the segment the program runs in.
//
// The compiler knows only the program's segment (CS = DS = ES = SS): every
// pointer is an offset in it. Other segments (video memory at A000h, text
// memory at B800h, the BIOS data area at 0040h, the BIOS font) are reached
// through FS, which the compiler never uses, or through ES saved and restored
// around a string instruction, since the compiler's own copies rely on
// ES = DS.
#pragma once
#include <stdint.h>

namespace RealMode {

constexpr uint16_t BiosData = 0x0040;
constexpr uint16_t VideoMemory = 0xA000;
constexpr uint16_t ColourText = 0xB800;
constexpr uint16_t MonoText = 0xB000;

inline uint8_t PeekByte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

inline uint16_t PeekWord(uint16_t segment, uint16_t offset) {
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %w0"
                 : "=r"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

inline void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%k1)"
                 :
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value)
                 : "memory");
}

inline void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%k1)"
                 :
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)), "r"(value)
                 : "memory");
}

// count bytes of value from segment:offset on; the run must not cross the
// end of the segment.
inline void FillBytes(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) {
    uint32_t di = offset, cx = count;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep stosb\n\tpopw %%es"
                 : "+D"(di), "+c"(cx)
                 : "a"(value), "r"(segment)
                 : "memory");
}

// count bytes from segment:offset into the program's own memory.
inline void CopyIn(uint16_t segment, uint16_t offset, void* target, uint16_t count) {
    uint32_t si = offset, di = reinterpret_cast<uint32_t>(target), cx = count;
    asm volatile("pushw %%ds\n\tmovw %w3, %%ds\n\trep movsb\n\tpopw %%ds"
                 : "+S"(si), "+D"(di), "+c"(cx)
                 : "r"(segment)
                 : "memory");
}

inline uint16_t ProgramSegment() {
    uint16_t segment;
    asm volatile("movw %%cs, %w0" : "=r"(segment));
    return segment;
}

inline void OutByte(uint16_t port, uint8_t value) { asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port)); }

inline uint8_t InByte(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

// INT 21h functions the platform and its test programs share.
inline void WriteHandle(uint16_t handle, const void* data, uint16_t count) {
    uint32_t ax = 0x4000;
    asm volatile("int $0x21"
                 : "+a"(ax)
                 : "b"(static_cast<uint32_t>(handle)), "c"(static_cast<uint32_t>(count)),
                   "d"(reinterpret_cast<uint32_t>(data))
                 : "cc", "memory");
}

[[noreturn]] inline void Terminate(uint8_t status) {
    asm volatile("int $0x21" : : "a"(0x4C00u | status) : "memory");
    __builtin_unreachable();
}

}  // namespace RealMode
