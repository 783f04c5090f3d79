// Result blocks of a page's result area, the quotation page gathered from
// them, and the narrowing that rewrites them.
#include "core/results/results.h"

#include "core/search/state.h"
#include "core/util/lists.h"
#include "core/util/services.h"
#include "core/util/utf8.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_set>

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
    std::vector<int32_t> numbers;
    std::vector<int32_t> one;
    std::vector<std::string> item(1);
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = linesField.find(", ", pos);
        const std::string_view text =
            linesField.substr(pos, hit == std::string_view::npos ? std::string_view::npos : hit - pos);
        // An item of one to nine digits reads as itself (this is what the
        // conversion makes of it, without its general parsing); any other
        // item goes through the conversion, with its message.
        bool digits = !text.empty() && text.size() <= 9;
        int32_t value = 0;
        for (std::size_t i = 0; digits && i < text.size(); ++i) {
            const char c = text[i];
            digits = c >= '0' && c <= '9';
            value = value * 10 + (c - '0');
        }
        if (digits) {
            numbers.push_back(value);
            backgroundTask();
        } else {
            item[0].assign(text);
            mDataMod_IntArrayFromStrArray(one, item);
            numbers.insert(numbers.end(), one.begin(), one.end());
        }
        if (hit == std::string_view::npos) break;
        pos = hit + 2;
    }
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

namespace {

// The dictionaries whose lines could not be read in one gathering: reported
// at their first block; their later blocks keep their title and count and
// are not quoted.
using MissingDictionaries = std::unordered_set<std::string>;

// The one-at-a-time gathering: mSrcMod_GetQtxHtml block after block.
GatherOutcome gatherOneByOne(SearchState& state, const SearchFolders& folders,
                             const std::vector<std::string_view>& pieces, int context, std::string_view searchText,
                             std::string_view dicNameText, QuotationTarget& target) {
    GatherOutcome outcome;
    outcome.pieces = pieces.size();
    WaitScope wait(target, pieces.size() >= kQuotationWaitPieces);
    // One entry per block, joined once at the end (a page can run to tens
    // of MB; growing one string would copy it again and again).
    std::vector<std::string> entries;
    std::size_t bodySize = 0;
    MissingDictionaries missing;
    for (std::string_view piece : pieces) {
        if (!piece.empty()) {
            // A piece edited into something that is not a block is passed over.
            if (const std::optional<ResultBlock> block = readResultBlock(piece)) {
                const std::string word = trimmedWord(block->wordField);
                std::vector<int32_t> lines = blockLineNumbers(block->linesField);
                mDataMod_RemoveAdjacentDuplicates(lines);
                entries.push_back(quotationEntryHead(word, block->dicName, lines.size()));
                (void)target.edElStyle();  // read once per block; the paragraphs do not depend on it
                std::string paragraphs;
                if (!missing.count(block->dicName) &&
                    !search::appendQtxHtml(paragraphs, state, folders, block->dicName, word, lines, context))
                    missing.insert(block->dicName);
                entries.push_back(std::move(paragraphs));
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

// Passes everything on to the services in force but keeps the messages,
// which are shown later, in their place.
class HeldMessages : public Services {
public:
    explicit HeldMessages(Services& real) : real_(real) {}
    std::vector<std::string> messages;
    void showMessage(const std::string& text) override { messages.push_back(text); }
    bool askOkCancel(const std::string& text) override { return real_.askOkCancel(text); }
    bool cancelRequested() override { return real_.cancelRequested(); }
    void backgroundTask() override { real_.backgroundTask(); }
    void beep() override { real_.beep(); }

private:
    Services& real_;
};

// One piece of the area on its way through the parallel gathering.
struct PieceWork {
    std::vector<std::string> held;  // its messages, shown when its turn comes
    bool quoted = false;            // an entry was made
    std::string head;
    std::vector<int32_t> lines;
    search::QtxParagraphs what;
    std::vector<std::string> parts;  // its paragraphs, in pieces of hits
    std::size_t pending = 0;         // parts still being marked (under the pool's lock)
};

// Worker threads that mark stretches of paragraphs. They read the cached
// lines and write their own part; they never call the services.
class MarkPool {
public:
    struct Job {
        PieceWork* piece;
        std::size_t part;
        const search::LineCache* lines;
        std::size_t first, count;  // hits of the piece
    };

    explicit MarkPool(std::size_t threads) : threads_(threads) {}
    ~MarkPool() { stop(true); }

    void add(PieceWork& piece, const search::LineCache& lines) {
        // Stretches of about 2,000 quoted lines.
        const std::size_t perLine = 2 * static_cast<std::size_t>(std::max(0, piece.what.context)) + 1;
        const std::size_t per = std::max<std::size_t>(1, 2048 / perLine);
        const std::size_t n = piece.lines.size();
        const std::size_t parts = (n + per - 1) / per;
        piece.parts.assign(parts, std::string());
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t k = 0; k < parts; ++k)
            queue_.push_back(Job{&piece, k, &lines, k * per, std::min(per, n - k * per)});
        piece.pending = parts;
        if (workers_.empty() && parts > 0) start();
        work_.notify_all();
    }

    bool done(const PieceWork& piece) {
        std::lock_guard<std::mutex> lock(mutex_);
        rethrow();
        return piece.pending == 0;
    }

    // Waits a little for piece; true when it is done.
    bool waitFor(const PieceWork& piece) {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait_for(lock, std::chrono::milliseconds(20),
                           [&] { return piece.pending == 0 || error_ != nullptr; });
        rethrow();
        return piece.pending == 0;
    }

    // Ends the workers; drop forgets the jobs not yet started.
    void stop(bool drop) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (drop) queue_.clear();
            stopping_ = true;
        }
        work_.notify_all();
        for (std::thread& t : workers_) t.join();
        workers_.clear();
    }

private:
    void start() {
        for (std::size_t k = 0; k < threads_; ++k) {
            try {
                workers_.emplace_back([this] { run(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        if (workers_.empty()) throw std::runtime_error("no worker thread");
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            const Job job = queue_.front();
            queue_.pop_front();
            lock.unlock();
            std::string out;
            std::exception_ptr error;
            try {
                search::appendQtxParagraphs(out, *job.lines, job.piece->what, job.piece->lines.data() + job.first,
                                            job.count, false);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            if (error && !error_) error_ = error;
            job.piece->parts[job.part] = std::move(out);
            --job.piece->pending;
            finished_.notify_all();
        }
    }

    void rethrow() {
        if (error_) std::rethrow_exception(error_);
    }

    std::size_t threads_;
    std::mutex mutex_;
    std::condition_variable work_, finished_;
    std::deque<Job> queue_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
    std::exception_ptr error_;
};

// The gathering with the paragraphs marked on worker threads. The calling
// thread reads the blocks, loads the lines and makes the heads in order, as
// far ahead as the lines of one dictionary go; then, piece by piece in order
// and only once the piece's paragraphs are done, it shows the piece's
// messages, polls the cancel request and runs the hook, as the one-at-a-time
// gathering does after every piece. Waiting, it runs the hook.
GatherOutcome gatherInParallel(SearchState& state, const SearchFolders& folders,
                               const std::vector<std::string_view>& pieces, int context, std::string_view searchText,
                               std::string_view dicNameText, QuotationTarget& target, std::size_t threads) {
    GatherOutcome outcome;
    outcome.pieces = pieces.size();
    WaitScope wait(target, pieces.size() >= kQuotationWaitPieces);
    std::vector<PieceWork> work(pieces.size());
    MarkPool pool(threads);
    std::size_t walked = 0;

    // The turns of pieces walked..end-1; false on a cancel. With block
    // false only the pieces already done take their turn.
    auto walk = [&](std::size_t end, bool block) {
        while (walked < end) {
            PieceWork& w = work[walked];
            if (!pool.done(w)) {
                if (!block) return true;
                while (!pool.waitFor(w)) backgroundTask();
            }
            for (const std::string& m : w.held) showMessage(m);
            w.held.clear();
            if (w.quoted) {
                // The box is read, and the entry counted, in the piece's turn.
                (void)target.edElStyle();
                ++outcome.articles;
                outcome.cases += static_cast<long long>(w.lines.size());
            }
            ++walked;
            if (cancelRequested()) return false;
            backgroundTask();
        }
        return true;
    };

    std::string loadedName;
    const search::LineCache* loaded = nullptr;
    MissingDictionaries missing;
    bool cancelled = false;
    for (std::size_t i = 0; i < pieces.size() && !cancelled; ++i) {
        const std::string_view piece = pieces[i];
        if (piece.empty()) continue;
        std::optional<ResultBlock> block = readResultBlock(piece);
        if (!block) continue;
        PieceWork& w = work[i];
        const std::string word = trimmedWord(block->wordField);
        HeldMessages held(services());
        {
            ScopedServices scope(held);
            w.lines = blockLineNumbers(block->linesField);
        }
        mDataMod_RemoveAdjacentDuplicates(w.lines);
        w.head = quotationEntryHead(word, block->dicName, w.lines.size());
        w.quoted = true;
        if (!missing.count(block->dicName) && (!loaded || loadedName != block->dicName)) {
            // New lines replace the cached ones: every paragraph of the
            // pieces before must be done first.
            if (!walk(i, true)) {
                cancelled = true;
                break;
            }
            ScopedServices scope(held);
            loaded = search::loadQtxLines(state, folders, block->dicName);
            loadedName = block->dicName;
            if (!loaded) missing.insert(block->dicName);
        }
        w.held = std::move(held.messages);
        if (loaded && loadedName == block->dicName) {
            w.what = search::QtxParagraphs{search::targetPatternFor(markupProtect(word)),
                                           search::qtxClosing(block->dicName), context};
            pool.add(w, *loaded);
        }
        if (!walk(i + 1, false)) cancelled = true;
    }
    if (!cancelled && !walk(pieces.size(), true)) cancelled = true;
    pool.stop(cancelled);
    wait.hide();
    if (cancelled) {
        outcome.cancelled = true;
        showMessage(kGatherCancelledMessage);
        return outcome;
    }
    std::size_t bodySize = 0;
    for (const PieceWork& w : work) {
        bodySize += w.head.size();
        for (const std::string& p : w.parts) bodySize += p.size();
    }
    if (bodySize == 0) return outcome;
    std::string body;
    body.reserve(bodySize);
    for (PieceWork& w : work) {
        body += w.head;
        for (std::string& p : w.parts) {
            body += p;
            std::string().swap(p);
        }
    }
    target.deliver(body, quotationSummary(searchText, dicNameText, outcome.articles, outcome.cases));
    return outcome;
}

}  // namespace

GatherOutcome gatherQuotations(SearchState& state, const SearchFolders& folders, std::string_view areaText,
                               int context, std::string_view searchText, std::string_view dicNameText,
                               QuotationTarget& target, std::size_t workers) {
    const std::vector<std::string_view> pieces = splitResultPieces(areaText);
    if (pieces.empty()) {
        GatherOutcome outcome;
        return outcome;
    }
    if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
    if (workers <= 1) return gatherOneByOne(state, folders, pieces, context, searchText, dicNameText, target);
    return gatherInParallel(state, folders, pieces, context, searchText, dicNameText, target, workers);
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
    NarrowDownRun run(state, folders, term, searchType);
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
                    run.narrow(block->dicName, lines)) {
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
