#pragma once
// The framework's regular-expression class, over PCRE2 (8-bit):
// UTF | UCP | MULTILINE, newline LF, caseless unless asked to be
// case-sensitive, greedy, "." does not match a line end. A bad pattern raises
// RegexError carrying PCRE2's message; a match-limit or depth-limit error is
// raised as RegexError too, never reported as "no match". Compile once per
// operation and reuse the object for every line.
//
// (The shared matcher of mStrMod is a different class: see matcher.h.)
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarsivel {

class RegexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RegexMatch {
    std::size_t start = 0;  // byte offsets into the searched text
    std::size_t end = 0;
};

class Regex {
public:
    // Throws RegexError with PCRE2's message when the pattern does not compile.
    explicit Regex(std::string_view pattern, bool caseSensitive = false);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // Searches text from byte offset start (a character boundary). Text that is
    // not valid UTF-8 is checked by PCRE2 and never matches (PCRE2 checks from
    // start on, and back as far as a look-behind reaches; a search from 0
    // checks it all). Throws RegexError on a resource-limit error.
    bool search(std::string_view text, std::size_t start, RegexMatch& m) const;
    bool matches(std::string_view text) const {
        RegexMatch m;
        return search(text, 0, m);
    }
    // As search, for text the caller has already checked with
    // utf8::isValid (PCRE2 then skips its own check of the text, which
    // matters when one long text is searched from many offsets). start must
    // be a character boundary.
    bool searchValidated(std::string_view text, std::size_t start, RegexMatch& m) const;

    // PCRE2's message for a pattern that does not compile, "" when it compiles.
    static std::string compileError(std::string_view pattern, bool caseSensitive = false);

private:
    bool run(std::string_view text, std::size_t start, RegexMatch& m, bool skipUtfCheck) const;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tarsivel
