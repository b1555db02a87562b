// The stand-in hall's command line, read into its configuration.
#pragma once
#include <string>
#include <vector>

#include "tools/hall/stand_in_hall.h"

namespace halltool {

extern const char* const kHallUsage;

// Reads the arguments (without the program name) into *config. Each --seat becomes one seated
// user; a seat on a chair already taken (by the hall's own user, unless looking on, or by an
// earlier --seat) is refused. False with the reason in *error for anything it cannot take.
bool ParseHallArguments(const std::vector<std::string>& args, HallConfig* config, std::string* error);

}  // namespace halltool
