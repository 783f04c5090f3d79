#pragma once
// The text window's loaded text: a dictionary's running text ("Qtx"), its
// current range, its search lines (the folded copy cached as "FindQtxS") and
// its edition lines ("FindQtx"); loading, line requests, the full-text search
// with AND / OR, plain or pattern, word search, with or without regard to
// case and accents, and the page bodies the window hands to its viewer.
//
// No widgets. Strings are UTF-8; offsets inside a line are byte offsets at
// character boundaries. Messages, the hook and the progress bar go through
// core/util/services.h and PrepareProgress.
#include "core/search/search.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarsivel::textwin {

// Lines kept in one buffer, each followed by LF; always valid UTF-8.
class LineStore {
public:
    std::size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t b = static_cast<std::size_t>(starts_[i]);
        const std::size_t e = i + 1 < starts_.size() ? static_cast<std::size_t>(starts_[i + 1]) : buf_.size();
        return std::string_view(buf_).substr(b, e - b - 1);
    }
    void clear();
    void reserve(std::size_t lines, std::size_t bytes);
    // Adds one line (it must not hold a line end; invalid UTF-8 reads as U+FFFD).
    void append(std::string_view line);
    // Replaces the lines with those of a file's text (a line ends at LF, CR
    // or CR LF; invalid UTF-8 reads as U+FFFD; one leading byte-order mark
    // is dropped).
    void assignText(std::string text);
    // All lines, each followed by LF.
    const std::string& buffer() const { return buf_; }
    std::size_t lineStart(std::size_t i) const { return static_cast<std::size_t>(starts_[i]); }
    // The index of the line that holds buffer offset pos.
    std::size_t lineAt(std::size_t pos) const;
    std::size_t byteSize() const { return buf_.size(); }

private:
    std::string buf_;
    std::vector<uint64_t> starts_;
};

// Reads a file's lines into out. False (out empty) when it cannot be read.
bool readLineFile(const std::filesystem::path& file, LineStore& out);

// How a text's search lines were folded from its display lines.
enum class FoldKind {
    WholeLine,   // the search form of the whole line (the window's own cache)
    ThirdField,  // only the third TAB-separated field (the builder's "FindqtxS")
};

// The text loaded into the text window.
struct LoadedText {
    std::string pCurrentTextTitle;   // "" while nothing is loaded
    LineStore pTextArray;            // "Qtx": element i is line i + 1
    LineStore pTextArray_Search;     // search lines; empty = not prepared
    LineStore pTextArray_EdEl;       // "FindQtx" lines of an edition text
    bool pEdEl = false;              // the folder holds "EdEl"
    // First and last 0-based index of the current range; the first may
    // exceed the last (an empty range).
    std::array<int64_t, 2> pRange{0, 0};

    // Set when the search lines are prepared: the lines that are shown, how
    // the search lines were folded from them, and each search line with
    // simple case folding applied (the plain search runs on these).
    bool edElShown = false;
    FoldKind foldKind = FoldKind::WholeLine;
    LineStore foldedSearch;
    // Why the "FindQtxS" cache could not be written ("" when it could or
    // did not need to be); the search goes on without it.
    std::string cacheWriteError;

    // The display line of index i: the "FindQtx" line of an edition text,
    // else the "Qtx" line.
    std::string_view displayLine(std::size_t i) const {
        return edElShown ? pTextArray_EdEl[i] : pTextArray[i];
    }
    int64_t lastIndex() const { return static_cast<int64_t>(pTextArray.size()) - 1; }
};

// ---------------------------------------------------------------------------
// Loading and line requests

// Loads the line file of dictionary dicName into text (choosing it in the
// dictionary popup). Reads into temporaries and replaces the loaded text
// only on success: the title, the lines, pEdEl, the range (the whole text)
// and unprepared search lines. The folder is the one every reader of a
// dictionary name takes (search::resolveDictionary). When no dictionary
// folder of that name holds a readable line file, shows "Something wrong.
// QtxFi is not found." (or only the message that the name is unclear) and
// returns false with the previous text kept.
bool loadText(LoadedText& text, const SearchFolders& folders, const std::string& dicName);

// A number in a line request or a popup text: blanks, an optional "+", then
// decimal digits; anything else after them is ignored. No digits read as 0;
// large values saturate at 2147483647.
int64_t requestNumber(std::string_view s);

// The range a line request r with c context lines gives on a text of
// lineCount lines (the "Lines" button): first and last 0-based index,
// first >= 0, last <= lineCount - 1; empty when first > last.
std::array<int64_t, 2> lineRequestRange(std::string_view request, int context, int64_t lineCount);

// Whether a change of the context count rebuilds the page: the request
// reads as a number other than 0.
bool contextChangeRequotes(std::string_view request);

// The body of the lines first..last (each marked up, HTML-escaped, followed
// by "<br>" and LF); "" for an empty range.
std::string quotationBody(const LoadedText& text, int64_t first, int64_t last);

// The "Lines" button: computes the range, sets pRange and returns the body.
std::string mGetTextLIne(LoadedText& text, std::string_view request, int context);

// ---------------------------------------------------------------------------
// Search lines

// The search form of a text: accents and ligatures folded, then upper case.
std::string mMakeFindWord(std::string_view s);
// The builder's search form of a "FindQtx" line: only its third
// TAB-separated field folded; a line with fewer fields is unchanged.
std::string thirdFieldSearchForm(std::string_view line);

// Receives the progress bar while a cache is built.
class PrepareProgress {
public:
    virtual ~PrepareProgress() = default;
    virtual void start(int64_t maximum) = 0;  // shows the bar
    virtual void value(int64_t value) = 0;    // sets and redraws it
    virtual void finish() = 0;                // hides it
};

// Entering the "Exhaustive Search" page: prepares the search lines once per
// loaded text. The cache "FindQtxS" in the dictionary folder is used when it
// has one line per text line; otherwise the lines are made in memory (from
// "FindQtx" by the builder's rule for an edition text, else from "Qtx") and
// the cache is written anew, atomically (a failure to write it is kept in
// cacheWriteError and does not stop the search).
// When no dictionary folder holds the loaded title any more, shows
// "mMakeTextArraySearch: qtxfi is not found." (or only the message that the
// title has become unclear); a plain text is then still
// prepared from its lines in memory (without the cache), while an edition
// text, whose display lines are only in its folder, is not. An edition text
// whose "FindQtx" may be there but cannot be read shows
// "mMakeTextArraySearch: FindQtx cannot be read." and is not prepared.
// True when prepared.
bool mMakeTextArraySearch(LoadedText& text, const SearchFolders& folders,
                          PrepareProgress* progress = nullptr);

// Whether the loaded text's search lines are prepared (always so for an
// empty text).
bool isPrepared(const LoadedText& text);
// Shows that the search did not run and returns true when the search lines
// are not prepared; false (nothing shown) when they are.
bool refuseUnprepared(const LoadedText& text);

// ---------------------------------------------------------------------------
// The full-text search

struct SearchOptions {
    std::array<std::string, 3> terms;  // FindTF(0..2); empty fields are skipped
    bool orMode = false;               // OrCB
    bool regex = false;                // RegExCB
    bool word = false;                 // WordSearchCB
    bool caseSensitive = false;        // CaseSenesitiveCB
    bool hitLinesOnly = false;         // HitLineOnlyCB
};

struct SearchOutcome {
    bool ok = false;                   // false: a pattern error was shown; keep the page
    std::string body;                  // the page body
    std::vector<int64_t> hitLines;     // 0-based indexes of the hit lines
};

// "Search": searches the lines of the current range of the prepared text
// for the terms in composed form.
// The pattern search runs when regex or word is set. A pattern that does not
// compile, or that fails while matching (match or depth limit), shows
// "There is some error in your regular expression!" and gives ok = false.
// Text that is not prepared is not searched: refuseUnprepared's message,
// ok = false.
SearchOutcome runSearch(const LoadedText& text, const SearchOptions& options);

// "Revert": the lines of the current range as bare paragraphs.
std::string revertBody(const LoadedText& text);

// The hit test: any flag (OR), or at least one flag and all of them (AND).
bool mCalculateBoolean(const std::vector<bool>& flags, bool orMode);

// A hit range on a line: byte offsets, end exclusive.
struct Range {
    std::size_t start = 0, end = 0;
    bool operator==(const Range&) const = default;
};

// Appends s with "<", ">" and "&" written as HTML entities.
void appendEscaped(std::string& out, std::string_view s);
// Sorts the ranges and merges those that overlap; empty ranges are dropped.
void mergeRanges(std::vector<Range>& ranges);
// The line HTML-escaped with each (merged) range wrapped in
// "<targetstring>" and "</targetstring>".
std::string mGetTargetStr(std::vector<Range> ranges, std::string_view line);
// Carries ranges found on a search line to its display line: a range covers
// every display character whose folded form it touches. When the display
// line does not fold to the search line, character offsets are kept as they
// are (cut to the line).
std::vector<Range> carryRanges(const std::vector<Range>& ranges, std::string_view searchLine,
                               std::string_view displayLine, FoldKind kind);

} // namespace tarsivel::textwin
