/*
 * Checks names that come from outside before they become one path component, and finds which entry
 * of a folder a typed name refers to. refusalReason holds the safety rules, and isSafeComponent
 * only tests whether it returned nothing. findNamedChild tries the exact bytes first, then lists
 * the folder and compares composed forms, first exactly and then ignoring case. When several
 * entries fit equally well, quotedNames and howNamesDiffer build the message text for them.
 */
#include "core/util/paths.h"

#include "core/util/casefold.h"
#include "core/util/nfc.h"
#include "core/util/utf8.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace tarsivel::paths {

std::string refusalReason(std::string_view name) {
    if (name.empty()) return "The name is empty.";
    // Tested before the leading-dot rule so that these two names get their own message.
    if (name == "." || name == "..") return "The name \"" + std::string(name) + "\" is not allowed.";
    if (name.front() == '.') return "The name must not begin with \".\".";
    if (!utf8::isValid(name)) return "The name is not valid UTF-8.";
    // Bytes are read as unsigned so UTF-8 bytes of 0x80 and above never count as below 0x20.
    for (unsigned char c : name) {
        if (c == '/' || c == '\\') return "The name must not contain \"/\" or \"\\\".";
        if (c < 0x20 || c == 0x7F) return "The name must not contain control characters.";
    }
    return {};
}

bool isSafeComponent(std::string_view name) { return refusalReason(name).empty(); }

bool nameStartsWithIgnoringCase(std::string_view name, std::string_view prefix) {
    return casefold::ciStartsWith(utf8::composed(name), utf8::composed(prefix));
}

NamedChild findNamedChild(const fs::path& folder, std::string_view name) {
    NamedChild found;
    if (folder.empty()) return found;
    std::error_code ec;
    const fs::path exact = folder / fs::path(std::string(name));
    // symlink_status lets a dangling link still count as an exact match; on an error the status
    // reads as absent.
    if (fs::exists(fs::symlink_status(exact, ec))) {
        found.path = exact;
        found.match = NameMatch::Exact;
        return found;
    }
    const std::string wanted = utf8::composed(name);
    std::vector<std::string> canonical, ignoringCase;
    // The loop ends at the first listing error, keeping whatever entries were already collected.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        const std::string form = utf8::composed(entry);
        if (form == wanted) canonical.push_back(std::move(entry));
        else if (casefold::ciEquals(form, wanted)) ignoringCase.push_back(std::move(entry));
    }
    // Case-only matches are used only when no entry is canonically equal.
    std::vector<std::string>& closest = canonical.empty() ? ignoringCase : canonical;
    // For example, for a typed "café" in a folder holding a decomposed "café" and "Café",
    // canonical holds one entry, so the match is Composed and the path is set.
    if (!closest.empty()) found.match = canonical.empty() ? NameMatch::IgnoringCase : NameMatch::Composed;
    if (closest.size() == 1) {
        found.path = folder / closest.front();
    } else if (closest.size() > 1) {
        // Byte order keeps the list of clashing names the same from one run to the next.
        std::sort(closest.begin(), closest.end());
        found.clashing = std::move(closest);
    }
    return found;
}

std::string quotedNames(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // For {"a","b","c"} this gives "a", "b" and "c" in quotes; a single name gets no
        // separator, and an empty list gives "".
        if (i) out += i + 1 == names.size() ? " and " : ", ";
        out += "\"" + names[i] + "\"";
    }
    return out;
}

std::string_view howNamesDiffer(const std::vector<std::string>& names) {
    bool sameComposed = true, equalIgnoringCase = true;
    const std::string first = utf8::composed(names.front());
    for (const std::string& n : names) {
        sameComposed = sameComposed && utf8::composed(n) == first;
        equalIgnoringCase = equalIgnoringCase && casefold::ciEquals(n, names.front());
    }
    // Each name is compared with the first, so a pair that is canonically equal gives the accent
    // wording even if other pairs differ.
    if (sameComposed) return "in how their accents are encoded";
    if (equalIgnoringCase) return "in letter case";
    return "in letter case and in how their accents are encoded";
}

} // namespace tarsivel::paths
