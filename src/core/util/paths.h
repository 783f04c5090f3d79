#pragma once
// Names that come from outside (typed, read from a file, taken from a file
// name) and become one component of a path.
#include <string>
#include <string_view>

namespace tarsivel::paths {

// True when name can be used as exactly one path component: not "", not "."
// or "..", no "/" or "\\" or control character, not starting with ".", and
// valid UTF-8.
bool isSafeComponent(std::string_view name);

// A clear reason why the name is refused ("" when it is safe).
std::string refusalReason(std::string_view name);

} // namespace tarsivel::paths
