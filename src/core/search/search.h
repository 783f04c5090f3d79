#pragma once
// The dictionary search (module mSrcMod): which dictionaries a name stands
// for, word lookup in "FW"/"BW", text retrieval from "txt", quotation HTML
// with its markup, the result-page head, and narrowing by pattern.
//
// Nothing here touches a widget. The routines that fill a control take plain
// data or an abstract sink and return plain data; the window fills its
// control. The folders are passed in (SearchFolders), never read from globals.
// The module state (the "Qtx" and "qtxS" line caches, and the line-offset
// indexes that make lookups in large dictionaries fast) lives in one
// SearchState object that the application owns; tests make their own.
//
// Messages, the cancel request and the background-task hook go through
// core/util/services.h.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarsivel {

// ---------------------------------------------------------------------------
// Folders and the module state

// Where the dictionaries and the dictionary groups live (set once at
// start-up by the application).
struct SearchFolders {
    std::filesystem::path dictionaryFolder;       // DictionaryFolder
    std::filesystem::path dictionaryGroupFolder;  // DictionaryGroupFolder
};

// Search types (the numbers held by a page's SearchTypeST).
enum SearchType : int {
    kSearchIntegral = 0,  // "Exact"
    kSearchStart = 1,     // "Prefix"
    kSearchContain = 2,   // "Partial"
    kSearchEnd = 3,       // "Suffix"
    kSearchRegEx = 4,     // "RegEx"
    kSearchSporadic = 6,  // nearest entry at or before the term
};

// Dictionary modes (the numbers held by a page's DicModeST).
enum DictionaryMode : int {
    kDicModeSingle = 0,  // one dictionary
    kDicModeGroup = 1,   // a group, or the all-dictionaries entry
};

// The all-dictionaries entry of the group menu (two trailing blanks).
inline constexpr const char* kAllDictionaries = "All  ";

// The module state of mSrcMod: the cached lines of the last dictionary's
// "Qtx" file (quotations) and "qtxS" file (narrowing), and per-file indexes of
// "FW", "BW", "ind" and "txt". Every cache entry is checked against the file's
// identity, size and modification time before use and rebuilt when the file
// changed, so a dictionary rebuilt under the same name is never served from
// its old contents. Not thread-safe: use it from one thread.
class SearchState {
public:
    SearchState();
    ~SearchState();
    SearchState(const SearchState&) = delete;
    SearchState& operator=(const SearchState&) = delete;

    // Forgets every cache (the "Qtx" and "qtxS" lines and the file indexes).
    void dropCaches();

    // The inside (core/search/state.h), for the search's own routines.
    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------
// Dictionary store and groups

// One row of a popup menu: a text, or a separator.
struct MenuRow {
    std::string text;
    bool separator = false;
    bool operator==(const MenuRow&) const = default;
};

// The rows of a page's dictionary popup: one per visible sub-folder of the
// dictionary folder, by name (case-insensitive order, ties by bytes). A
// folder is visible when its name is a safe single path component (which
// rules out a leading "."). Completeness is not tested.
std::vector<MenuRow> mSrcMod_FillDicPU(const SearchFolders& folders);
// The rows of a page's group popup: "All  ", a separator, then one row per
// visible sub-folder of the group folder.
std::vector<MenuRow> mSrcMod_FillDicGroupPU(const SearchFolders& folders);

// True when folder exists and directly holds "FW", "BW", "ind", "txt", "KW"
// and "KWTB" (names found ignoring case). An empty path is no folder.
bool mSrcMod_IsDicFolder(const std::filesystem::path& folder);

// Appends to list the dictionary folders that name stands for: mode 0 one
// dictionary of the dictionary folder; any other mode "All  " (ignoring case)
// for every visible complete dictionary, else the members of that group,
// each taken where every reader of its name takes it. Shows "No dictionary
// is avaiblable." when nothing was found and no other message said why. A
// name that is not a safe single path component is not found.
void mSrcMod_GetDicFolders(const SearchFolders& folders, const std::string& name, int dicMode,
                           std::vector<std::filesystem::path>& list);

// The "Qtx", "txt" and "qtxS" files of a dictionary given by name, in the
// folder every reader of that name takes (the dictionary folder, then the
// group folders, tier by tier: search::resolveDictionary). The result may
// not exist; an empty path means no dictionary folder of that name was found
// (or the name is not a safe path component). The parent of a non-empty
// result is the dictionary folder.
std::filesystem::path mSrcMod_GetQtxFi(const SearchFolders& folders, const std::string& dicName);
std::filesystem::path mSrcMod_GetTxtFi(const SearchFolders& folders, const std::string& dicName);
std::filesystem::path mSrcMod_GetQtxSFi(const SearchFolders& folders, const std::string& dicName);

// ---------------------------------------------------------------------------
// Word lookup

// The word list of a page (three columns: headword, display text, and the
// hidden text reference).
class WordListSink {
public:
    virtual ~WordListSink() = default;
    virtual void clear() = 0;
    virtual void appendRow(const std::string& headword, const std::string& display,
                           const std::string& reference) = 0;
    virtual void scrollToTop() = 0;
};

// An in-memory word list (tests, the harness, benchmarks).
class WordListRows : public WordListSink {
public:
    struct Row {
        std::string headword, display, reference;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows;
    int scrolls = 0;
    void clear() override { rows.clear(); }
    void appendRow(const std::string& headword, const std::string& display,
                   const std::string& reference) override {
        rows.push_back({headword, display, reference});
    }
    void scrollToTop() override { ++scrolls; }
};

// The term normaliser: composed form (NFC), half-width letters, symbols,
// digits and space, katakana to hiragana, accent folding, then upper-casing.
std::string mSrcMod_NormalizeSearchStr(std::string_view text);

// The search driver behind a page's "OK": empties the word list, resolves the
// dictionaries from dicName and dicMode, normalises term (for search type 4
// without the upper-casing; the pattern is then matched ignoring case), turns
// every "¥" into "\", and appends one row per hit "ind" line, dictionary after
// dictionary. A row's reference names the dictionary as its folder stands
// (search::referenceName), so that every reader of it takes the folder the
// lookup read, whatever name "ind" stored when it was built. keywordList is
// -1 for the dictionaries' own "FW"/"BW" files, or the number of a keyword
// list. An empty term gives no rows and no message;
// an invalid pattern shows "This is a wrong regular expression." once.
// Partial and pattern searches scan the cached keys on worker threads; the
// word list, the messages and the hook are only used on the calling thread.
void mSrcMod_GetIndex_0Manager(SearchState& state, const SearchFolders& folders,
                               const std::string& dicName, const std::string& term,
                               WordListSink& wordList, int dicMode, int searchType,
                               int keywordList = -1);

// ---------------------------------------------------------------------------
// Text retrieval

// The text to insert, in plain style, at the very start of a page's result
// area for the given text references ("NAME__SDLM__n,m,..."): the referenced
// "txt" lines, dictionaries in sorted name order and lines ascending, joined
// by two LFs, every "__BR__" turned into an LF, followed by two LFs. An empty
// list gives "\n\n". A result block that names its dictionary by the name it
// was built under, where that is not the name of the folder it was read
// from, names the folder as it stands, so that its quotations and narrowing
// read that folder. Polls the cancel request after each dictionary and then
// returns what it has read. Returns "" (insert nothing) after a failure that
// it has reported. The caller inserts the text and scrolls the area to the top.
std::string mSrcMod_GetText(SearchState& state, const SearchFolders& folders,
                            const std::vector<std::string>& references);

// ---------------------------------------------------------------------------
// Quotations, markup and the page head

// The quotation paragraphs of one result block: for each hit line number, in
// list order, a <p class="p1"> paragraph with the line and its context lines
// marked up, closed by the dictionary name. The text of the dictionary is
// HTML-escaped ("<", ">", "&"), the markup is not. Reads the dictionary's
// "Qtx" file once and keeps it while the file is unchanged. An unreadable
// line file is reported and gives "".
std::string mSrcMod_GetQtxHtml(SearchState& state, const SearchFolders& folders,
                               const std::string& dicName, const std::string& term,
                               const std::vector<int32_t>& lineNumbers, int context, bool edEl);

// The head of every result page (CR line ends, ends with "<body>").
std::string mSrcMod_GetHtmlHead(const std::string& font, const std::string& fontSize,
                                const std::string& targetColor, const std::string& targetStyle,
                                bool edEl);

// The markup steps, on one line each. They work on text, not on HTML: a page
// must run a line through markupProtect first and markupFinish last (see
// below), or use markupTextLine.
std::string mSrcMod_MarkProperName(std::string_view line);
std::string mSrcMod_MarkTargetString(std::string_view term, std::string_view line);
std::string mSrcMod_MarkAbb(std::string_view line);
std::string mSrcMod_MarkLineNum(std::string_view line);
std::string mSrcMod_TitleCaseAllCaps(std::string_view term);

// Keeps the text of a dictionary from becoming markup: markupProtect maps
// "<" and ">" to two private placeholders (U+FDD0, U+FDD1) before the markup
// steps; markupFinish then turns "&" into "&amp;" and the placeholders into
// "&lt;" and "&gt;". htmlEscape does both at once (for names and words put
// into a page).
std::string markupProtect(std::string_view text);
std::string markupFinish(std::string_view text);
std::string htmlEscape(std::string_view text);
// A text-window line: protect, proper names, abbreviations, line numbers,
// finish (no target marking).
std::string markupTextLine(std::string_view line);

// ---------------------------------------------------------------------------
// Narrowing

// Keeps in lineNumbers only the numbers whose line of the dictionary's "qtxS"
// file matches term (composed and accent-folded; type 0 "\b(?:" term ")\b", 1 "\b(?:" term
// ")", 3 "(?:" term ")\b", others the term alone; read as a regular
// expression, ignoring case),
// testing from the last to the first. Numbers outside the file do not match.
// Returns true when a number is left. A pattern that does not compile shows
// "mSrcMod_NarrowDown: The regular expression search pattern is wrong !" and
// returns false with the list unchanged; so does an unreadable "qtxS" (with
// its own message).
bool mSrcMod_NarrowDown(SearchState& state, const SearchFolders& folders,
                        const std::string& dicName, std::vector<int32_t>& lineNumbers,
                        const std::string& term, int searchType);

// Narrowing many blocks by one term and search type (the narrowing of a
// result area): the pattern is compiled once, and a dictionary's "qtxS" is
// located and checked once for the blocks of one name that follow one
// another. Each narrow does what mSrcMod_NarrowDown does for one block, with
// the same messages and result, except that a dictionary whose "qtxS" could
// not be found or read is reported once per run: its later blocks give false
// without a message.
class NarrowDownRun {
public:
    NarrowDownRun(SearchState& state, const SearchFolders& folders, const std::string& term, int searchType);
    ~NarrowDownRun();
    NarrowDownRun(const NarrowDownRun&) = delete;
    NarrowDownRun& operator=(const NarrowDownRun&) = delete;
    bool narrow(const std::string& dicName, std::vector<int32_t>& lineNumbers);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The pattern mSrcMod_NarrowDown would use for term and searchType.
std::string mSrcMod_NarrowDownPattern(std::string_view term, int searchType);
// "" when the term compiles on its own and that pattern compiles, else the
// engine's message. Narrowing an area checks a term once with it before
// going block by block.
std::string mSrcMod_NarrowDownPatternError(std::string_view term, int searchType);
inline bool mSrcMod_NarrowDownPatternCompiles(std::string_view term, int searchType) {
    return mSrcMod_NarrowDownPatternError(term, searchType).empty();
}

}  // namespace tarsivel
