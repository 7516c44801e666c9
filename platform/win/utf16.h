// The program's texts are UTF-8; Windows's wide functions take and give
// UTF-16. Invalid UTF-8 becomes U+FFFD.
#pragma once
#include <stddef.h>

#include <string>
#include <vector>

namespace Win {

std::wstring Utf16(const char* utf8, size_t length);
inline std::wstring Utf16(const char* utf8) { return Utf16(utf8, std::char_traits<char>::length(utf8)); }
std::string Utf8(const wchar_t* utf16);

// The program's command line as Windows holds it (in UTF-16), split as the
// C run-time splits it, in UTF-8: the C run-time's own argv is in the
// system's ANSI code page, where an en dash is one byte or none.
std::vector<std::string> Arguments();

}  // namespace Win
