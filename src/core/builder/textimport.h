#pragma once
// Text import: the line array, the line file "qtx" and its search copy
// "qtxS", and the normalising routines shared with the vocabulary index.
#include "core/builder/builder.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarsivel {

// The module's two character lists (filled by mDDMod_OpenThisModule, or on
// first use). BracketList has 12 items; PunctuationList 33, the first four
// empty.
const std::vector<std::string>& mDDMod_BracketList();
const std::vector<std::string>& mDDMod_PunctuationList();

// Every punctuation item becomes a blank; brackets are removed (in edition
// mode "(", ")", "[" and "]" stay and doubled ones are cleaned up).
std::string mDDMod_StripPunctuation(std::string_view text, int editionMode);
// Accent folding, upper case, the replacement table (ignoring case), and in
// edition mode the removal of the edition markup.
std::string mDDMod_NormalizeHeadword(std::string_view word, const ReplacementTable& table,
                                     int editionMode);
// Blank before ":", ";", "!", "?"; "·" to ".", "•" to "·"; "==" removed;
// blank runs collapsed; line ends inside the text become blank + LF.
std::string mDDMod_SpaceEditionPunctuation(std::string_view line);
// Edition columns c0 c1 c2 c3 .. become c2 TAB c1 TAB c3 TAB [c0 without "/"].
std::string mDDMod_ReorderEditionColumns(std::string_view line);

// --- building blocks, exposed for the pipeline and the tests ---

// One blank appended, then every pair of blanks replaced by one (a run of k
// blanks becomes ceil(k/2) blanks): an element of the line array.
void appendLineElement(std::string& out, std::string_view line);
// Every run of two or more blanks becomes one blank.
std::string collapseBlankRuns(std::string_view text);
// Removes every match of "\(.+?\)" (the dot not matching LF), left to right.
std::string removeParenthesisedGroups(std::string_view text);
// Removes every ASCII digit directly followed by "|", left to right.
std::string removeDigitBars(std::string_view text);
// Removes every occurrence of what, left to right (byte-wise).
std::string removeAll(std::string_view text, std::string_view what);

// The "qtxS" line of a "qtx" line: punctuation stripped, TAB to blank, blank
// runs collapsed, then the headword normaliser with an empty table.
std::string makeQtxSLine(std::string_view qtxLine, int editionMode);
// Same result appended to out (plain mode takes a fused single pass).
void appendQtxSLine(std::string& out, std::string_view qtxLine, int editionMode);

// Calls onWord for every word of a line-array element as the vocabulary index
// sees it: punctuation stripped, TAB and LF as blanks, split at blanks, empty
// words skipped. scratch is working storage owned by the caller.
template <typename F>
void forEachWord(std::string_view element, int editionMode, std::string& scratch, F&& onWord);

// Implementation detail of forEachWord for plain mode: the kind of a code
// point (0 word character, 1 separator, 2 removed bracket).
int plainCharKind(char32_t c);
extern const unsigned char kAsciiKind[128];

} // namespace tarsivel

#include "core/builder/textimport_inl.h"
