// A system call's failure as the tools report it: errno's text into error,
// and false, so that a step can end with `return Fail(error);`.
#pragma once
#include <errno.h>
#include <string.h>

#include <string>

namespace Capture {

inline bool Fail(std::string& error) {
    error = strerror(errno);
    return false;
}

inline bool FailWith(int fault, std::string& error) {
    errno = fault;
    return Fail(error);
}

}  // namespace Capture
