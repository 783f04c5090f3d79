/*
 * Turns source records into a dictionary folder's files: "txt", "ind", "KWTB", "FW", "BW", and one
 * KW/FW and one KW/BW list per keyword. Impl carries the state between steps: the records in
 * record order, then the entries (one per record plus one per variant form), whose order each sort
 * replaces, and the keyword table gathered while "txt" is written. makeFolders and readRecords
 * must run before buildFiles, and start before it for the closing total. Each step of buildFiles
 * feeds the next: "txt" gathers the keywords, "ind" numbers the entries, "FW" lists positions in
 * that order, and the reversed-key sort gives "BW" its order.
 */
#include "core/builder/dicbuilder.h"

#include "core/builder/outfile.h"
#include "core/builder/parallel.h"
#include "core/builder/searchkey.h"
#include "core/util/casefold.h"
#include "core/util/folding.h"
#include "core/util/lines.h"
#include "core/util/services.h"
#include "core/util/utf8.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <unordered_map>

namespace tarsivel::builder {

namespace fs = std::filesystem;

namespace {

// Ends every folded key and separates the key from the rest of each sort string; it is also the
// block character of an empty key in "BW" headers.
constexpr std::string_view kTab = "\t";
// Follows the TAB in the reversed-key sort string, where the other two orders use "__DLM1__".
constexpr std::string_view kRevDelimiter = "___DLM___";

// --- sort strings --------------------------------------------------------
//
// Each of the three orders compares one sort string per item (the key, a
// TAB, then more fields). The sort strings are never joined: every item keeps
// its folded key with the TAB appended, and two items are first compared by
// those bytes (the byte order of folded UTF-8 is the case-insensitive order).
// Only when that does not decide does the comparison walk the pieces of both
// sort strings: ignoring case first, then by the raw code points.

struct Pieces {
    // The pieces are compared as one continuous byte stream, so add skipping an empty piece
    // changes no result; the largest layout, a joined record, fills fourteen of the sixteen slots.
    std::string_view piece[16];
    int count = 0;
    // Holds the digits that addNumber's view points at, so that view lives only as long as this
    // object, and a second addNumber would overwrite the first one's digits.
    char number[16];
    void add(std::string_view s) {
        if (!s.empty()) piece[count++] = s;
    }
    void addNumber(uint32_t n) {
        auto r = std::to_chars(number, number + sizeof number, n);
        add(std::string_view(number, static_cast<std::size_t>(r.ptr - number)));
    }
};

// A read position across the pieces; when atEnd returns false, index names a piece that still has
// bytes at pos.
struct Cursor {
    const Pieces& p;
    int index = 0;
    std::size_t pos = 0;
    bool atEnd() {
        while (index < p.count && pos >= p.piece[index].size()) {
            ++index;
            pos = 0;
        }
        return index >= p.count;
    }
};

// Compares the two streams by folded code point first, and only when both end together does it
// compare them again byte by byte, which for UTF-8 is code-point order. "Été" and "été" tie in the
// first pass when folding maps É to é; then C3 89 against C3 A9 puts "Été" first. A stream that
// runs out first sorts first.
int comparePieces(const Pieces& a, const Pieces& b) {
    {
        Cursor x{a}, y{b};
        while (true) {
            bool ex = x.atEnd(), ey = y.atEnd();
            if (ex || ey) {
                if (ex && ey) break;
                return ex ? -1 : 1;
            }
            // Each decode moves the cursor's pos past one character, which is what moves this loop
            // on.
            char32_t cx = casefold::foldChar(utf8::decode(x.p.piece[x.index], x.pos));
            char32_t cy = casefold::foldChar(utf8::decode(y.p.piece[y.index], y.pos));
            if (cx != cy) return cx < cy ? -1 : 1;
        }
    }
    Cursor x{a}, y{b};
    while (true) {
        bool ex = x.atEnd(), ey = y.atEnd();
        if (ex || ey) {
            if (ex && ey) return 0;
            return ex ? -1 : 1;
        }
        unsigned char cx = static_cast<unsigned char>(x.p.piece[x.index][x.pos++]);
        unsigned char cy = static_cast<unsigned char>(y.p.piece[y.index][y.pos++]);
        if (cx != cy) return cx < cy ? -1 : 1;
    }
}

// -1 / 1 when the folded keys (each ending in TAB) decide, 0 when not.
int compareFoldedKeys(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    // Every key ends in TAB, so a key sorts before any longer key it begins: "ab\t" against
    // "abc\t" differs at byte 2, where 0x09 is below 'c'.
    int c = std::memcmp(a.data(), b.data(), n);
    if (c != 0) return c < 0 ? -1 : 1;
    return 0;  // equal, or one is a prefix of the other: the pieces decide
}

// A sort handle: the first eight bytes of the folded key as a big-endian
// number, so that most comparisons are one integer comparison.
struct SortHandle {
    // Zero-padded when the folded key is under eight bytes; length tells real bytes from padding.
    uint64_t prefix;
    uint32_t length;  // bytes of the folded key
    uint32_t index;
};

SortHandle makeHandle(std::string_view folded, uint32_t index) {
    uint64_t p = 0;
    std::size_t n = std::min<std::size_t>(8, folded.size());
    for (std::size_t i = 0; i < 8; ++i)
        p = (p << 8) | (i < n ? static_cast<unsigned char>(folded[i]) : 0u);
    return SortHandle{p, static_cast<uint32_t>(folded.size()), index};
}

// Sorts items by their folded keys, falling back to full(a, b) (a total
// order, -1/0/1) where the folded keys do not decide. Returns the order.
template <typename FoldedOf, typename Full>
std::vector<uint32_t> sortByFoldedKey(std::size_t count, FoldedOf foldedOf, Full full) {
    // std::sort is not stable, so items whose whole sort strings match may end up in either order.
    std::vector<SortHandle> h(count);
    for (uint32_t i = 0; i < count; ++i) h[i] = makeHandle(foldedOf(i), i);
    std::sort(h.begin(), h.end(), [&](const SortHandle& a, const SortHandle& b) {
        if (a.prefix != b.prefix) {
            // The first differing byte decides when both keys have it.
            int diff = __builtin_clzll(a.prefix ^ b.prefix) / 8;
            // The leading-zero count of the XOR, divided by 8, is the index of the first differing
            // byte; the XOR is nonzero inside this branch. Below the shorter key's length both
            // bytes are real, so the integer order is the byte order. At or past that length one
            // side is padding, so the full keys decide.
            if (static_cast<uint32_t>(diff) < std::min(a.length, b.length)) return a.prefix < b.prefix;
        }
        int c = compareFoldedKeys(foldedOf(a.index), foldedOf(b.index));
        if (c != 0) return c < 0;
        return full(a.index, b.index) < 0;
    });
    std::vector<uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = h[i].index;
    return order;
}

// Puts items in the order of their sort strings: the folded key (member
// folded, ending in TAB) first, then the pieces that pieces(item, p) lays out.
template <typename T, typename PiecesOf>
void sortBySortString(std::vector<T>& items, std::string T::*folded, PiecesOf pieces) {
    // Items are moved, not copied, into a new vector in the computed order, which then replaces
    // the old one.
    std::vector<uint32_t> order = sortByFoldedKey(
        items.size(), [&](uint32_t i) { return std::string_view(items[i].*folded); },
        [&](uint32_t a, uint32_t b) {
            Pieces px, py;
            pieces(items[a], px);
            pieces(items[b], py);
            return comparePieces(px, py);
        });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (uint32_t i : order) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

std::string foldedWithTab(std::string_view key) {
    std::string f = casefold::fold(key);
    f.push_back('\t');
    return f;
}

void appendNumber(std::string& out, uint64_t n) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

// A data line of "FW", "BW" and the keyword files: key, "__DLM__", "ind" line
// number, LF.
void appendWordLine(std::string& out, std::string_view key, uint32_t indLine) {
    out.append(key);
    out.append(delim::kDLM);
    appendNumber(out, indLine);
    out.push_back('\n');
}

// The letter-block header over n data lines; charOf(k) gives the block
// character of data line k (0-based) as UTF-8.
template <typename F>
std::string letterBlockHeader(std::size_t n, F charOf) {
    // Opens a block wherever the folded block character changes, written as the 1-based line
    // number, "/", and the character as spelt on that line; a final number one past the last line
    // closes it. Keys "apple", "Avocado" and "banana" give 1/a, kDLM, 3/b, kDLM, 4 when case is
    // ignored; with no lines the header is just "1".
    std::string out;
    char32_t current = 0;
    bool have = false;
    for (std::size_t k = 0; k < n; ++k) {
        std::string_view c = charOf(k);
        std::size_t i = 0;
        // An empty character counts as code point 0.
        char32_t f = c.empty() ? 0 : casefold::foldChar(utf8::decode(c, i));
        if (!have || f != current) {
            if (have) out.append(delim::kDLM);
            appendNumber(out, k + 1);
            out.push_back('/');
            out.append(c);
            current = f;
            have = true;
        }
    }
    if (have) out.append(delim::kDLM);
    appendNumber(out, n + 1);
    return out;
}

// An empty key is filed under "_" in "FW" headers and under TAB in "BW" headers.
std::string_view firstBlockChar(std::string_view key) {
    return key.empty() ? std::string_view("_") : utf8::firstChar(key);
}
std::string_view lastBlockChar(std::string_view key) {
    return key.empty() ? kTab : utf8::lastChar(key);
}

} // namespace

// Splits at "__DLM1__", ignoring case, into at most six fields. The text after the last delimiter
// found becomes the last field set, and fields never reached keep their default. With all six
// filled, text after a sixth delimiter lands in no field; line keeps the whole line.
SourceRecord parseRecordLine(std::string_view line) {
    SourceRecord r;
    r.line = line;
    std::size_t pos = 0;
    for (int f = 0; f < 6; ++f) {
        std::size_t len = 0;
        std::size_t hit = std::string_view::npos;
        // Without a '_' left, no delimiter can follow, so the case-insensitive search is skipped.
        if (line.find('_', pos) != std::string_view::npos)
            hit = casefold::ciFind(line, delim::kDLM1, pos, len);
        // A zero-length match would never move pos on, so it also ends the split.
        if (hit == std::string_view::npos || len == 0) {
            r.field[f] = line.substr(pos);
            break;
        }
        r.field[f] = line.substr(pos, hit - pos);
        pos = hit + len;
    }
    return r;
}

// The same kind of header over plain lines, blocked by each line's first character; an empty line
// gets no "_" as "FW" headers give.
std::string mDDMod_MakeFirstLetterHeader(const std::vector<std::string>& lines) {
    return letterBlockHeader(lines.size(), [&](std::size_t k) { return utf8::firstChar(lines[k]); });
}

// --- the build ------------------------------------------------------------

struct DictionaryBuilder::Impl {
    BuildObserver& log;
    std::string name;
    fs::path folder;
    int64_t startTime = 0;
    // The step under way, read through currentStep; timedStep and buildFiles set it before each
    // step's work.
    std::string step;

    struct Record {
        SourceRecord src;
        std::string key;
        std::string folded;  // folded key + TAB
    };
    std::vector<Record> records;  // record order once read

    struct Entry {
        std::string key;
        std::string folded;    // folded key + TAB
        std::string reversed;  // key reversed
        std::string reversedFolded;
        std::string_view headword;
        std::string_view keywords;
        std::string display;
        uint32_t txtLine = 0;
        uint32_t indLine = 0;
    };
    std::vector<Entry> entries;          // entry order once "ind" is made
    // A deque, so adding a form never moves earlier strings, and every variant entry's headword
    // view stays valid.
    std::deque<std::string> variantText;  // owns the variant forms

    // Keyword table: spellings in order of first appearance, index by folded form.
    std::vector<std::string> keywordSpelling;
    std::unordered_map<std::string, uint32_t> keywordSlot;  // folded -> position in keywordSpelling
    std::vector<uint32_t> keywordIndex;                     // position -> index in "KWTB" order
    std::vector<std::vector<uint32_t>> keywordLinesFW;      // index -> entries in entry order
    std::vector<std::vector<uint32_t>> keywordLinesBW;      // index -> entries in reversed-key order

    Impl(BuildObserver& l, std::string n, fs::path f)
        : log(l), name(std::move(n)), folder(std::move(f)) {}

    // "Note the time; log a row; run; time the row."
    template <typename F>
    void timedStep(const char* text, F&& body, Alignment align = Alignment::Right) {
        // The row is logged before body runs, so the log names the step while it works; its time
        // is written only once body returns.
        int64_t t0 = microsecondClock();
        step = text;
        int row = log.logRow(text);
        body();
        log.setRowTime(row, formatElapsedSeconds(microsecondClock() - t0), align);
    }

    void mDDMod_ReadRecords(std::vector<SourceRecord>&& in);
    void mDDMod_MakeTxtFile();
    void mDDMod_AddKeywords(std::string_view field);
    void mDDMod_HandleVariantForms();
    void mDDMod_MakeIndFile();
    void mDDMod_MakeMetaIndex();
    void mDDMod_MakeKeywordTable();
    void mDDMod_WriteToKeywordFiles(const Entry& e, uint32_t position, bool reversedOrder);
    void mDDMod_SortByReverseWord();
    void mDDMod_CloseKeywordFiles();
    void writeWordFile(const char* fileName, const std::string& header, bool reversedOrder);

    // One keyword's list in one order ("FW" or "BW"): the letter-block header
    // by blockChar of each key, then a data line per entry; entryAt(pos)
    // gives the entry at a listed position.
    template <typename BlockChar, typename EntryAt>
    void writeKeywordFile(const char* order, const std::string& nameI,
                          const std::vector<uint32_t>& list, BlockChar blockChar,
                          EntryAt entryAt) {
        const std::string relative = std::string("KW/") + order + "/" + nameI;
        // Each keyword has one file per order, named by its "KWTB" index.
        OutFile out(folder / "KW" / order / nameI, relative);
        out.line(letterBlockHeader(list.size(),
                                   [&](std::size_t k) { return blockChar(entryAt(list[k]).key); }));
        for (uint32_t pos : list) {
            const Entry& e = entryAt(pos);
            appendWordLine(out.buffer(), e.key, e.indLine);
            out.maybeFlush();
        }
        out.close();
    }
};

DictionaryBuilder::DictionaryBuilder(BuildObserver& log, std::string dicName, fs::path newFolder)
    : impl_(std::make_unique<Impl>(log, std::move(dicName), std::move(newFolder))) {}

DictionaryBuilder::~DictionaryBuilder() = default;

const std::string& DictionaryBuilder::currentStep() const { return impl_->step; }
const fs::path& DictionaryBuilder::newFolder() const { return impl_->folder; }

// The closing row of buildFiles measures from startTime, so start must come before it.
void DictionaryBuilder::start() { impl_->startTime = microsecondClock(); }

// The four folders exist before any file is written; the per-keyword lists go under KW/FW and
// KW/BW.
void DictionaryBuilder::makeFolders() {
    impl_->step = "preparing the dictionary folder";
    makeFolder(impl_->folder, "the dictionary folder");
    makeFolder(impl_->folder / "KW", "KW");
    makeFolder(impl_->folder / "KW" / "FW", "KW/FW");
    makeFolder(impl_->folder / "KW" / "BW", "KW/BW");
}

void DictionaryBuilder::readRecords(std::string_view recordFileText) {
    Impl& m = *impl_;
    m.timedStep("Now reading data.", [&] {
        std::vector<std::string_view> lines = splitLines(recordFileText);
        std::vector<SourceRecord> recs;
        recs.reserve(lines.size());
        for (std::string_view l : lines) recs.push_back(parseRecordLine(l));
        m.mDDMod_ReadRecords(std::move(recs));
    });
}

void DictionaryBuilder::readRecords(std::vector<SourceRecord> records) {
    Impl& m = *impl_;
    m.timedStep("Now reading data.", [&] { m.mDDMod_ReadRecords(std::move(records)); });
}

// Computes each record's search key from field 1, and its folded key, then sorts the records into
// record order; the progress bar moves only after that parallel work is done.
void DictionaryBuilder::Impl::mDDMod_ReadRecords(std::vector<SourceRecord>&& in) {
    const int total = static_cast<int>(in.size());
    log.setProgressValue(0);
    log.setProgressMaximum(total);
    log.redrawProgress();
    records.clear();
    records.resize(in.size());
    // Each index writes only its own slot of records, so the chunks share no data; only the chunk
    // on the calling thread calls backgroundTask.
    parallelChunks(in.size(), 4096, [&](std::size_t begin, std::size_t end, bool mainThread) {
        for (std::size_t i = begin; i < end; ++i) {
            Record& r = records[i];
            r.src = in[i];
            r.key = mDDMod_MakeSearchKey(r.src.field[0]);
            r.folded = foldedWithTab(r.key);
            if (mainThread) backgroundTask();
        }
    });
    // Steps the bar in tens up to total, so 25 records give the values 10 and 20.
    for (int count = 10; count <= total; count += 10) log.setProgressValue(count);
    // The input is released once it has been copied into records.
    in.clear();
    in.shrink_to_fit();
    // Record order: key, TAB, "__DLM1__", the record line as read.
    auto pieces = [](const Record& r, Pieces& p) {
        p.add(r.key);
        p.add(kTab);
        p.add(delim::kDLM1);
        // A record with joined set is compared by its six fields rejoined with "__DLM1__"; any
        // other record by its line as read.
        if (!r.src.joined) {
            p.add(r.src.line);
            return;
        }
        for (int f = 0; f < 6; ++f) {
            if (f) p.add(delim::kDLM1);
            p.add(r.src.field[f]);
        }
    };
    sortBySortString(records, &Record::folded, pieces);
}

void DictionaryBuilder::buildFiles(const std::function<void()>& finish) {
    Impl& m = *impl_;
    // The order matters: "txt" gathers the keyword spellings that the keyword table needs, the
    // variant step moves keys out of records into entries, and "ind" fixes the line numbers that
    // "FW", "BW" and the keyword files write.
    m.timedStep("Now making file 'txt'.", [&] { m.mDDMod_MakeTxtFile(); });
    m.timedStep("Now handling variant forms.", [&] { m.mDDMod_HandleVariantForms(); });
    m.timedStep("Now making the file 'ind'", [&] { m.mDDMod_MakeIndFile(); });
    {
        int64_t t0 = microsecondClock();
        // Logged by hand rather than through timedStep so that its time can be bracketed and
        // centred; its sub-steps log their own rows beneath it.
        m.step = "Making meta-index.";
        int row = m.log.logRow("Making meta-index.");
        m.mDDMod_MakeMetaIndex();
        m.log.setRowTime(row, "[" + formatElapsedSeconds(microsecondClock() - t0) + "]",
                         Alignment::Centre);
    }
    m.step = "putting the dictionary in place";
    // finish runs only after every file is written; currentStep reports the step name set just
    // before it.
    if (finish) finish();
    services().beep();
    int row = m.log.logRow("The dictionaries are made.");
    // The closing row shows the whole build's time since start, in parentheses.
    m.log.setRowTime(row, "(" + formatElapsedSeconds(microsecondClock() - m.startTime) + ")",
                     Alignment::Default);
}

void DictionaryBuilder::Impl::mDDMod_AddKeywords(std::string_view field) {
    // Keywords are kept once per folded form, in order of first appearance and with the first
    // spelling seen: "Roi" and then "roi" give one slot spelt "Roi".
    for (std::string_view kw : splitAtDelimiter(field, delim::kDLM2)) {
        std::string f = casefold::fold(kw);
        if (keywordSlot.find(f) != keywordSlot.end()) continue;
        keywordSlot.emplace(std::move(f), static_cast<uint32_t>(keywordSpelling.size()));
        keywordSpelling.emplace_back(kw);
    }
}

void DictionaryBuilder::Impl::mDDMod_MakeTxtFile() {
    OutFile txt(folder / "txt", "txt");
    // Lines follow record order, so record i is "txt" line i + 1, the number the variant step
    // gives its entries; the keywords of field 3 are gathered on the way.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SourceRecord& r = records[i].src;
        std::string_view f3 = r.field[2], f5 = r.field[4], f6 = r.field[5];
        if (!f3.empty()) mDDMod_AddKeywords(f3);
        txt.write(f5);
        if (!f6.empty()) {
            // The dictionary name goes in front of each of F6's own line breaks.
            txt.write(delim::kBR);
            auto pieces = splitAtDelimiter(f6, delim::kBR);
            for (std::size_t k = 0; k < pieces.size(); ++k) {
                if (k) {
                    txt.write(name);
                    txt.write(delim::kBR);
                }
                txt.write(pieces[k]);
            }
        }
        txt.write("\n");
        backgroundTask();
    }
    txt.close();
}

// Makes one entry per record, plus one per nonempty variant form in field 2.
void DictionaryBuilder::Impl::mDDMod_HandleVariantForms() {
    entries.clear();
    entries.reserve(records.size());
    std::vector<Entry> side;
    for (std::size_t i = 0; i < records.size(); ++i) {
        Record& r = records[i];
        std::string_view f1 = r.src.field[0], f2 = r.src.field[1], f3 = r.src.field[2],
                         f4 = r.src.field[3];
        const uint32_t txtLine = static_cast<uint32_t>(i + 1);
        if (!f2.empty()) {
            // Turning kBR into kDLM2 lets a single split treat either as a separator between
            // forms.
            std::string forms = replaceDelimiter(f2, delim::kBR, delim::kDLM2);
            std::string shown = mDDMod_NumToSuperscript(f1);
            if (!f4.empty()) {
                shown.push_back(' ');
                shown.append(f4);
            }
            for (std::string_view item : splitAtDelimiter(forms, delim::kDLM2)) {
                if (item.empty()) continue;
                // The form's text is kept in variantText so that the entry's headword view
                // outlives the temporary forms string.
                variantText.emplace_back(item);
                Entry v;
                v.headword = variantText.back();
                v.key = mDDMod_MakeSearchKey(v.headword);
                v.folded = foldedWithTab(v.key);
                v.keywords = f3;
                // A variant shows its main headword, through mDDMod_NumToSuperscript, with field
                // 4; a main entry shows its keyword list instead.
                v.display = shown;
                v.txtLine = txtLine;
                side.push_back(std::move(v));
            }
        }
        Entry e;
        // The key and folded key are moved out, which leaves them empty in records; no later step
        // reads them there.
        e.key = std::move(r.key);
        e.folded = std::move(r.folded);
        e.headword = f1;
        e.keywords = f3;
        e.display = replaceDelimiter(f3, delim::kDLM2, ", ");
        if (!f4.empty()) {
            e.display.push_back(' ');
            e.display.append(f4);
        }
        e.txtLine = txtLine;
        entries.push_back(std::move(e));
        backgroundTask();
    }
    // Variant entries go after all main entries; the sort in mDDMod_MakeIndFile puts them in
    // place.
    for (auto& v : side) entries.push_back(std::move(v));
}

void DictionaryBuilder::Impl::mDDMod_MakeIndFile() {
    // Entry order: key, TAB, "__DLM1__", headword, "__DLM1__", keywords,
    // "__DLM1__", display text, "__DLM1__", "txt" line number.
    auto pieces = [](const Entry& e, Pieces& p) {
        p.add(e.key);
        p.add(kTab);
        p.add(delim::kDLM1);
        p.add(e.headword);
        p.add(delim::kDLM1);
        p.add(e.keywords);
        p.add(delim::kDLM1);
        p.add(e.display);
        p.add(delim::kDLM1);
        p.addNumber(e.txtLine);
    };
    // After this sort, an entry's position plus one is its "ind" line, kept in indLine for the
    // later orders.
    sortBySortString(entries, &Entry::folded, pieces);

    OutFile ind(folder / "ind", "ind");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        e.indLine = static_cast<uint32_t>(i + 1);
        std::string& b = ind.buffer();
        // Only a headword containing '_' goes through mDDMod_NumToSuperscript.
        if (e.headword.find('_') != std::string_view::npos) b.append(mDDMod_NumToSuperscript(e.headword));
        else b.append(e.headword);
        b.append(delim::kDLM);
        b.append(e.display);
        b.append(" (");
        b.append(name);
        b.append(")");
        b.append(delim::kDLM);
        b.append(name);
        b.append(delim::kSDLM);
        appendNumber(b, e.txtLine);
        b.push_back('\n');
        ind.maybeFlush();
        backgroundTask();
    }
    ind.close();
}

// Sorts the spellings with casefold::orderLess and writes "KWTB": first the highest index (n - 1,
// or "-1" with no keywords), then spelling, kDLM and index for each keyword. Spellings "roi",
// "dame" in first-appearance order sort as 1, 0, so the file reads 1, dame kDLM 0, roi kDLM 1, and
// keywordIndex becomes 1, 0.
void DictionaryBuilder::Impl::mDDMod_MakeKeywordTable() {
    const std::size_t n = keywordSpelling.size();
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return casefold::orderLess(keywordSpelling[a], keywordSpelling[b]);
    });
    keywordIndex.assign(n, 0);
    OutFile kwtb(folder / "KWTB", "KWTB");
    std::string first = n == 0 ? std::string("-1") : std::to_string(n - 1);
    kwtb.line(first);
    for (uint32_t i = 0; i < n; ++i) {
        keywordIndex[order[i]] = i;
        std::string& b = kwtb.buffer();
        b.append(keywordSpelling[order[i]]);
        b.append(delim::kDLM);
        appendNumber(b, i);
        b.push_back('\n');
        kwtb.maybeFlush();
        backgroundTask();
    }
    kwtb.close();
    // Empties and sizes the per-keyword lists that the "FW" and "BW" passes fill.
    keywordLinesFW.assign(n, {});
    keywordLinesBW.assign(n, {});
}

void DictionaryBuilder::Impl::mDDMod_WriteToKeywordFiles(const Entry& e, uint32_t position,
                                                  bool reversedOrder) {
    if (e.keywords.empty()) return;
    auto& lists = reversedOrder ? keywordLinesBW : keywordLinesFW;
    // position is the entry's index in the order being written; it is added to the list of each
    // keyword the entry names, and that list is picked by the keyword's "KWTB" index.
    for (std::string_view kw : splitAtDelimiter(e.keywords, delim::kDLM2)) {
        auto it = keywordSlot.find(casefold::fold(kw));
        if (it == keywordSlot.end()) continue;  // every keyword was entered with "txt"
        lists[keywordIndex[it->second]].push_back(position);
    }
}

void DictionaryBuilder::Impl::writeWordFile(const char* fileName, const std::string& header,
                                            bool reversedOrder) {
    OutFile out(folder / fileName, fileName);
    out.line(header);
    const int count = static_cast<int>(entries.size());
    // The bar runs from 0 to count - 1 and moves every ten entries.
    log.setProgressMaximum(count - 1);
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 0) log.setProgressValue(i);
        const Entry& e = entries[static_cast<std::size_t>(i)];
        appendWordLine(out.buffer(), e.key, e.indLine);
        out.maybeFlush();
        // The entry's keyword lists receive i, its position in this order.
        mDDMod_WriteToKeywordFiles(e, static_cast<uint32_t>(i), reversedOrder);
        backgroundTask();
    }
    out.close();
}

// Computes each entry's reversed key and its folded form in parallel chunks, then sorts the
// entries into reversed-key order; indLine still carries each entry's "ind" line.
void DictionaryBuilder::Impl::mDDMod_SortByReverseWord() {
    parallelChunks(entries.size(), 4096, [&](std::size_t begin, std::size_t end, bool mainThread) {
        for (std::size_t i = begin; i < end; ++i) {
            Entry& e = entries[i];
            e.reversed = mStrMod_ReverseString(e.key);
            e.reversedFolded = foldedWithTab(e.reversed);
            if (mainThread) backgroundTask();
        }
    });
    // Reversed-key order: reversed key, TAB, "___DLM___", key, "__DLM1__",
    // keywords, "__DLM1__", "ind" line number.
    auto pieces = [](const Entry& e, Pieces& p) {
        p.add(e.reversed);
        p.add(kTab);
        p.add(kRevDelimiter);
        p.add(e.key);
        p.add(delim::kDLM1);
        p.add(e.keywords);
        p.add(delim::kDLM1);
        p.addNumber(e.indLine);
    };
    sortBySortString(entries, &Entry::reversedFolded, pieces);
}

void DictionaryBuilder::Impl::mDDMod_CloseKeywordFiles() {
    const int n = static_cast<int>(keywordSpelling.size());
    log.setProgressMaximum(n - 1);
    log.setProgressValue(0);
    log.redrawProgress();
    // The keyword lists refer to positions in the two orders; the entry order
    // is kept in "ind" line numbers, the reversed-key order is the present one.
    std::vector<uint32_t> byInd(entries.size());
    for (uint32_t p = 0; p < entries.size(); ++p) byInd[entries[p].indLine - 1] = p;
    for (int i = 0; i < n; ++i) {
        log.setProgressValue(i);
        log.redrawProgress();
        const std::string nameI = std::to_string(i);
        const std::size_t index = static_cast<std::size_t>(i);
        writeKeywordFile("FW", nameI, keywordLinesFW[index], firstBlockChar,
                         [&](uint32_t pos) -> const Entry& { return entries[byInd[pos]]; });
        // The "BW" lists were filled in the present order, so their positions need no translation;
        // their blocks go by each key's last character.
        writeKeywordFile("BW", nameI, keywordLinesBW[index], lastBlockChar,
                         [&](uint32_t pos) -> const Entry& { return entries[pos]; });
        backgroundTask();
    }
}

void DictionaryBuilder::Impl::mDDMod_MakeMetaIndex() {
    // The keyword table comes first: it sets keywordIndex and empties the lists that writing "FW"
    // and "BW" fills.
    mDDMod_MakeKeywordTable();
    std::string header;
    timedStep("     Making files 'FW'.", [&] {
        // Built before the reversed sort, while the entries are still in "ind" order.
        header = letterBlockHeader(entries.size(), [&](std::size_t k) { return firstBlockChar(entries[k].key); });
        writeWordFile("FW", header, false);
    });
    log.setProgressValue(static_cast<int>(entries.size()) - 1);
    log.redrawProgress();
    timedStep("Making reverse word and sorting", [&] {
        mDDMod_SortByReverseWord();
        // The "BW" header must follow the sort so that it describes the reversed-key order.
        header = letterBlockHeader(entries.size(), [&](std::size_t k) { return lastBlockChar(entries[k].key); });
    });
    timedStep("     Making files 'BW'.", [&] { writeWordFile("BW", header, true); });
    // Last, because the keyword files need both lists filled and the entries in their final order.
    timedStep("Now closing Keywords files ", [&] { mDDMod_CloseKeywordFiles(); });
}

} // namespace tarsivel::builder
