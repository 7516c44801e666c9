#include "capture/quoted.h"

namespace Capture {

std::string Quoted(std::string_view name) {
    bool plain = true;
    for (const unsigned char c : name) plain = plain && c >= 0x20 && c != 0x7F;
    if (plain) return std::string(name);
    std::string quoted = "$'";
    for (const unsigned char c : name) {
        switch (c) {
            case '\n': quoted += "\\n"; break;
            case '\t': quoted += "\\t"; break;
            case '\r': quoted += "\\r"; break;
            case '\\': quoted += "\\\\"; break;
            case '\'': quoted += "\\'"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    static const char hex[] = "0123456789ABCDEF";
                    quoted += {'\\', 'x', hex[c >> 4], hex[c & 15]};
                } else {
                    quoted += static_cast<char>(c);
                }
        }
    }
    return quoted + "'";
}

std::string InQuotes(std::string_view name) {
    const std::string quoted = Quoted(name);
    return quoted == name ? "'" + quoted + "'" : quoted;
}

}  // namespace Capture
