#pragma once
// The text of a main-window page's result area, in and out: result blocks
// (TAB-separated fields, blocks separated by one empty line), the quotation
// page gathered from them, and the narrowing that rewrites them.
//
// Nothing here touches a widget: the window hands the area's text in, and
// fills the quotation window, the wait notice and the narrow-down dialog's
// progress bar through the small interfaces below. Messages, the cancel
// request and the background-task hook go through core/util/services.h.
#include "core/search/search.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarsivel {

// ---------------------------------------------------------------------------
// Result blocks

// The pieces of an area's text: split at every LF LF, in order. An empty text
// gives no pieces, a text without LF LF one piece, and a closing LF LF a
// last, empty piece. Every non-empty piece stands for one result block. The
// pieces point into text.
std::vector<std::string_view> splitResultPieces(std::string_view text);

// The fields of a result block that gathering and narrowing read.
struct ResultBlock {
    std::string_view wordField;   // field 0, as it stands
    std::string_view dicField;    // field 1, "(" name ")"
    std::string_view linesField;  // field 4, the line numbers joined by ", "
    std::string dicName;          // field 1 without its first and last character
};

// Reads a non-empty piece. A piece that is not a well-formed block (fewer
// than five TAB-separated fields, or a field 1 of fewer than two characters)
// gives nullopt; nothing past the piece's end is read.
std::optional<ResultBlock> readResultBlock(std::string_view piece);

// The word of field 0 without the white space around it.
std::string trimmedWord(std::string_view wordField);

// The line numbers of field 4: split at ", " and converted one by one; an
// item that is not a number even without its line ends is reported
// ("mDataMod_IntArrayFromStrArray: Something wrong") and left out. Repeats
// and order stay.
std::vector<int32_t> blockLineNumbers(std::string_view linesField);

// ---------------------------------------------------------------------------
// Quotation gathering

// What the gathering needs of the windows around it.
class QuotationTarget {
public:
    virtual ~QuotationTarget() = default;
    // The wait notice, for areas of twelve pieces or more.
    virtual void showWait() {}
    virtual void hideWait() {}
    // The quotation window's EdEl style box, read once per block quoted.
    virtual bool edElStyle() { return false; }
    // The finished page: the quotation body, then its summary line.
    virtual void deliver(const std::string& body, const std::string& summary) = 0;
};

// Areas with at least this many pieces show the wait notice while quoted.
inline constexpr std::size_t kQuotationWaitPieces = 12;

// One quotation entry: the title (the word and the dictionary name escaped
// like the text of a dictionary), "N cases." and an LF, then the paragraphs.
std::string quotationEntryHead(std::string_view word, std::string_view dicName, std::size_t count);

// The summary line: "TERM in NAME: A articles, C cases.".
std::string quotationSummary(std::string_view searchText, std::string_view dicNameText,
                             std::size_t articles, long long cases);

struct GatherOutcome {
    bool cancelled = false;
    std::size_t pieces = 0;
    std::size_t articles = 0;  // entries made
    long long cases = 0;       // the sum of their line counts
};

// Quotes every well-formed block of areaText with context lines on each side
// (mSrcMod_GetQtxHtml) and hands the page and its summary (made from
// searchText and dicNameText, the page's search and dictionary-name fields)
// to target. Malformed pieces are passed over. A dictionary whose lines
// cannot be found or read is reported once, at its first block; its blocks
// keep their title and count and get no paragraphs. Polls the cancel request and
// runs the background-task hook after every piece; a cancel drops what was
// gathered, shows "The process is canceled." and delivers nothing. An area
// without a block delivers nothing and says nothing.
//
// workers 1 quotes one block after the other on the calling thread; any
// other number marks the paragraphs on that many worker threads (0: one per
// core). The page, the messages and their order, the polls and what a
// cancel leaves are the same either way: the calling thread shows a piece's
// messages, polls and runs the hook when the piece's paragraphs are done
// (and runs the hook while it waits); workers never call the services.
GatherOutcome gatherQuotations(SearchState& state, const SearchFolders& folders, std::string_view areaText,
                               int context, std::string_view searchText, std::string_view dicNameText,
                               QuotationTarget& target, std::size_t workers = 0);

// ---------------------------------------------------------------------------
// Narrowing

// The narrow-down dialog's progress bar.
class NarrowProgress {
public:
    virtual ~NarrowProgress() = default;
    virtual void setMaximum(int maximum) = 0;
    // Sets the value and redraws the bar at once.
    virtual void setValue(int value) = 0;
};

enum class NarrowOutcome {
    Narrowed,   // text holds the new area text
    NoPieces,   // an empty area: nothing changed
    Refused,    // the pattern does not compile: reported once, nothing changed
    Cancelled,  // "The proces is cancelled." shown; the area stays as it was
};

struct NarrowResult {
    NarrowOutcome outcome = NarrowOutcome::NoPieces;
    std::string text;  // the new area text (Narrowed only)
};

// Keeps, block by block, the line numbers whose "qtxS" line matches term
// (mSrcMod_NarrowDown with searchType) and rebuilds the blocks that keep one:
// field 0, field 1, "[K]", an empty field, the kept numbers joined by ", ",
// LF LF. Blocks that keep nothing are dropped, and so are those of a
// dictionary whose "qtxS" cannot be found or read (reported once, at its
// first block); malformed pieces are kept as they stand. The pattern is checked once before the loop. Polls the cancel
// request and runs the hook after every piece.
NarrowResult narrowResultArea(SearchState& state, const SearchFolders& folders, std::string_view areaText,
                              const std::string& term, int searchType, NarrowProgress* progress = nullptr);

// The messages of gathering and narrowing.
inline constexpr const char* kGatherCancelledMessage = "The process is canceled.";
inline constexpr const char* kNarrowCancelledMessage = "The proces is cancelled.";
inline constexpr const char* kNarrowWrongPatternMessage =
    "mSrcMod_NarrowDown: The regular expression search pattern is wrong !";

}  // namespace tarsivel
