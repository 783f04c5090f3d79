#pragma once
// Names that come from outside (typed, read from a file, taken from a file
// name) and become one component of a path.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarsivel::paths {

// True when name can be used as exactly one path component: not "", not "."
// or "..", no "/" or "\\" or control character, not starting with ".", and
// valid UTF-8.
bool isSafeComponent(std::string_view name);

// A clear reason why the name is refused ("" when it is safe).
std::string refusalReason(std::string_view name);

// Names as a user means them. A file system keeps the bytes it was given (a
// file name stored decomposed stays so), a keyboard types composed letters:
// names are compared in their composed forms (the names themselves, and the
// folders on disk, stay as they are).
bool nameStartsWithIgnoringCase(std::string_view name, std::string_view prefix);

// How close an item's name comes to a name, closest first.
enum class NameMatch {
    Exact,         // the same bytes
    Composed,      // canonically equal (the same composed form)
    IgnoringCase,  // equal ignoring letter case, composed forms compared
    None
};

// The item of a folder that a name means.
struct NamedChild {
    std::filesystem::path path;         // empty when no item, or no one item, is meant
    std::vector<std::string> clashing;  // the names of the items that could all be meant
    NameMatch match = NameMatch::None;  // how close the item, or the clashing items, came
};
// The item named exactly name; else the one item whose name is canonically
// equal to it; else the one item whose name equals it ignoring letter case
// (composed forms compared). When several items are equally close none is
// chosen and their names come back in clashing, in byte order. Nothing when
// no item fits or the folder cannot be listed.
NamedChild findNamedChild(const std::filesystem::path& folder, std::string_view name);

// "a", "b" and "c": names in quotes, for a message.
std::string quotedNames(const std::vector<std::string>& names);
// How names that one name could equally mean differ from one another, for
// the message that names them: "in letter case", "in how their accents are
// encoded" (canonically equal names, one stored composed and one decomposed,
// which look alike) or "in letter case and in how their accents are
// encoded". names is not empty.
std::string_view howNamesDiffer(const std::vector<std::string>& names);

} // namespace tarsivel::paths
