// Result blocks of a page's result area, the quotation page gathered from
// them, and the narrowing that rewrites them.
#include "core/results/results.h"

#include "core/util/lists.h"
#include "core/util/services.h"
#include "core/util/utf8.h"

namespace tarsivel {

namespace {

constexpr std::string_view kBlockEnd = "\n\n";

bool isWhiteSpace(char32_t c) {
    switch (c) {
    case U' ': case U'\t': case U'\n': case U'\r': case U'\v': case U'\f':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000:  // the ideographic space of Japanese texts
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Restores the caller's notice however the gathering ends.
class WaitScope {
public:
    WaitScope(QuotationTarget& target, bool shown) : target_(target), shown_(shown) {
        if (shown_) target_.showWait();
    }
    ~WaitScope() { hide(); }
    void hide() {
        if (shown_) target_.hideWait();
        shown_ = false;
    }

private:
    QuotationTarget& target_;
    bool shown_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Result blocks

std::vector<std::string_view> splitResultPieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    if (text.empty()) return pieces;
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(kBlockEnd, pos);
        if (hit == std::string_view::npos) {
            pieces.push_back(text.substr(pos));
            break;
        }
        pieces.push_back(text.substr(pos, hit - pos));
        pos = hit + kBlockEnd.size();
    }
    return pieces;
}

std::optional<ResultBlock> readResultBlock(std::string_view piece) {
    std::string_view fields[5];
    std::size_t pos = 0;
    for (int f = 0; f < 5; ++f) {
        const std::size_t tab = piece.find('\t', pos);
        if (tab == std::string_view::npos) {
            if (f < 4) return std::nullopt;  // fewer than five fields
            fields[f] = piece.substr(pos);
        } else {
            fields[f] = piece.substr(pos, tab - pos);
            pos = tab + 1;
        }
    }
    // Field 1 is "(" name ")": at least two characters.
    const std::string_view dic = fields[1];
    const std::size_t firstLen = utf8::firstChar(dic).size();
    const std::size_t lastLen = utf8::lastChar(dic).size();
    if (firstLen == 0 || firstLen + lastLen > dic.size()) return std::nullopt;
    ResultBlock b;
    b.wordField = fields[0];
    b.dicField = dic;
    b.linesField = fields[4];
    b.dicName = std::string(dic.substr(firstLen, dic.size() - firstLen - lastLen));
    return b;
}

std::string trimmedWord(std::string_view wordField) {
    std::size_t begin = 0;
    while (begin < wordField.size()) {
        std::size_t next = begin;
        if (!isWhiteSpace(utf8::decode(wordField, next))) break;
        begin = next;
    }
    std::string_view rest = wordField.substr(begin);
    while (!rest.empty()) {
        const std::string_view last = utf8::lastChar(rest);
        std::size_t i = 0;
        if (!isWhiteSpace(utf8::decode(last, i))) break;
        rest.remove_suffix(last.size());
    }
    return std::string(rest);
}

std::vector<int32_t> blockLineNumbers(std::string_view linesField) {
    std::vector<std::string> items;
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = linesField.find(", ", pos);
        if (hit == std::string_view::npos) {
            items.emplace_back(linesField.substr(pos));
            break;
        }
        items.emplace_back(linesField.substr(pos, hit - pos));
        pos = hit + 2;
    }
    std::vector<int32_t> numbers;
    mDataMod_IntArrayFromStrArray(numbers, items);
    return numbers;
}

// ---------------------------------------------------------------------------
// Quotation gathering

std::string quotationEntryHead(std::string_view word, std::string_view dicName, std::size_t count) {
    std::string head = "<p><articletitle>\u00AB";
    head += htmlEscape(word);
    head += "\u00BB in ";
    head += htmlEscape(dicName);
    head += "</articletitle></p>";
    head += std::to_string(count);
    head += " cases.\n";
    return head;
}

std::string quotationSummary(std::string_view searchText, std::string_view dicNameText, std::size_t articles,
                             long long cases) {
    std::string s(searchText);
    s += " in ";
    s += dicNameText;
    s += ": ";
    s += std::to_string(articles);
    s += " articles, ";
    s += std::to_string(cases);
    s += " cases.";
    return s;
}

GatherOutcome gatherQuotations(SearchState& state, const SearchFolders& folders, std::string_view areaText,
                               int context, std::string_view searchText, std::string_view dicNameText,
                               QuotationTarget& target) {
    GatherOutcome outcome;
    const std::vector<std::string_view> pieces = splitResultPieces(areaText);
    outcome.pieces = pieces.size();
    if (pieces.empty()) return outcome;

    WaitScope wait(target, pieces.size() >= kQuotationWaitPieces);
    // One entry per block, joined once at the end (a page can run to tens
    // of MB; growing one string would copy it again and again).
    std::vector<std::string> entries;
    std::size_t bodySize = 0;
    for (std::string_view piece : pieces) {
        if (!piece.empty()) {
            // A piece edited into something that is not a block is passed over.
            if (const std::optional<ResultBlock> block = readResultBlock(piece)) {
                const std::string word = trimmedWord(block->wordField);
                std::vector<int32_t> lines = blockLineNumbers(block->linesField);
                mDataMod_RemoveAdjacentDuplicates(lines);
                entries.push_back(quotationEntryHead(word, block->dicName, lines.size()));
                const bool edEl = target.edElStyle();
                entries.push_back(mSrcMod_GetQtxHtml(state, folders, block->dicName, word, lines, context, edEl));
                bodySize += entries[entries.size() - 2].size() + entries.back().size();
                ++outcome.articles;
                outcome.cases += static_cast<long long>(lines.size());
            }
        }
        if (cancelRequested()) {
            outcome.cancelled = true;
            break;
        }
        backgroundTask();
    }
    wait.hide();
    if (outcome.cancelled) {
        showMessage(kGatherCancelledMessage);
        return outcome;
    }
    if (bodySize == 0) return outcome;
    std::string body;
    body.reserve(bodySize);
    for (std::string& entry : entries) {
        body += entry;
        std::string().swap(entry);
    }
    target.deliver(body, quotationSummary(searchText, dicNameText, outcome.articles, outcome.cases));
    return outcome;
}

// ---------------------------------------------------------------------------
// Narrowing

NarrowResult narrowResultArea(SearchState& state, const SearchFolders& folders, std::string_view areaText,
                              const std::string& term, int searchType, NarrowProgress* progress) {
    NarrowResult result;
    const std::vector<std::string_view> pieces = splitResultPieces(areaText);
    if (pieces.empty()) return result;
    // One check before the loop: a wrong pattern is reported once and
    // changes nothing.
    if (!mSrcMod_NarrowDownPatternCompiles(term, searchType)) {
        showMessage(kNarrowWrongPatternMessage);
        result.outcome = NarrowOutcome::Refused;
        return result;
    }
    if (progress) progress->setMaximum(static_cast<int>(pieces.size() - 1));
    std::string out;
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (progress) progress->setValue(static_cast<int>(i));
        const std::string_view piece = pieces[i];
        if (!piece.empty()) {
            const std::optional<ResultBlock> block = readResultBlock(piece);
            if (!block) {
                // Not a block (edited by hand): kept as it stands.
                out += piece;
                out += kBlockEnd;
            } else {
                std::vector<int32_t> lines = blockLineNumbers(block->linesField);
                // A block without a number has nothing to keep.
                if (!lines.empty() &&
                    mSrcMod_NarrowDown(state, folders, block->dicName, lines, term, searchType)) {
                    mDataMod_StrArrayFromIntArray(kept, lines);
                    out += block->wordField;
                    out += '\t';
                    out += block->dicField;
                    out += "\t[";
                    out += std::to_string(lines.size());
                    out += "]\t\t";
                    for (std::size_t k = 0; k < kept.size(); ++k) {
                        if (k) out += ", ";
                        out += kept[k];
                    }
                    out += kBlockEnd;
                }
            }
        }
        if (cancelRequested()) {
            showMessage(kNarrowCancelledMessage);
            result.outcome = NarrowOutcome::Cancelled;
            return result;
        }
        backgroundTask();
    }
    result.outcome = NarrowOutcome::Narrowed;
    result.text = std::move(out);
    return result;
}

}  // namespace tarsivel
