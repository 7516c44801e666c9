// The desktop program's --help: the lines every desktop shares, with the
// system's own words in place (conventions.h).
#pragma once
#include <string>

namespace Host {

std::string HelpText();

}  // namespace Host
