#pragma once
// The reader of a page's HTML (see reader.cpp): its tags and its parser.
#include "core/page/chars.h"
#include "core/page/style.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarsivel::pagemodel {

// A tag delimiter after a tag name.
constexpr bool endsName(unsigned char c) { return isSpace(c) || c == '/' || c == '>'; }

// A parsed tag.
struct Tag {
    bool complete = false;  // false: the page ends inside it (dropped)
    std::size_t end = 0;    // just after its '>'
    std::string_view name;  // as written
    std::string_view cls, style;
};

// Reads the tag whose name starts at h[i] (after "<" or "</").
Tag readTag(std::string_view h, std::size_t i);

// Is there a "<p" start tag (p followed by a delimiter) at h[i]? A "</p"
// end tag, a "<br" tag?
bool pStartAt(std::string_view h, std::size_t i);
bool pEndAt(std::string_view h, std::size_t i);
bool brAt(std::string_view h, std::size_t i);

// ---------------------------------------------------------------------------
// The parser

constexpr std::uint32_t kNoStyle = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kMaxDepth = 256;  // deeper inline elements are read as text of the deepest
constexpr std::size_t kMaxCached = 4096;

struct Shared {
    std::string_view html;
    Sheet sheet;
    Computed body;
};

struct Elem {
    Computed c;
    std::string_view name;   // as written, for end tags
    std::int32_t cacheId = -1;
    std::uint32_t styleId = kNoStyle;
};

struct LocalLine {
    std::uint32_t start, length;
    float gap;
    std::uint32_t style;
    Align align;
    bool blankBefore;
};
struct LocalRun {
    std::uint32_t start, style;
};


class Parser {
public:
    // The parser of a page from its start (head first). Its text goes to
    // region, which has room for room UTF-16 units (see ensure()).
    Parser(Shared& shared, char16_t* region, std::size_t room)
        : sh_(shared), h_(shared.html), buf_(region), bufEnd_(room) {}

    // A parser of a slice of the body that starts at pos in the state of a
    // line start: inside the paragraph whose start tag is at paraTag (npos:
    // no paragraph open).
    Parser(Shared& shared, std::size_t pos, std::size_t paraTag, char16_t* region, std::size_t room);

    ~Parser() { std::free(spill_); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Reads the head, up to the first token of the body.
    void runPrologue();

    // Reads every token that starts before end.
    void run(std::size_t end);

    // The end of the page: the open block closes, the body's bottom margin.
    void finish();

    // What a "<p" start does before opening its paragraph.
    void closeBlock();

    // Reads one token.
    void step();

    // Reads the text from pos() up to end, before the next '<' (a top of a
    // page cut inside a long line); end must be a cut point (textCutAt).
    void stepTextTo(std::size_t end);
    // A place at or after from, before limit, inside a run of text that
    // starts at pos(), at which the text may be cut without changing how
    // what comes before it reads: not inside a character reference or a
    // UTF-8 sequence, nor between a CR and its LF; npos when there is none.
    std::size_t textCutAt(std::size_t from, std::size_t limit) const;
    // Ends the open line where the reading stopped (a top cut inside it).
    void cutLine() {
        if (lineOpen_) endLine();
    }

    // --- state, for the joiner
    std::size_t pos() const { return pos_; }
    bool lineOpen() const { return lineOpen_; }

    // Whether this slice parser started in the state prev ended in.
    bool continues(const Parser& prev, bool atParagraph) const;

    // --- output: outLen() units, the first regionLen() of them in the
    // region, the rest in spill()
    std::size_t outLen() const { return outLen_; }
    std::size_t regionLen() const { return spill_ ? regionLen_ : outLen_; }
    const char16_t* spill() const { return spill_; }
    // The room of the region (more when the slice after it is read again
    // by this parser).
    void setRegionRoom(std::size_t room);
    const std::vector<LocalLine>& lines() const { return lines_; }
    const std::vector<LocalRun>& runs() const { return runs_; }
    const std::vector<StyleKey>& styles() const { return styles_; }
    Margin firstPending() const { return firstPending_; }
    Margin pending() const { return pending_; }
    // A paragraph with a line has ended since the last line: the next
    // line has a blank line before it in a copy.
    bool blankPending() const { return blankPending_; }
    // Room for the lines and runs of about bytes of page.
    void reserveTables(std::size_t bytes);

private:
    // ---- tokens

    void skipTo(std::size_t from, char c);

    void comment(std::size_t from);

    // The content of a raw-text element ends at its end tag; none: at the end.
    std::size_t rawTextEnd(std::size_t from, std::string_view name, std::size_t& contentEnd) const;

    // The lower-cased name (short names in a buffer).
    std::string_view lowerName(std::string_view name);

    void startTag(const Tag& t);

    void endTag(std::string_view rawName);

    // ---- styles

    Elem& current() { return stack_.empty() ? (pOpen_ ? para_ : body_) : stack_.back(); }
    Elem& block() { return pOpen_ ? para_ : body_; }

    Elem makeElem(const Elem& parent, std::string_view name, std::string_view rawName, std::string_view cls,
                  std::string_view style);

    std::uint32_t intern(const Computed& c);
    std::uint32_t styleOf(Elem& e);

    void enterBody(const Tag& bodyTag);

    void enterBodyState();

    // ---- output

    // Room for more units. The text never has more units than the page has
    // bytes read (an LF between lines stands for the line break's tag, a
    // kept space for its whitespace), so a region as large as the slice's
    // bytes plus a little holds a slice; what still does not fit goes on in
    // a spill buffer (a slice read on past its end, which then is read again).
    void ensure(std::size_t more);
    char16_t* at() { return buf_ + (outLen_ - bufStart_); }

    void beginLine();

    void endLine();

    void lineBreak();

    void put(char16_t u, std::uint32_t style);

    // Before a character that shows: the line begins, or a pending space is written.
    void beforeContent();

    void collapsibleSpace(Elem& e);

    // A code point that came from a character reference or a multi-byte sequence.
    void putCodePoint(char32_t cp, Elem& e);

    // A whitespace character (a CR before an LF has been passed over).
    void whitespace(unsigned char c, Elem& e);

    // The text h[a, b) (no '<' in it but maybe at a).
    void text(std::size_t a, std::size_t b);

    // A character reference at p ('&'); returns the position after what was read.
    const unsigned char* entity(const unsigned char* p, const unsigned char* end, Elem& e);

    Shared& sh_;
    std::string_view h_;
    std::size_t pos_ = 0, start_ = 0;
    bool inBody_ = false;

    // blocks and elements
    Elem body_, para_;
    bool pOpen_ = false;
    std::vector<Elem> stack_;
    bool assumedPOpen_ = false;
    Computed assumedPara_;
    bool firstToken_ = true, firstTokenWasP_ = false;

    // the line
    bool lineOpen_ = false;
    bool pendingSpace_ = false;
    std::uint32_t pendingSpaceStyle_ = kNoStyle;
    Computed pendingSpaceComputed_;
    std::size_t lineStart_ = 0;
    float lineGap_ = 0;
    std::uint32_t lineStyle_ = 0;
    Align lineAlign_ = Align::Left;
    bool lineBlank_ = false;
    bool blankPending_ = false;  // see blankPending()
    bool paraHasLine_ = false;   // the open paragraph has begun a line
    Margin pending_, firstPending_;
    bool firstLineSeen_ = false;

    // output
    char16_t* buf_ = nullptr;  // holds the units from logical offset bufStart_
    std::size_t bufStart_ = 0, bufEnd_ = 0;
    std::size_t outLen_ = 0;
    std::size_t regionLen_ = 0;   // after a spill: what the region holds
    char16_t* spill_ = nullptr;
    std::vector<LocalLine> lines_;
    std::vector<LocalRun> runs_;
    std::uint32_t curRun_ = kNoStyle;

    // styles
    std::vector<StyleKey> styles_;
    std::unordered_map<StyleKey, std::uint32_t, StyleKeyHash> styleIds_;
    std::unordered_map<std::string, std::int32_t> cache_;
    std::vector<Computed> cached_;
    std::vector<std::uint32_t> cachedStyle_;  // their interned styles, once used
    std::string keyBuf_, nameBuf_;
};

} // namespace tarsivel::pagemodel
