// File output and the command line for the DOS test programs.
#pragma once
#include <stdint.h>

#include "platform/dos/realmode.h"

namespace DosIo {

// The first word of the command line (the program segment prefix keeps it
// at 80h), as a zero-terminated name.
inline void FirstArgument(char* name, uint8_t size) {
    uint8_t tail[128];
    RealMode::CopyIn(RealMode::ProgramSegment(), 0x80, tail, sizeof tail);
    uint8_t length = tail[0] < 127 ? tail[0] : 127, i = 1, n = 0;
    while (i <= length && tail[i] == ' ') ++i;
    while (i <= length && tail[i] != ' ' && tail[i] != '\r' && n + 1 < size) name[n++] = tail[i++];
    name[n] = 0;
}

// The first word of the command line as a number of exactly `digits` hex
// digits (1 to 4, either case); false when it is anything else.
inline bool HexArgument(uint8_t digits, uint16_t& value) {
    char text[8];
    FirstArgument(text, sizeof text);
    value = 0;
    uint8_t n = 0;
    for (; text[n] != 0; ++n) {
        const char c = text[n];
        const uint8_t digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : 0xFF;
        if (digit == 0xFF) return false;
        value = static_cast<uint16_t>(value << 4 | digit);
    }
    return n == digits;
}

// Creates (or empties) the file; returns its handle, or 0 on failure.
inline uint16_t Create(const char* name) {
    uint32_t ax = 0x3C00;
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "c"(0), "d"(reinterpret_cast<uint32_t>(name)) : "memory");
    return failed ? 0 : static_cast<uint16_t>(ax);
}

inline void Write(uint16_t handle, const void* data, uint16_t count) { RealMode::WriteHandle(handle, data, count); }

inline void Close(uint16_t handle) {
    asm volatile("int $0x21" : : "a"(0x3E00), "b"(static_cast<uint32_t>(handle)) : "cc", "memory");
}

// count bytes from segment:offset on, in pieces through a local buffer.
inline void WriteFar(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count) {
    uint8_t piece[512];
    while (count != 0) {
        const uint16_t n = count < sizeof piece ? count : sizeof piece;
        RealMode::CopyIn(segment, offset, piece, n);
        Write(handle, piece, n);
        offset = static_cast<uint16_t>(offset + n);
        count = static_cast<uint16_t>(count - n);
    }
}

inline void HexWord(char* text, uint16_t value) {
    for (int8_t i = 3; i >= 0; --i) {
        const uint8_t digit = value & 15;
        text[i] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
        value >>= 4;
    }
}

}  // namespace DosIo
