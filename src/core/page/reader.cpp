// The reader of the page model: a small HTML reader for the result pages
// the core writes.
//
// How it works. The page is read token by token (text up to the next '<',
// tags, comments, raw-text elements as one token each). The head's <style>
// elements are collected and read as a style sheet when the body begins.
// The body is a sequence of blocks: paragraphs (<p>) and anonymous blocks
// (text straight inside the body); inline elements are open only inside a
// block and all close with it. Text becomes lines (a <br>, a pre-formatted
// line end or the end of a block ends one) with whitespace collapsed as
// CSS does; each written character carries the style of the innermost open
// element, interned in the parser's own table.
#include "core/page/reader.h"

#include "core/util/utf16.h"
#include "core/util/utf8.h"

#include <cstdlib>

namespace tarsivel::pagemodel {

namespace {

// What an element does besides carrying a style.
enum class Kind : std::uint8_t { Inline, Paragraph, Break, Void, RawText, Hidden, Ignored };

// Switching on the length first means each name is compared only with names of that length. Every
// name not listed, unknown ones included, is Inline: its text is kept and its style applies.
Kind kindOf(std::string_view t) {
    switch (t.size()) {
    case 1:
        if (t == "p") return Kind::Paragraph;
        break;
    case 2:
        if (t == "br") return Kind::Break;
        if (t == "hr") return Kind::Void;
        break;
    case 3:
        if (t == "img" || t == "wbr" || t == "col") return Kind::Void;
        if (t == "xmp") return Kind::RawText;
        if (t == "svg") return Kind::Hidden;
        break;
    case 4:
        if (t == "html" || t == "head" || t == "body") return Kind::Ignored;
        if (t == "meta" || t == "link" || t == "base" || t == "area") return Kind::Void;
        if (t == "math") return Kind::Hidden;
        break;
    case 5:
        if (t == "input" || t == "param" || t == "track" || t == "frame" || t == "image" || t == "embed")
            return Kind::Void;
        if (t == "style" || t == "title") return Kind::RawText;
        if (t == "video" || t == "audio") return Kind::Hidden;
        break;
    case 6:
        if (t == "source" || t == "keygen") return Kind::Void;
        if (t == "script" || t == "iframe") return Kind::RawText;
        if (t == "object" || t == "applet" || t == "canvas" || t == "select") return Kind::Hidden;
        break;
    case 7:
        if (t == "bgsound") return Kind::Void;
        if (t == "noembed") return Kind::RawText;
        break;
    case 8:
        if (t == "basefont") return Kind::Void;
        if (t == "textarea" || t == "noframes") return Kind::RawText;
        if (t == "template" || t == "frameset" || t == "datalist") return Kind::Hidden;
        break;
    default:
        break;
    }
    return Kind::Inline;
}

// One code point of UTF-8 at p, before end (p is advanced). An invalid
// sequence reads as one U+FFFD for each of its longest starts that could
// still have become a character (what the encoding standard of the web
// does): the lead byte and the continuation bytes that fit it, but not the
// byte that does not. (No sequence holds a '<', so a text's end never cuts
// one that the page holds whole.)
char32_t decodeUtf8(const unsigned char*& p, const unsigned char* end) {
    // Leads 0x80 to 0xC1 and 0xF5 to 0xFF give U+FFFD and consume only themselves.
    const unsigned char lead = *p++;
    int more = 0;
    char32_t cp = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        cp = lead & 0x0F;
        // Narrowing the first continuation byte's range rejects overlong forms and surrogates at
        // the second byte. E0 80, for example, gives one U+FFFD for E0 alone, and 80 then reads as
        // its own U+FFFD.
        if (lead == 0xE0) low = 0xA0;        // no overlong forms
        else if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        else if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return utf8::kReplacement;
    }
    for (; more > 0; --more) {
        // The byte that does not fit is left unconsumed. E2 82 41 gives U+FFFD for E2 82, and 41
        // then reads as 'A'.
        if (p >= end || *p < low || *p > high) return utf8::kReplacement;
        cp = (cp << 6) | (*p++ & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return cp;
}

} // namespace

// Reads the tag whose name starts at h[i] (after "<" or "</").
Tag readTag(std::string_view h, std::size_t i) {
    Tag t;
    const std::size_t n = h.size();
    const std::size_t nameStart = i;
    while (i < n && !endsName(static_cast<unsigned char>(h[i]))) ++i;
    t.name = h.substr(nameStart, i - nameStart);
    bool haveCls = false, haveStyle = false;
    while (true) {
        while (i < n && (isSpace(static_cast<unsigned char>(h[i])) || h[i] == '/')) ++i;
        // The page ending inside the tag or inside a quoted value returns with complete still
        // false.
        if (i >= n) return t;
        if (h[i] == '>') break;
        const std::size_t an = i++;
        while (i < n && !endsName(static_cast<unsigned char>(h[i])) && h[i] != '=') ++i;
        const std::string_view attr = h.substr(an, i - an);
        while (i < n && isSpace(static_cast<unsigned char>(h[i]))) ++i;
        std::string_view value;
        if (i < n && h[i] == '=') {
            ++i;
            while (i < n && isSpace(static_cast<unsigned char>(h[i]))) ++i;
            if (i >= n) return t;
            if (h[i] == '"' || h[i] == '\'') {
                // A quoted value runs to the matching quote, so it can hold '>' or spaces.
                const std::size_t close = h.find(h[i], i + 1);
                if (close == std::string_view::npos) return t;
                value = h.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const std::size_t vs = i;
                while (i < n && !isSpace(static_cast<unsigned char>(h[i])) && h[i] != '>') ++i;
                value = h.substr(vs, i - vs);
            }
        }
        // Only the first class and the first style attribute count; a repeated one is read past
        // and ignored.
        if (!haveCls && ciEqual(attr, "class")) {
            haveCls = true;
            t.cls = value;
        } else if (!haveStyle && ciEqual(attr, "style")) {
            haveStyle = true;
            t.style = value;
        }
    }
    t.complete = true;
    t.end = i + 1;
    return t;
}

// Is there a "<p" start tag (p followed by a delimiter) at h[i]?
bool pStartAt(std::string_view h, std::size_t i) {
    // The size test makes sure the delimiter byte exists, so "<p" at the very end of the page is
    // no start tag. The | 0x20 accepts "P" as well.
    return i + 2 < h.size() && h[i] == '<' && (h[i + 1] | 0x20) == 'p' && endsName(static_cast<unsigned char>(h[i + 2]));
}
bool pEndAt(std::string_view h, std::size_t i) {
    return i + 3 < h.size() && h[i] == '<' && h[i + 1] == '/' && (h[i + 2] | 0x20) == 'p' &&
           endsName(static_cast<unsigned char>(h[i + 3]));
}
bool brAt(std::string_view h, std::size_t i) {
    return i + 3 < h.size() && h[i] == '<' && (h[i + 1] | 0x20) == 'b' && (h[i + 2] | 0x20) == 'r' &&
           endsName(static_cast<unsigned char>(h[i + 3]));
}

// ---------------------------------------------------------------------------
// The parser

Parser::Parser(Shared& shared, std::size_t pos, std::size_t paraTag, char16_t* region, std::size_t room)
    : sh_(shared), h_(shared.html), buf_(region), bufEnd_(room) {
    // pos is where this parser starts. paraTag is the offset of the '<' of a <p> taken to be open
    // there, or npos.
    pos_ = start_ = pos;
    enterBodyState();
    if (paraTag != std::string_view::npos) {
        const Tag t = readTag(h_, paraTag + 1);
        para_ = makeElem(body_, "p", t.name, t.cls, t.style);
        pOpen_ = true;
        paraHasLine_ = !para_.c.hidden;  // the line the <br> before the slice ended
    }
    // The state this parser began from is kept so that continues() can later check that the
    // previous parser really ended in it.
    assumedPOpen_ = pOpen_;
    assumedPara_ = para_.c;
}

void Parser::runPrologue() {
    while (!inBody_ && pos_ < h_.size()) step();
    // A page with no body start still gets the body's defaults and its sheet built.
    if (!inBody_) enterBody({});  // a page with no body: the defaults
}

void Parser::run(std::size_t end) {
    // A token that starts before end is read whole, so pos_ can stop past end.
    end = std::min(end, h_.size());
    while (pos_ < end) step();
}

void Parser::finish() {
    closeBlock();
    // The body's bottom margin collapses with the last block's bottom margin in pending_.
    pending_.add(body_.c.marginBottom);
}

void Parser::closeBlock() {
    if (lineOpen_) endLine();
    // Inline elements are open only inside a block, so all of them close with it.
    stack_.clear();
    pendingSpace_ = false;
    if (pOpen_) {
        if (!para_.c.hidden) pending_.add(para_.c.marginBottom);
        // A paragraph that produced a line marks the next line as following a paragraph end, which
        // a copy turns into a blank line.
        blankPending_ = blankPending_ || paraHasLine_;
        paraHasLine_ = false;
        pOpen_ = false;
    }
}

void Parser::step() {
    const std::size_t n = h_.size();
    if (h_[pos_] != '<') {
        // Text up to the next '<' is one token.
        const void* lt = std::memchr(h_.data() + pos_, '<', n - pos_);
        const std::size_t e = lt ? std::size_t(static_cast<const char*>(lt) - h_.data()) : n;
        text(pos_, e);
        pos_ = e;
        return;
    }
    const std::size_t i = pos_;
    if (i + 1 >= n) {
        text(i, n);  // a '<' at the very end is text
        pos_ = n;
        return;
    }
    const unsigned char c = static_cast<unsigned char>(h_[i + 1]);
    if (isAlpha(c)) {
        const Tag t = readTag(h_, i + 1);
        // A tag cut off by the end of the page drops everything after its '<'.
        if (!t.complete) {
            pos_ = n;
            return;
        }
        pos_ = t.end;
        startTag(t);
        // Records whether this parser's first token is a <p> start tag; continues() relies on this
        // when a slice begins at a paragraph.
        if (firstToken_) firstTokenWasP_ = lowerName(t.name) == "p";
        firstToken_ = false;
        return;
    }
    firstToken_ = false;
    if (c == '/') {
        if (i + 2 < n && isAlpha(static_cast<unsigned char>(h_[i + 2]))) {
            const Tag t = readTag(h_, i + 2);
            if (!t.complete) {
                pos_ = n;
                return;
            }
            pos_ = t.end;
            endTag(t.name);
        } else if (i + 2 < n && h_[i + 2] == '>') {
            pos_ = i + 3;
        } else {
            // "</" not followed by a letter is skipped up to the next '>'.
            skipTo(i + 2, '>');
        }
        return;
    }
    if (c == '!') {
        if (h_.compare(i, 4, "<!--") == 0) {
            comment(i + 4);
        } else {
            // Other "<!" forms, such as a doctype, are skipped up to the next '>'.
            skipTo(i + 2, '>');
        }
        return;
    }
    if (c == '?') {
        skipTo(i + 2, '>');
        return;
    }
    // A '<' followed by a space, a digit or any other byte is written as text.
    text(i, i + 1);  // a '<' that starts nothing
    pos_ = i + 1;
}

void Parser::stepTextTo(std::size_t end) {
    text(pos_, end);
    pos_ = end;
}

// Returns the first offset in [max(from, pos_ + 1), limit) before which the text can be split, or
// npos when a '<' comes first or no place qualifies. Non-ASCII bytes qualify only as UTF-8 lead
// bytes, and ASCII only as space or printable bytes that are not hex digits, '&', ';' or '#'.
std::size_t Parser::textCutAt(std::size_t from, std::size_t limit) const {
    limit = std::min(limit, h_.size());
    // A character reference that has begun goes on over letters and digits
    // (a named one, at most 8 of them) or over the digits of a numeric one,
    // as many as there are: a cut goes before a byte that is no hex digit,
    // not after a reference's start. A UTF-8 sequence ends before any byte
    // that is not a continuation byte.
    constexpr std::size_t kLongestName = 10;
    const auto referenceOpen = [&](std::size_t c) {
        // The '&' is looked for at most kLongestName bytes back and never before pos_.
        const std::size_t back = std::max(pos_, c >= kLongestName ? c - kLongestName : 0);
        std::size_t a = c;
        while (a > back && h_[a - 1] != '&') --a;
        if (a == back) return false;  // no '&' close enough
        std::size_t k = a;  // after the '&'
        if (k < c && h_[k] == '#') {
            ++k;
            if (k < c && (h_[k] | 0x20) == 'x') ++k;
            while (k < c && hexValue(h_[k]) >= 0) ++k;
            return k == c;
        }
        while (k < c && (isAlpha(static_cast<unsigned char>(h_[k])) || isDigit(static_cast<unsigned char>(h_[k])))) ++k;
        return k == c;
    };
    // In "x &#12 y", the space after 12 is refused because the digits run up to it from "&#". The
    // 'y' is accepted because the scan from the '&' stops at that space.
    for (std::size_t c = std::max(from, pos_ + 1); c < limit; ++c) {
        const auto b = static_cast<unsigned char>(h_[c]);
        if (b == '<') return std::string_view::npos;  // the text ends before
        const bool ok = b >= 0x80 ? b >= 0xC0 : b >= ' ' && hexValue(char(b)) < 0 && b != '&' && b != ';' && b != '#';
        if (ok && !referenceOpen(c)) return c;
    }
    return std::string_view::npos;
}

bool Parser::continues(const Parser& prev, bool atParagraph) const {
    if (prev.pos_ != start_ || !prev.inBody_) return false;
    // A slice that begins with a <p> closes whatever block was open before it, so that token alone
    // shows the join is seamless.
    if (atParagraph) return firstTokenWasP_;
    // Otherwise the previous parser must have stopped with nothing still pending: no open inline
    // element, line, space, margin or blank line, and the same paragraph state this parser
    // assumed.
    return prev.stack_.empty() && !prev.lineOpen_ && !prev.pendingSpace_ && prev.pending_ == Margin{} &&
           !prev.blankPending_ && prev.pOpen_ == assumedPOpen_ &&
           (!assumedPOpen_ || (prev.para_.c == assumedPara_ && prev.paraHasLine_ == paraHasLine_));
}

void Parser::setRegionRoom(std::size_t room) {
    // Once output has spilled, the region size is no longer used. The room never drops below
    // outLen_, so units already written stay inside it.
    if (!spill_) bufEnd_ = std::max(room, outLen_);
}

void Parser::reserveTables(std::size_t bytes) {
    // Room for one line per 16 input bytes and one run per 8: for example, 1 MiB reserves 65552
    // lines and 131088 runs.
    lines_.reserve(bytes / 16 + 16);
    runs_.reserve(bytes / 8 + 16);
}

void Parser::skipTo(std::size_t from, char c) {
    const std::size_t e = h_.find(c, from);
    // When c does not occur again, the rest of the page is skipped.
    pos_ = e == std::string_view::npos ? h_.size() : e + 1;
}

// from is just after "<!--". A comment with no end swallows the rest of the page.
void Parser::comment(std::size_t from) {
    // "<!-->" and "<!--->" end at once.
    if (h_.compare(from, 1, ">") == 0) {
        pos_ = from + 1;
        return;
    }
    if (h_.compare(from, 2, "->") == 0) {
        pos_ = from + 2;
        return;
    }
    std::size_t e = from;
    while (true) {
        e = h_.find("--", e);
        if (e == std::string_view::npos) {
            pos_ = h_.size();
            return;
        }
        std::size_t k = e + 2;
        while (k < h_.size() && h_[k] == '-') ++k;  // "--->" ends too
        if (k < h_.size() && h_[k] == '>') {
            pos_ = k + 1;
            return;
        }
        // "--!>" also ends a comment. Any other "--" only moves the search past its dashes.
        if (h_.compare(k, 2, "!>") == 0) {
            pos_ = k + 2;
            return;
        }
        e = k;
    }
}

// Looks for "</" plus the name, in any letter case, followed by a delimiter or the page end, so
// "</scripts>" does not end a script. contentEnd is the offset of that '<'. Without an end tag,
// the content runs to the end of the page.
std::size_t Parser::rawTextEnd(std::size_t from, std::string_view name, std::size_t& contentEnd) const {
    std::size_t i = from;
    while (true) {
        i = h_.find("</", i);
        if (i == std::string_view::npos) break;
        const std::size_t k = i + 2 + name.size();
        if (k <= h_.size() && ciEqual(h_.substr(i + 2, name.size()), name) &&
            (k == h_.size() || endsName(static_cast<unsigned char>(h_[k])))) {
            contentEnd = i;
            const std::size_t gt = h_.find('>', k);
            return gt == std::string_view::npos ? h_.size() : gt + 1;
        }
        i += 2;
    }
    contentEnd = h_.size();
    return h_.size();
}

// The view points into nameBuf_ and holds only until the next call.
std::string_view Parser::lowerName(std::string_view name) {
    nameBuf_.assign(name);
    for (char& c : nameBuf_) c = lowerAscii(c);
    return nameBuf_;
}

void Parser::startTag(const Tag& t) {
    const std::string_view name = lowerName(t.name);
    const Kind kind = kindOf(name);
    if (!inBody_) {
        // In the head, raw-text elements are skipped whole, and only the content of <style> goes
        // into the sheet's text, each one ended by a newline.
        if (kind == Kind::RawText) {
            std::size_t contentEnd = 0;
            const std::size_t end = rawTextEnd(pos_, name, contentEnd);
            if (name == "style") {
                sh_.sheet.text.append(h_.substr(pos_, contentEnd - pos_));
                sh_.sheet.text.push_back('\n');
            }
            pos_ = end;
            return;
        }
        if (name == "html" || name == "head" || name == "meta" || name == "link" || name == "base" ||
            name == "basefont" || name == "bgsound" || name == "noscript")
            return;
        if (name == "body") {
            enterBody(t);
            return;
        }
        // Any other start tag in the head opens the body with the defaults and is then handled as
        // a body tag.
        enterBody({});
    }
    switch (kind) {
    case Kind::Ignored:
    case Kind::Void:
        return;
    case Kind::RawText: {
        std::size_t contentEnd = 0;
        pos_ = rawTextEnd(pos_, name, contentEnd);
        return;
    }
    case Kind::Break:
        lineBreak();
        return;
    case Kind::Paragraph:
        closeBlock();
        para_ = makeElem(body_, name, t.name, t.cls, t.style);
        pOpen_ = true;
        if (!para_.c.hidden) pending_.add(para_.c.marginTop);
        return;
    case Kind::Hidden:
    case Kind::Inline: {
        // Start tags nested deeper than kMaxDepth are dropped, and their text takes the style of
        // the innermost element kept.
        if (stack_.size() >= kMaxDepth) return;
        const Elem& parent = current();
        Elem e = makeElem(parent, name, t.name, t.cls, t.style);
        if (kind == Kind::Hidden) e.c.hidden = true;
        stack_.push_back(e);
        return;
    }
    }
}

void Parser::endTag(std::string_view rawName) {
    const std::string_view name = lowerName(rawName);
    // "</br>" enters the body just as text would.
    if (name == "br") {  // "</br>" is a line break, as browsers have it
        if (!inBody_) enterBody({});
        lineBreak();
        return;
    }
    if (!inBody_) return;
    if (name == "p") {
        // A "</p>" with no open paragraph is ignored.
        if (pOpen_) closeBlock();
        return;
    }
    // Closes the innermost open element of that name and everything inside it. An end tag that
    // matches nothing open is ignored.
    for (std::size_t k = stack_.size(); k-- > 0;) {
        if (ciEqual(stack_[k].name, name)) {
            stack_.resize(k);
            return;
        }
    }
}

Elem Parser::makeElem(const Elem& parent, std::string_view name, std::string_view rawName, std::string_view cls,
              std::string_view style) {
    Elem e;
    e.name = rawName;
    // The cache key is the parent's cache id bytes, the lower-cased name, the class and the style
    // attribute, joined by NULs. The same element under the same parent style then reuses the
    // computed style.
    if (parent.cacheId >= 0) {
        keyBuf_.clear();
        keyBuf_.append(reinterpret_cast<const char*>(&parent.cacheId), sizeof parent.cacheId);
        keyBuf_.append(name).push_back('\0');
        keyBuf_.append(cls).push_back('\0');
        keyBuf_.append(style);
        const auto it = cache_.find(keyBuf_);
        if (it != cache_.end()) {
            e.c = cached_[std::size_t(it->second)];
            e.cacheId = it->second;
            e.styleId = cachedStyle_[std::size_t(it->second)];
            return e;
        }
    }
    e.c = computeStyle(sh_.sheet, parent.c, name, cls, style, false);
    // Once kMaxCached entries exist, new elements get no cache id, so their children are computed
    // afresh each time.
    if (parent.cacheId >= 0 && cached_.size() < kMaxCached) {
        e.cacheId = std::int32_t(cached_.size());
        cached_.push_back(e.c);
        // The style id is interned lazily by styleOf, and kNoStyle marks that it has not been yet.
        cachedStyle_.push_back(kNoStyle);
        cache_.emplace(keyBuf_, e.cacheId);
    }
    return e;
}

std::uint32_t Parser::intern(const Computed& c) {
    const StyleKey k = keyOf(c);
    // Ids follow the order of first use: the body, interned first, gets 0.
    const auto [it, added] = styleIds_.try_emplace(k, std::uint32_t(styles_.size()));
    if (added) styles_.push_back(k);
    return it->second;
}

std::uint32_t Parser::styleOf(Elem& e) {
    if (e.styleId == kNoStyle) {
        e.styleId = intern(e.c);
        // Writing the id back into the cache entry lets later elements that reuse that entry skip
        // interning.
        if (e.cacheId >= 0 && std::size_t(e.cacheId) < cachedStyle_.size()) cachedStyle_[std::size_t(e.cacheId)] = e.styleId;
    }
    return e.styleId;
}

void Parser::enterBody(const Tag& bodyTag) {
    // The sheet is built only now, after every <style> in the head has been collected.
    sh_.sheet.build();
    Computed root;
    sh_.body = computeStyle(sh_.sheet, root, "body", bodyTag.cls, bodyTag.style, true);
    sh_.body.hidden = false;  // a hidden body would hide the whole page
    enterBodyState();
    // The body's top margin waits in pending_ so that it collapses into the first line's gap.
    pending_.add(body_.c.marginTop);
}

void Parser::enterBodyState() {
    inBody_ = true;
    body_.c = sh_.body;
    body_.cacheId = 0x7fffffff;  // the body's children are cached under this id
    body_.styleId = intern(body_.c);
}

void Parser::ensure(std::size_t more) {
    if (outLen_ + more <= bufEnd_) return;
    if (!spill_) {
        // Output first goes into the caller's region. When it would overflow, regionLen_ keeps how
        // much the region holds, and later units go to a malloc'd spill buffer that starts at
        // output offset bufStart_.
        regionLen_ = outLen_;
        // At least 64 Ki units or twice the request. For example, with outLen_ 1000 and more 10,
        // bufEnd_ becomes 66536.
        const std::size_t cap = std::max<std::size_t>(more * 2, 64 * 1024);
        spill_ = static_cast<char16_t*>(std::malloc(cap * sizeof(char16_t)));
        if (!spill_) throw std::bad_alloc();
        buf_ = spill_;
        bufStart_ = outLen_;
        bufEnd_ = outLen_ + cap;
        return;
    }
    // Later growth at least doubles the spill's size, or covers the request if that is larger.
    const std::size_t cap = std::max(outLen_ + more - bufStart_, (bufEnd_ - bufStart_) * 2);
    auto* p = static_cast<char16_t*>(std::realloc(spill_, cap * sizeof(char16_t)));
    if (!p) throw std::bad_alloc();
    spill_ = buf_ = p;
    bufEnd_ = bufStart_ + cap;
}

void Parser::beginLine() {
    ensure(1);
    // An LF goes before every line but the first, so the lines are joined by LF and none follows
    // the last.
    if (!lines_.empty()) {
        *at() = u'\n';
        ++outLen_;
    }
    Elem& b = block();
    lineStart_ = outLen_;
    lineStyle_ = styleOf(b);
    lineAlign_ = b.c.align;
    if (!firstLineSeen_) {
        firstLineSeen_ = true;
        // The gap pending before the very first line is also kept apart in firstPending_.
        firstPending_ = pending_;
    }
    lineGap_ = pending_.value();
    pending_ = {};
    lineBlank_ = blankPending_;
    blankPending_ = false;
    if (pOpen_) paraHasLine_ = true;
    lineOpen_ = true;
}

void Parser::endLine() {
    // The length leaves out the LF, which the next beginLine writes.
    lines_.push_back({std::uint32_t(lineStart_), std::uint32_t(outLen_ - lineStart_), lineGap_, lineStyle_,
                      lineAlign_, lineBlank_});
    lineOpen_ = false;
    // A collapsible space still pending at the end of a line is dropped.
    pendingSpace_ = false;
}

void Parser::lineBreak() {
    if (current().c.hidden) return;
    // A <br> with no open line produces a line of length 0.
    if (!lineOpen_) beginLine();
    endLine();
}

void Parser::put(char16_t u, std::uint32_t style) {
    // A run starts only where the style changes, so no two neighbouring runs share a style. The
    // caller must already have called ensure for the unit.
    if (style != curRun_) {
        runs_.push_back({std::uint32_t(outLen_), style});
        curRun_ = style;
    }
    *at() = u;
    ++outLen_;
}

void Parser::beforeContent() {
    if (!lineOpen_) {
        beginLine();
    } else if (pendingSpace_) {
        pendingSpace_ = false;
        // A deferred space is written only when content follows it on the same line, in the style
        // of the element where the whitespace was read.
        if (pendingSpaceStyle_ == kNoStyle) pendingSpaceStyle_ = intern(pendingSpaceComputed_);
        ensure(1);
        put(u' ', pendingSpaceStyle_);
    }
}

void Parser::collapsibleSpace(Elem& e) {
    // Whitespace at the start of a line, or after a space already pending, adds nothing, so each
    // stretch of whitespace collapses to one space.
    if (!lineOpen_ || pendingSpace_) return;
    pendingSpace_ = true;
    pendingSpaceStyle_ = e.styleId;
    // When the element had no interned style yet, its computed style is kept and interned only if
    // the space is actually written.
    if (pendingSpaceStyle_ == kNoStyle) pendingSpaceComputed_ = e.c;
}

void Parser::putCodePoint(char32_t cp, Elem& e) {
    if (cp < 0x80 && isSpace(static_cast<unsigned char>(cp))) {
        whitespace(static_cast<unsigned char>(cp), e);
        return;
    }
    beforeContent();
    // Room for two units, since a supplementary code point is written as a surrogate pair.
    ensure(2);
    const std::uint32_t s = styleOf(e);
    char16_t units[2];
    const std::size_t count = utf16::encode(cp, units);
    for (std::size_t k = 0; k < count; ++k) put(units[k], s);
}

void Parser::whitespace(unsigned char c, Elem& e) {
    // A form feed collapses even inside pre-formatted text.
    if (!e.c.pre || c == '\f') {
        collapsibleSpace(e);
        return;
    }
    if (c == '\n' || c == '\r') {
        lineBreak();
        return;
    }
    beforeContent();
    ensure(1);
    put(char16_t(c), styleOf(e));
}

void Parser::text(std::size_t a, std::size_t b) {
    if (!inBody_) {
        bool blank = true;
        // Whitespace-only text in the head is ignored; any other text opens the body.
        for (std::size_t k = a; k < b && blank; ++k) blank = isSpace(static_cast<unsigned char>(h_[k]));
        if (blank) return;
        enterBody({});
    }
    Elem& e = current();
    if (e.c.hidden) return;
    const auto* p = reinterpret_cast<const unsigned char*>(h_.data()) + a;
    const auto* end = reinterpret_cast<const unsigned char*>(h_.data()) + b;
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            if (c > ' ' && c != '&') {
                beforeContent();
                const std::uint32_t s = styleOf(e);
                if (s != curRun_) {
                    runs_.push_back({std::uint32_t(outLen_), s});
                    curRun_ = s;
                }
                // The plain ASCII stretch at once.
                ensure(std::size_t(end - p));
                char16_t* const w0 = at();
                char16_t* w = w0;
                do {
                    *w++ = *p++;
                } while (p < end && *p > ' ' && *p < 0x80 && *p != '&');
                outLen_ += std::size_t(w - w0);
                continue;
            }
            if (c == '&') {
                p = entity(p, end, e);
                continue;
            }
            if (isSpace(c)) {
                // Outside pre-formatted text, CR and LF collapse anyway, so only a pre-formatted
                // CR LF needs joining into a single line end.
                if (c == '\r' && e.c.pre && p + 1 < end && p[1] == '\n') ++p;  // CR LF: one line end
                whitespace(c, e);
                ++p;
                continue;
            }
            // Other control characters show as they are; a NUL is dropped
            // (as a browser drops it from text).
            if (c != 0) putCodePoint(c, e);
            ++p;
            continue;
        }
        putCodePoint(decodeUtf8(p, end), e);
    }
}

const unsigned char* Parser::entity(const unsigned char* p, const unsigned char* end, Elem& e) {
    const unsigned char* q = p + 1;
    if (q < end && *q == '#') {
        ++q;
        const bool hex = q < end && (*q | 0x20) == 'x';
        if (hex) ++q;
        const unsigned char* digits = q;
        std::uint32_t v = 0;
        while (q < end && (hex ? hexValue(char(*q)) >= 0 : isDigit(*q))) {
            // Decimal digits also go through hexValue, which gives them the same value. Clamping
            // at 0x110000 keeps long digit strings from overflowing, and it makes them read as
            // invalid.
            v = std::min<std::uint32_t>(v * (hex ? 16 : 10) + std::uint32_t(hexValue(char(*q))), 0x110000);
            ++q;
        }
        if (q != digits) {
            // The ';' is optional after digits. For example, "&#x41;" gives 'A' and returns just
            // past the ';'.
            if (q < end && *q == ';') ++q;
            const bool bad = v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF);
            putCodePoint(bad ? 0xFFFD : char32_t(v), e);
            return q;
        }
    } else {
        while (q < end && q - p <= 8 && (isAlpha(*q) || isDigit(*q))) ++q;
        if (q < end && *q == ';') {
            const std::string_view name(reinterpret_cast<const char*>(p + 1), std::size_t(q - p - 1));
            char32_t cp = 0;
            if (name == "lt") cp = '<';
            else if (name == "gt") cp = '>';
            else if (name == "amp") cp = '&';
            else if (name == "quot") cp = '"';
            else if (name == "apos") cp = '\'';
            else if (name == "nbsp") cp = 0xA0;
            if (cp) {
                putCodePoint(cp, e);
                return q + 1;
            }
        }
    }
    // "&#;", "&#x" with no digits and unknown names such as "&copy;" give a literal '&'. The bytes
    // after it are then read as ordinary text.
    putCodePoint('&', e);  // not a reference: the '&' as written, the rest as text
    return p + 1;
}
} // namespace tarsivel::pagemodel
