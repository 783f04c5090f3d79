#include "core/util/matcher.h"

#include "core/util/casefold.h"
#include "core/util/numbers.h"
#include "core/util/regex.h"
#include "core/util/services.h"
#include "core/util/utf8.h"

#include <pcre2.h>

#include <algorithm>
#include <list>

namespace tarsivel {

// ---------------------------------------------------------------------------
// SharedRegEx

namespace {

// One compiled pattern with match data sized from it.
struct Compiled {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    uint32_t pairs = 0;     // ovector pairs of the match data (whole match + groups)
    bool jitTried = false;
    ~Compiled() {
        if (data) pcre2_match_data_free(data);
        if (code) pcre2_code_free(code);
    }
};

// One piece of a parsed replacement template.
struct TemplatePart {
    int group = -1;     // >= 0: the text of this group; -1: literal
    std::string literal;
};

// Reads a replacement template from left to right: "\d" (a digit not followed
// by another digit) and "\dd" are groups, "\t" "\n" "\r" are TAB LF CR, a
// backslash before any other character gives that character. A single
// backslash at the very end stands for itself.
std::vector<TemplatePart> parseTemplate(std::string_view t) {
    std::vector<TemplatePart> parts;
    auto lit = [&]() -> std::string& {
        if (parts.empty() || parts.back().group >= 0) parts.push_back(TemplatePart{});
        return parts.back().literal;
    };
    std::size_t i = 0;
    while (i < t.size()) {
        char c = t[i];
        if (c != '\\') {
            lit().push_back(c);
            ++i;
            continue;
        }
        if (i + 1 >= t.size()) {
            lit().push_back('\\');
            ++i;
            continue;
        }
        char d = t[i + 1];
        if (d >= '0' && d <= '9') {
            int g = d - '0';
            i += 2;
            if (i < t.size() && t[i] >= '0' && t[i] <= '9') {
                g = g * 10 + (t[i] - '0');
                ++i;
            }
            TemplatePart p;
            p.group = g;
            parts.push_back(std::move(p));
            continue;
        }
        ++i;  // past the backslash
        if (d == 't') {
            lit().push_back('\t');
            ++i;
        } else if (d == 'n') {
            lit().push_back('\n');
            ++i;
        } else if (d == 'r') {
            lit().push_back('\r');
            ++i;
        } else {
            // The next character, whole.
            std::size_t len = utf8::sequenceLength(static_cast<unsigned char>(d));
            len = std::min(len, t.size() - i);
            lit().append(t.substr(i, len));
            i += len;
        }
    }
    return parts;
}

// Appends the template expanded for one match of subject.
void expandInto(std::string& out, const std::vector<TemplatePart>& parts, std::string_view subject,
                const PCRE2_SIZE* ov, uint32_t pairs) {
    for (const auto& p : parts) {
        if (p.group < 0) {
            out.append(p.literal);
            continue;
        }
        uint32_t g = static_cast<uint32_t>(p.group);
        if (g >= pairs) continue;  // a group the pattern does not have
        PCRE2_SIZE s = ov[2 * g], e = ov[2 * g + 1];
        if (s == PCRE2_UNSET || e == PCRE2_UNSET || e < s || e > subject.size()) continue;
        out.append(subject.substr(s, e - s));
    }
}

// CR LF and CR to LF.
std::string toLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

constexpr std::size_t kCacheSize = 32;

} // namespace

struct SharedRegEx::Impl {
    // Recently compiled patterns, most recent first, so that the routines
    // that are called once per line with the same few patterns compile each
    // pattern once. The options never change, so the pattern text is the key.
    std::list<std::pair<std::string, std::shared_ptr<Compiled>>> cache;
    std::shared_ptr<Compiled> current;  // none after a failed compile
    pcre2_compile_context* cctx = nullptr;
    pcre2_match_context* mctx = nullptr;
    pcre2_jit_stack* jitStack = nullptr;

    // The last execution.
    std::string subject;
    int rc = -1;
    std::vector<PCRE2_SIZE> ovector;

    Impl() {
        cctx = pcre2_compile_context_create(nullptr);
        pcre2_set_newline(cctx, PCRE2_NEWLINE_LF);
        mctx = pcre2_match_context_create(nullptr);
        jitStack = pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr);
        if (jitStack) pcre2_jit_stack_assign(mctx, nullptr, jitStack);
    }
    ~Impl() {
        cache.clear();
        current.reset();
        if (jitStack) pcre2_jit_stack_free(jitStack);
        if (mctx) pcre2_match_context_free(mctx);
        if (cctx) pcre2_compile_context_free(cctx);
    }

    void clearExecution() {
        subject.clear();
        rc = -1;
        ovector.clear();
    }

    // pcre2_match on the current pattern.
    int match(std::string_view text, std::size_t start, uint32_t options) {
        return pcre2_match(current->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start,
                           options, current->data, mctx);
    }
};

SharedRegEx::SharedRegEx() : impl_(std::make_unique<Impl>()) {}
SharedRegEx::~SharedRegEx() = default;

bool SharedRegEx::compile(std::string_view pattern) {
    Impl& d = *impl_;
    for (auto it = d.cache.begin(); it != d.cache.end(); ++it) {
        if (it->first != pattern) continue;
        d.cache.splice(d.cache.begin(), d.cache, it);
        d.current = it->second;
        // JIT pays off only for a pattern that is used again.
        if (!d.current->jitTried) {
            d.current->jitTried = true;
            pcre2_jit_compile(d.current->code, PCRE2_JIT_COMPLETE);
        }
        return true;
    }
    int err = 0;
    PCRE2_SIZE errOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_MULTILINE, &err, &errOffset, d.cctx);
    if (!code) {
        d.current.reset();
        d.clearExecution();
        return false;
    }
    auto c = std::make_shared<Compiled>();
    c->code = code;
    c->data = pcre2_match_data_create_from_pattern(code, nullptr);
    if (!c->data) {
        d.current.reset();
        d.clearExecution();
        return false;
    }
    c->pairs = pcre2_get_ovector_count(c->data);
    d.cache.emplace_front(std::string(pattern), c);
    if (d.cache.size() > kCacheSize) d.cache.pop_back();
    d.current = std::move(c);
    return true;
}

int SharedRegEx::execute(std::string_view text, std::size_t start) {
    Impl& d = *impl_;
    d.subject.assign(text);
    d.rc = -1;
    d.ovector.clear();
    if (!d.current || start > d.subject.size()) return d.rc;
    // No PCRE2_NO_UTF_CHECK: text that is not valid UTF-8 gives an error,
    // which counts as no match.
    int rc = d.match(d.subject, start, 0);
    if (rc < 1) return d.rc = (rc == 0 ? -1 : rc);
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(d.current->data);
    d.ovector.assign(ov, ov + 2 * d.current->pairs);
    if (d.ovector[1] < d.ovector[0]) d.ovector[1] = d.ovector[0];
    return d.rc = rc;
}

std::size_t SharedRegEx::offsetCharacters0() const {
    const Impl& d = *impl_;
    if (d.rc < 1) return 0;
    return utf8::charOffset(d.subject, d.ovector[0]);
}

std::string SharedRegEx::substring0() const {
    const Impl& d = *impl_;
    if (d.rc < 1 || !d.current) return {};
    return d.subject.substr(d.ovector[0], d.ovector[1] - d.ovector[0]);
}

std::string SharedRegEx::replace(std::string_view tmpl) const {
    const Impl& d = *impl_;
    if (d.rc < 1) return {};
    std::string out;
    out.reserve(d.subject.size() + tmpl.size());
    out.append(d.subject, 0, d.ovector[0]);
    expandInto(out, parseTemplate(tmpl), d.subject, d.ovector.data(),
               static_cast<uint32_t>(d.ovector.size() / 2));
    out.append(d.subject, d.ovector[1], std::string::npos);
    return out;
}

// Text that is not valid UTF-8 never matches: it is checked once here, so
// that the searches from later offsets need not check the whole rest of it
// again.
template <typename Put>
std::string SharedRegEx::replaceEach(std::string_view text, Put put) {
    Impl& d = *impl_;
    if (!d.current || !utf8::isValid(text)) return std::string(text);
    Compiled& c = *d.current;
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;  // end of the previous match
    std::size_t from = 0;    // where the next search starts
    while (from <= text.size()) {
        if (d.match(text, from, PCRE2_NO_UTF_CHECK) < 1) break;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(c.data);
        const std::size_t s = std::max<std::size_t>(ov[0], copied);
        const std::size_t e = std::max<std::size_t>(ov[1], s);
        out.append(text.substr(copied, s - copied));
        put(out, s, e, ov, c.pairs);
        copied = e;
        if (e >= text.size()) break;  // a match ended at the end of the text
        // After an empty match, search again one character further; that
        // character is copied with the next stretch.
        from = e == s ? e + utf8::sequenceLength(static_cast<unsigned char>(text[e])) : e;
    }
    if (copied < text.size()) out.append(text.substr(copied));
    return out;
}

std::string SharedRegEx::replaceAll(std::string_view text, std::string_view tmpl) {
    const std::vector<TemplatePart> parts = parseTemplate(tmpl);
    return replaceEach(text, [&](std::string& out, std::size_t, std::size_t, const PCRE2_SIZE* ov, uint32_t pairs) {
        expandInto(out, parts, text, ov, pairs);
    });
}

std::string SharedRegEx::replaceAllBy(std::string_view text,
                                      const std::function<std::string(std::string_view)>& replacement) {
    return replaceEach(text, [&](std::string& out, std::size_t s, std::size_t e, const PCRE2_SIZE*, uint32_t) {
        out += replacement(text.substr(s, e - s));
    });
}

// ---------------------------------------------------------------------------
// mStrMod routines

SharedRegEx& sharedRegEx() {
    static SharedRegEx instance;
    return instance;
}

void mStrMod_OpenThisModule() { (void)sharedRegEx(); }

std::string mStrMod_ZeroFormat(int32_t n) {
    const std::string digits = std::to_string(n);
    std::string mask;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        mask.push_back('0');
        backgroundTask();
    }
    return mask;
}

std::string mStrMod_RegexReplaceAll(std::string_view text, std::string_view pattern,
                                    std::string_view replacement) {
    if (text.empty()) return {};
    SharedRegEx& re = sharedRegEx();
    if (!re.compile(pattern)) return std::string(text);
    return re.replaceAll(toLf(text), replacement);
}

int32_t mStrMod_RegexFind(int32_t start, std::string_view text, std::string_view pattern) {
    SharedRegEx& re = sharedRegEx();
    if (!re.compile(pattern)) {
        showMessage("failed to compile: Bad regular expression");
        return 0;
    }
    const std::string converted = toLf(text);
    std::size_t from = start < 0 ? converted.size() + 1 : static_cast<std::size_t>(start);
    re.execute(converted, from);
    return static_cast<int32_t>(re.offsetCharacters0());
}

std::string mStrMod_RegexLastMatch() { return sharedRegEx().substring0(); }

std::string mStrMod_Capitalize(std::string_view text) {
    const std::u32string up = utf8::toU32(casefold::upper(text));
    std::u32string low = utf8::toU32(casefold::lower(text));
    const std::size_t n = std::min(up.size(), low.size());
    for (std::size_t i = 0; i < n; ++i) {
        backgroundTask();
        if (up[i] != low[i]) {
            low[i] = up[i];
            break;
        }
    }
    return utf8::fromU32(low);
}

std::string mStrMod_RegexChangeCase(std::string_view text, std::string_view pattern,
                                    std::string_view prefix, std::string_view suffix,
                                    int32_t caseMode) {
    if (text.empty()) return {};
    SharedRegEx& re = sharedRegEx();
    if (!re.compile(pattern)) {
        showMessage("Error of the regular expression");
        return std::string(text);
    }
    std::string current(text);
    // Every pass searches the whole text again, so a pattern that matches its
    // own wrapped result would never end: stop at an empty match and after
    // more passes than the text has characters (+ 1).
    const std::size_t maxPasses = utf8::length(text) + 1;
    for (std::size_t pass = 0; pass < maxPasses; ++pass) {
        if (re.execute(current, 0) < 1) break;
        std::string match = re.substring0();
        if (match.empty()) break;
        if (caseMode == -1)
            match = casefold::lower(match);
        else if (caseMode == 0)
            match = mStrMod_Capitalize(match);
        else
            match = casefold::upper(match);
        match = casefold::replaceAll(match, "\\", "\\\\");
        std::string tmpl;
        tmpl.reserve(prefix.size() + match.size() + suffix.size());
        tmpl.append(prefix).append(match).append(suffix);
        current = re.replace(tmpl);
        backgroundTask();
    }
    return current;
}

void mStrMod_FindAllPositions(std::string_view text, std::string_view term, bool byteWise,
                              std::vector<int32_t>& starts, std::vector<int32_t>& ends) {
    if (term.empty()) return;
    if (byteWise) {
        const std::size_t n = term.size();
        std::size_t pos = 0;
        while (true) {
            std::size_t hit = text.find(term, pos);
            if (hit == std::string_view::npos) break;
            starts.push_back(static_cast<int32_t>(hit));
            ends.push_back(static_cast<int32_t>(hit + n));
            pos = hit + n;
            backgroundTask();
        }
        return;
    }
    // Ignoring letter case, in characters. Simple case folding maps one code
    // point to one, so a hit is as many characters long as the term.
    const std::size_t n = utf8::length(term);
    std::size_t pos = 0;       // byte offset where the next search begins
    std::size_t posChars = 0;  // the same offset in characters
    while (pos <= text.size()) {
        std::size_t len = 0;
        std::size_t hit = casefold::ciFind(text, term, pos, len);
        if (hit == std::string_view::npos || len == 0) break;
        std::size_t startChars = posChars + utf8::length(text.substr(pos, hit - pos));
        starts.push_back(static_cast<int32_t>(startChars));
        ends.push_back(static_cast<int32_t>(startChars + n));
        pos = hit + len;
        posChars = startChars + utf8::length(text.substr(hit, len));
        backgroundTask();
    }
}

void mStrMod_FindAllRegexPositions(std::string_view text, std::string_view pattern,
                                   bool caseSensitive, std::vector<int32_t>& starts,
                                   std::vector<int32_t>& ends) {
    std::unique_ptr<Regex> re;
    try {
        re = std::make_unique<Regex>(pattern, caseSensitive);
    } catch (const RegexError& e) {
        showMessage(e.what());
        return;
    }
    // Text that is not valid UTF-8 never matches; checked once for the
    // whole text, so the searches of the remainders skip the check.
    if (!utf8::isValid(text)) return;
    std::string_view remainder = text;
    std::size_t offset = 0;  // characters of text before the remainder
    while (true) {
        RegexMatch m;
        if (!re->searchValidated(remainder, 0, m)) break;
        std::size_t prefixChars = utf8::length(remainder.substr(0, m.start));
        if (m.end == m.start) {
            // An empty match records no hit: go on one character further.
            if (m.start >= remainder.size()) break;
            std::size_t next =
                m.start + utf8::sequenceLength(static_cast<unsigned char>(remainder[m.start]));
            offset += prefixChars + 1;
            remainder = remainder.substr(std::min(next, remainder.size()));
            backgroundTask();
            continue;
        }
        offset += prefixChars;
        starts.push_back(static_cast<int32_t>(offset));
        offset += utf8::length(remainder.substr(m.start, m.end - m.start));
        ends.push_back(static_cast<int32_t>(offset));
        // Each further search runs on the rest as a text of its own.
        remainder = remainder.substr(m.end);
        backgroundTask();
    }
}

bool mStrMod_IsLowerOrNumeric(std::string_view text) {
    if (text.empty()) return false;
    if (utf8::firstChar(casefold::upper(text)) != utf8::firstChar(text)) return true;
    if (text == "0") return true;
    return numbers::leadingInt(text) != 0;
}

} // namespace tarsivel
