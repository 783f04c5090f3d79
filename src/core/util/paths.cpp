#include "core/util/paths.h"

#include "core/util/utf8.h"

namespace tarsivel::paths {

std::string refusalReason(std::string_view name) {
    if (name.empty()) return "The name is empty.";
    if (name == "." || name == "..") return "The name \"" + std::string(name) + "\" is not allowed.";
    if (name.front() == '.') return "The name must not begin with \".\".";
    if (!utf8::isValid(name)) return "The name is not valid UTF-8.";
    for (unsigned char c : name) {
        if (c == '/' || c == '\\') return "The name must not contain \"/\" or \"\\\".";
        if (c < 0x20 || c == 0x7F) return "The name must not contain control characters.";
    }
    return {};
}

bool isSafeComponent(std::string_view name) { return refusalReason(name).empty(); }

} // namespace tarsivel::paths
