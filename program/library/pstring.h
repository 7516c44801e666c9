// Length-prefixed strings of at most 255 characters, the only string form the
// program and its platform pass around. Freestanding: no heap, no library.
#pragma once
#include <stdint.h>

struct String {
    uint8_t Length;
    char Text[255];
};

// A String holding a literal, built at compile time; a literal of more than
// 255 characters does not compile.
template <unsigned N>
constexpr String Str(const char (&literal)[N]) {
    static_assert(N >= 1 && N - 1 <= 255, "a String holds at most 255 characters");
    String s{};
    s.Length = static_cast<uint8_t>(N - 1);
    for (unsigned i = 0; i + 1 < N; ++i) s.Text[i] = literal[i];
    return s;
}
