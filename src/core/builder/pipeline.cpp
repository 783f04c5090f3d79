// The two entry points of the builder: a text file to a dictionary (import,
// vocabulary index, builder, text files moved in) and a record file to a
// dictionary; the scratch folder and the safe replacement of an old
// dictionary.
#include "core/builder/builder.h"

#include "core/builder/dicbuilder.h"
#include "core/builder/outfile.h"
#include "core/builder/parallel.h"
#include "core/builder/pipeline_internal.h"
#include "core/builder/searchkey.h"
#include "core/builder/textimport.h"
#include "core/util/casefold.h"
#include "core/util/files.h"
#include "core/util/folding.h"
#include "core/util/lines.h"
#include "core/util/nfc.h"
#include "core/util/paths.h"
#include "core/util/services.h"
#include "core/util/utf8.h"

#include <csignal>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <thread>

namespace tarsivel {

namespace fs = std::filesystem;
using builder::BuildError;
using builder::OutFile;

namespace {

const char* const kReplaceQuestion =
    "In the selected folder, there is already a dictionary which have the same name. To continue "
    "making the new dictionary, can I remove old one ?";

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

void showBuildFailure(const std::string& dicName, const BuildError& e, const std::string& step) {
    std::string text = "The dictionary " + inQuotes(dicName) + " was not made: the " +
                       (e.isFolder() ? "folder " : "file ") + inQuotes(e.file()) + " " + e.what() +
                       ".";
    if (!step.empty()) text += " Step: " + step + (step.back() == '.' ? "" : ".");
    text += " An existing dictionary of that name is unchanged.";
    showMessage(text);
}

void showUnexpectedFailure(const std::string& dicName, const std::string& what,
                           const std::string& step) {
    std::string text = "The dictionary " + inQuotes(dicName) + " was not made: " + what + ".";
    if (!step.empty()) text += " Step: " + step + (step.back() == '.' ? "" : ".");
    text += " An existing dictionary of that name is unchanged.";
    showMessage(text);
}

// What lies at dictionaryFolder/name: nothing, a real folder, or something
// that must not be replaced.
enum class Existing { None, Folder, Other };

Existing existingItem(const fs::path& item) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(item, ec);
    if (ec || st.type() == fs::file_type::not_found) return Existing::None;
    if (st.type() == fs::file_type::directory) return Existing::Folder;
    return Existing::Other;
}

// Refusals before anything is read, written, asked or deleted. existing is
// the item an existing dictionary of this name lives in: the item of exactly
// this name, else the one whose name differs from it only in letter case or
// composition (that is the same dictionary to the user, and one folder on a
// file system that ignores case); dictionaryFolder / dicName when there is
// none.
bool checkTarget(const fs::path& dictionaryFolder, const std::string& dicName, fs::path& existing) {
    std::string refusal = dictionaryNameRefusal(dicName);
    if (!refusal.empty()) {
        showMessage(refusal);
        return false;
    }
    std::error_code ec;
    if (!fs::is_directory(dictionaryFolder, ec)) {
        showMessage("The dictionary " + inQuotes(dicName) + " was not made: the dictionary folder " +
                    inQuotes(dictionaryFolder.string()) + " does not exist.");
        return false;
    }
    paths::NamedChild named = paths::findNamedChild(dictionaryFolder, dicName);
    if (!named.clashing.empty()) {
        std::vector<std::string> names = named.clashing;
        names.push_back(dicName);
        showMessage("The dictionary " + inQuotes(dicName) + " was not made: the dictionary folder holds " +
                    paths::quotedNames(named.clashing) + ", whose names differ from it only " +
                    std::string(paths::howNamesDiffer(names)) +
                    ", so it is not clear which one it would replace. Rename or remove all but one of them first.");
        return false;
    }
    existing = named.path.empty() ? dictionaryFolder / dicName : named.path;
    if (existingItem(existing) == Existing::Other) {
        const std::string found = existing.filename().string();
        showMessage("The dictionary " + inQuotes(dicName) + " was not made: " + inQuotes(found) +
                    " in the dictionary folder is not a dictionary folder, so it cannot be "
                    "replaced.");
        return false;
    }
    return true;
}

const char* const kScratchPrefix = ".tarsivel-build-";

// Scratch folders left behind by a build whose process is gone (killed or
// crashed) are removed; those of a running process are left alone.
void removeStaleScratchFolders(const fs::path& dictionaryFolder) {
    std::error_code ec;
    for (fs::directory_iterator it(dictionaryFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind(kScratchPrefix, 0) != 0) continue;
        std::string rest = name.substr(std::strlen(kScratchPrefix));
        long pid = 0;
        auto r = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        if (r.ec != std::errc() || pid <= 0 || pid == static_cast<long>(::getpid())) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH) {
            std::error_code rm;
            fs::remove_all(it->path(), rm);
        }
    }
}

// A hidden folder inside the dictionary folder for the scratch work of one
// build; removed with everything in it when the build ends.
class ScratchFolder {
public:
    explicit ScratchFolder(const fs::path& dictionaryFolder) {
        removeStaleScratchFolders(dictionaryFolder);
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 1000; ++attempt) {
            fs::path p = dictionaryFolder / (kScratchPrefix + std::to_string(::getpid()) + "-" +
                                             std::to_string(counter++));
            std::error_code ec;
            if (fs::create_directory(p, ec)) {
                path_ = p;
                return;
            }
            if (ec && ec != std::errc::file_exists)
                throw BuildError(dictionaryFolder.string(),
                                 "could not be written (" + ec.message() + ")", true);
        }
        throw BuildError(dictionaryFolder.string(), "could not be written (no scratch folder)", true);
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void moveFile(const fs::path& from, const fs::path& to, const std::string& shownName) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) throw BuildError(shownName, "could not be moved (" + ec.message() + ")");
}

void moveFolder(const fs::path& from, const fs::path& to, const std::string& shownName) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) throw BuildError(shownName, "could not be moved (" + ec.message() + ")", true);
}

// Puts the finished dictionary in place at target: the old one at existing
// (a real folder; target itself, or a folder whose name differs from it only
// in letter case) is moved aside into the scratch folder, the new one renamed
// into place, the old one deleted. When the new one cannot be put in place
// the old one goes back.
void putInPlace(const fs::path& newFolder, const fs::path& existing, const fs::path& target,
                const fs::path& scratch, const std::string& dicName) {
    Existing ex = existingItem(existing);
    if (ex == Existing::Other)
        throw BuildError(dicName, "is not a dictionary folder and could not be replaced", true);
    if (ex == Existing::None) {
        moveFolder(newFolder, target, dicName);
        return;
    }
    fs::path aside = scratch / "old";
    moveFolder(existing, aside, dicName);
    std::error_code ec;
    fs::rename(newFolder, target, ec);
    if (ec) {
        std::error_code back;
        fs::rename(aside, existing, back);
        throw BuildError(dicName, "could not be replaced (" + ec.message() + ")", true);
    }
    // The new dictionary is in place; what cannot be deleted of the old one
    // goes with the scratch folder.
    mFiMod_DeleteFileOrFolder(aside);
}

// Asks before an existing dictionary is replaced; false keeps it.
bool askReplace(const fs::path& target) {
    if (existingItem(target) == Existing::None) return true;
    return services().askOkCancel(kReplaceQuestion);
}

void appendNumber(std::string& out, uint64_t n) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

void appendZeroPadded(std::string& out, uint64_t n, std::size_t width) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    std::size_t len = static_cast<std::size_t>(r.ptr - buf);
    if (len < width) out.append(width - len, '0');
    out.append(buf, len);
}

std::size_t decimalWidth(uint64_t n) {
    std::size_t w = 1;
    while (n >= 10) {
        n /= 10;
        ++w;
    }
    return w;
}

// Brings a source text to composed form (core/util/nfc.h). Nothing composes
// across a line end, so the text is checked in stretches of about 1 MiB that
// end after an LF, on a few threads; only a text that needs it is rewritten.
void composeSourceText(std::string& text) {
    constexpr std::size_t kStretch = std::size_t(1) << 20;
    std::vector<std::size_t> cuts{0};
    for (std::size_t p = kStretch; p < text.size();) {
        const std::size_t lf = text.find('\n', p);
        if (lf == std::string::npos || lf + 1 == text.size()) break;
        cuts.push_back(lf + 1);
        p = lf + 1 + kStretch;
    }
    cuts.push_back(text.size());
    std::atomic<bool> needed{false};
    builder::parallelChunks(cuts.size() - 1, 1, [&](std::size_t b, std::size_t e, bool) {
        for (std::size_t k = b; k < e && !needed.load(std::memory_order_relaxed); ++k)
            if (!utf8::isComposed(std::string_view(text).substr(cuts[k], cuts[k + 1] - cuts[k])))
                needed = true;
    });
    if (needed) utf8::compose(text);
}

} // namespace

namespace builder {

bool readSourceText(const fs::path& file, std::string& text, std::string& what) {
    std::error_code ec;
    fs::file_status st = fs::status(file, ec);
    if (ec || st.type() == fs::file_type::not_found) {
        what = "does not exist";
        return false;
    }
    if (st.type() == fs::file_type::directory) {
        what = "is a folder, not a text file";
        return false;
    }
    std::FILE* fp = std::fopen(file.c_str(), "rb");
    if (!fp) {
        what = std::string("cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    text.clear();
    std::uintmax_t size = fs::file_size(file, ec);
    if (!ec && size > 0) text.reserve(static_cast<std::size_t>(size));
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
    bool bad = std::ferror(fp) != 0;
    int err = errno;
    std::fclose(fp);
    if (bad) {
        what = std::string("cannot be read (") + std::strerror(err) + ")";
        return false;
    }
    std::string_view body = utf8::stripBom(text);
    if (body.size() != text.size()) text.erase(0, text.size() - body.size());
    std::size_t bad8 = utf8::firstInvalid(text);
    if (bad8 != std::string::npos) {
        std::size_t line = 1;
        for (std::size_t i = 0; i < bad8; ++i) {
            if (text[i] == '\n') ++line;
            else if (text[i] == '\r' && !(i + 1 < bad8 && text[i + 1] == '\n')) ++line;
        }
        what = "is not UTF-8 text (the first bad line is line " + std::to_string(line) + ")";
        return false;
    }
    // Canonically equal texts are one text: "qtx", "qtxS", the keys and
    // every file after them hold the composed form.
    composeSourceText(text);
    return true;
}

// --- the vocabulary index -------------------------------------------------

uint64_t hashBytes(const char* p, std::size_t n) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * 0xff51afd7ed558ccdull);
    while (n >= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        h = (h ^ v) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
        p += 8;
        n -= 8;
    }
    uint64_t v = 0;
    std::memcpy(&v, p, n);
    h = (h ^ v) * 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 29;
    h *= 0x9E3779B97F4A7C15ull;
    h ^= h >> 32;
    return h;
}

uint32_t WordTable::intern(std::string_view w) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const uint64_t h = hashBytes(w.data(), w.size());
    const uint32_t h32 = static_cast<uint32_t>(h);
    std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(h >> 32) & mask;
    while (true) {
        uint32_t s = slots_[i];
        if (s == 0) break;
        const Word& e = words_[s - 1];
        if (e.hash == h32 && e.length == w.size() &&
            std::memcmp(arena_.data() + e.offset, w.data(), w.size()) == 0)
            return s - 1;
        i = (i + 1) & mask;
    }
    Word e{arena_.size(), static_cast<uint32_t>(w.size()), h32, static_cast<uint32_t>(h >> 32)};
    arena_.append(w);
    words_.push_back(e);
    slots_[i] = static_cast<uint32_t>(words_.size());
    ++count_;
    return static_cast<uint32_t>(words_.size() - 1);
}

void WordTable::grow() {
    std::size_t n = slots_.empty() ? 1024 : slots_.size() * 2;
    std::vector<uint32_t> s(n, 0);
    std::size_t mask = n - 1;
    for (uint32_t id = 0; id < words_.size(); ++id) {
        std::size_t i = words_[id].high & mask;
        while (s[i] != 0) i = (i + 1) & mask;
        s[i] = id + 1;
    }
    slots_.swap(s);
}

void Vocabulary::addWord(std::string_view word) {
    // The word table's key is the word with its ASCII letters made full-width;
    // the word written back is that key with them made ASCII again. Both
    // amount to the word with its full-width letters made ASCII, so that is
    // the form kept here. Full-width letters begin with the byte EF.
    if (std::memchr(word.data(), '\xEF', word.size()) != nullptr) {
        std::string half = mStrMod_ToHalfWidthLetters(word);
        occurrences.push_back(words.intern(half));
        return;
    }
    occurrences.push_back(words.intern(word));
}

void Vocabulary::endLine() { lineEnds.push_back(static_cast<uint32_t>(occurrences.size())); }

void Vocabulary::mDDMod_MakeVocabularyIndex(const std::string& dicName, const ReplacementTable& table,
                             int editionMode) {
    const std::size_t wordCount = words.size();
    // Line lists: the occurrences grouped by word, lines ascending.
    std::vector<uint32_t> start(wordCount + 1, 0);
    for (uint32_t w : occurrences) ++start[w + 1];
    for (std::size_t w = 0; w < wordCount; ++w) start[w + 1] += start[w];
    std::vector<uint32_t> lineOf(occurrences.size());
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        std::size_t k = 0;
        for (std::size_t line = 0; line < lineEnds.size(); ++line) {
            for (; k < lineEnds[line]; ++k) lineOf[fill[occurrences[k]]++] = static_cast<uint32_t>(line + 1);
        }
    }
    occurrences.clear();
    occurrences.shrink_to_fit();
    lineEnds.clear();
    lineEnds.shrink_to_fit();

    headwords.resize(wordCount);
    blocks.resize(wordCount);
    records.resize(wordCount);
    parallelChunks(wordCount, 2048, [&](std::size_t begin, std::size_t end, bool mainThread) {
        for (std::size_t w = begin; w < end; ++w) {
            std::string_view word = words.word(static_cast<uint32_t>(w));
            const uint32_t* first = lineOf.data() + start[w];
            const uint32_t count = start[w + 1] - start[w];
            std::string& b = blocks[w];
            b.reserve(word.size() + dicName.size() + 16 + static_cast<std::size_t>(count) * 8);
            b.append(word);
            b.append("\t(");
            b.append(dicName);
            b.append(")\t[");
            appendNumber(b, count);
            b.append("]\t\t");
            for (uint32_t k = 0; k < count; ++k) {
                if (k) b.append(", ");
                appendNumber(b, first[k]);
            }
            headwords[w] = mDDMod_NormalizeHeadword(word, table, editionMode);
            builder::SourceRecord& r = records[w];
            r.joined = true;
            r.field[0] = headwords[w];
            r.field[3] = word;
            r.field[4] = b;
            if (mainThread) backgroundTask();
        }
    });
}

void Vocabulary::mDDMod_MakeTemporaryFile(const fs::path& file) {
    OutFile org(file, "Org");
    for (const builder::SourceRecord& r : records) {
        std::string& b = org.buffer();
        for (int f = 0; f < 6; ++f) {
            if (f) b.append(delim::kDLM1);
            b.append(r.field[f]);
        }
        b.push_back('\n');
        org.maybeFlush();
        backgroundTask();
    }
    org.close();
}

namespace {

// The import of a run of lines: its "qtx" and "qtxS" text and its words,
// with ids local to the run. Runs are independent of one another, so they
// may be worked on side by side.
struct ImportRun {
    std::string qtx, qtxS;
    Vocabulary words;
    std::exception_ptr error;
};

void importLines(const std::vector<std::string_view>& lines, std::size_t begin, std::size_t end,
                 int editionMode, bool addLineNumbers, std::size_t width, ImportRun& out,
                 bool yield) {
    std::string element, line, scratch, reordered;
    for (std::size_t i = begin; i < end; ++i) {
        element.clear();
        if (editionMode == 1) {
            reordered = mDDMod_ReorderEditionColumns(lines[i]);
            appendLineElement(element, reordered);
        } else {
            appendLineElement(element, lines[i]);
        }
        line.clear();
        if (addLineNumbers) {
            appendZeroPadded(line, i + 1, width);
            line.push_back('\t');
        }
        if (editionMode == 1) line.append(mDDMod_SpaceEditionPunctuation(element));
        else line.append(element);
        out.qtx.append(line);
        out.qtx.push_back('\n');
        appendQtxSLine(out.qtxS, line, editionMode);
        out.qtxS.push_back('\n');
        forEachWord(element, editionMode, scratch,
                    [&](std::string_view word) { out.words.addWord(word); });
        out.words.endLine();
        if (yield) backgroundTask();
    }
}

} // namespace

namespace {
std::atomic<std::size_t> importThreads{0};
} // namespace

void setImportThreads(std::size_t n) { importThreads = n; }

void Vocabulary::append(const Vocabulary& run) {
    std::vector<uint32_t> ids(run.words.size());
    for (uint32_t id = 0; id < ids.size(); ++id) ids[id] = words.intern(run.words.word(id));
    const uint32_t base = static_cast<uint32_t>(occurrences.size());
    for (uint32_t w : run.occurrences) occurrences.push_back(ids[w]);
    for (uint32_t e : run.lineEnds) lineEnds.push_back(base + e);
}

void mDDMod_MakeQtxFile(std::string_view text, const fs::path& folder, int editionMode,
                        bool addLineNumbers, Vocabulary& vocabulary) {
    std::vector<std::string_view> lines = splitLines(text);
    const std::size_t total = lines.size();
    const std::size_t width = decimalWidth(total);
    OutFile qtx(folder / "qtx", "qtx");
    OutFile qtxS(folder / "qtxS", "qtxS");
    vocabulary.lineEnds.reserve(total);
    vocabulary.occurrences.reserve(text.size() / 6);

    // Batches of lines, each cut into runs that worker threads import side by
    // side; this thread imports the first run of each batch (yielding after
    // every line), then writes the runs in order and merges their words.
    constexpr std::size_t kLinesPerRun = 8192;
    std::size_t threads = importThreads.load();
    if (threads == 0) threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    threads = std::min(threads, std::max<std::size_t>(1, (total + kLinesPerRun - 1) / kLinesPerRun));
    std::vector<ImportRun> runs(threads);
    for (std::size_t batch = 0; batch < total;) {
        const std::size_t count = std::min(total - batch, kLinesPerRun * threads);
        const std::size_t per = (count + threads - 1) / threads;
        for (auto& r : runs) {
            r.qtx.clear();
            r.qtxS.clear();
            r.words = Vocabulary();
            r.error = nullptr;
        }
        std::vector<std::thread> workers;
        std::vector<std::size_t> inline_;
        for (std::size_t k = 1; k < threads; ++k) {
            std::size_t b = std::min(batch + k * per, batch + count);
            std::size_t e = std::min(b + per, batch + count);
            if (b >= e) continue;
            try {
                workers.emplace_back([&, k, b, e] {
                    try {
                        importLines(lines, b, e, editionMode, addLineNumbers, width, runs[k], false);
                    } catch (...) {
                        runs[k].error = std::current_exception();
                    }
                });
            } catch (const std::system_error&) {
                inline_.push_back(k);  // no thread to be had: do it here
            }
        }
        importLines(lines, batch, std::min(batch + per, batch + count), editionMode, addLineNumbers,
                    width, runs[0], true);
        for (std::size_t k : inline_) {
            std::size_t b = std::min(batch + k * per, batch + count);
            importLines(lines, b, std::min(b + per, batch + count), editionMode, addLineNumbers,
                        width, runs[k], true);
        }
        for (auto& w : workers) w.join();
        for (auto& r : runs)
            if (r.error) std::rethrow_exception(r.error);
        for (auto& r : runs) {
            qtx.write(r.qtx);
            qtxS.write(r.qtxS);
            vocabulary.append(r.words);
            backgroundTask();
        }
        batch += count;
    }
    qtx.close();
    qtxS.close();
}

void mDDMod_MakeFindQtxFiles(const fs::path& qtxFile, const fs::path& dicFolder) {
    LineReader in(qtxFile);
    if (!in.isOpen()) throw BuildError("qtx", "could not be read");
    OutFile find(dicFolder / "Findqtx", "Findqtx");
    OutFile findS(dicFolder / "FindqtxS", "FindqtxS");
    std::string line;
    std::vector<std::string_view> fields;
    while (in.next(line)) {
        fields.clear();
        std::size_t pos = 0;
        while (true) {
            std::size_t tab = line.find('\t', pos);
            if (tab == std::string::npos) {
                fields.emplace_back(std::string_view(line).substr(pos));
                break;
            }
            fields.emplace_back(std::string_view(line).substr(pos, tab - pos));
            pos = tab + 1;
        }
        if (fields.size() < 3) {
            // Only a plain text with the edition files asked for gets here:
            // the line has no third field to clean, so it is written as it is.
            find.line(line);
            findS.line(line);
            backgroundTask();
            continue;
        }
        std::string third(fields[2]);
        third = removeAll(third, "[(");
        third = removeAll(third, ")]");
        third = removeAll(third, "[");
        third = removeAll(third, "]");
        third = removeParenthesisedGroups(third);
        third = removeDigitBars(third);
        third = removeAll(third, "\\");
        third = removeAll(third, "|");
        third = removeAll(third, "==");
        std::string thirdS = casefold::upper(mStrMod_RemoveAccents(third));
        auto writeWith = [&](OutFile& out, const std::string& f3) {
            std::string& b = out.buffer();
            for (std::size_t k = 0; k < fields.size(); ++k) {
                if (k) b.push_back('\t');
                if (k == 2) b.append(f3);
                else b.append(fields[k]);
            }
            b.push_back('\n');
            out.maybeFlush();
        };
        writeWith(find, third);
        writeWith(findS, thirdS);
        backgroundTask();
    }
    if (in.failed()) throw BuildError("qtx", "could not be read");
    find.close();
    findS.close();
}

} // namespace builder

namespace {

// "Note the time; log the step; run it; time the row, right-aligned."
template <typename F>
void pipelineStep(BuildObserver& log, std::string& step, const char* text, F&& body) {
    int64_t t0 = microsecondClock();
    step = text;
    int row = log.logRow(text);
    body();
    log.setRowTime(row, formatElapsedSeconds(microsecondClock() - t0), Alignment::Right);
}

// Runs the dictionary builder in the scratch folder once the user agrees to
// replace an existing dictionary at existing; the new one is put at target.
// readRecords(b) hands the builder
// its records, addFiles(newFolder) adds what else belongs in the new
// dictionary before it is put in place. A failure inside the builder leaves
// the builder's step in step.
template <typename ReadRecords, typename AddFiles>
BuildOutcome buildDictionary(BuildObserver& log, const std::string& dicName,
                             const fs::path& scratch, const fs::path& existing, const fs::path& target,
                             std::string& step, ReadRecords&& readRecords, AddFiles&& addFiles) {
    builder::DictionaryBuilder b(log, dicName, scratch / "dic");
    b.start();
    step = "asking whether to replace the existing dictionary";
    if (!askReplace(existing)) return BuildOutcome::KeptExisting;
    try {
        b.makeFolders();
        readRecords(b);
        b.buildFiles([&] {
            const fs::path dic = b.newFolder();
            addFiles(dic);
            putInPlace(dic, existing, target, scratch, dicName);
        });
    } catch (...) {
        step = b.currentStep();
        throw;
    }
    return BuildOutcome::Built;
}

// Runs build() and turns its failure into the message that names the
// dictionary and the step it stopped at.
template <typename F>
BuildOutcome reportingFailure(const std::string& dicName, const std::string& step, F&& build) {
    try {
        return build();
    } catch (const BuildError& e) {
        showBuildFailure(dicName, e, step);
    } catch (const std::bad_alloc&) {
        showUnexpectedFailure(dicName, "there is not enough memory", step);
    } catch (const std::exception& e) {
        showUnexpectedFailure(dicName, e.what(), step);
    }
    return BuildOutcome::Failed;
}

} // namespace

BuildOutcome mDDMod_MakeDicFromText(const fs::path& sourceFile, const fs::path& dictionaryFolder,
                                    const std::string& dicName, BuildObserver& log,
                                    const ReplacementTable& replacementTable, int editionMode,
                                    bool addLineNumbers, bool makeEdEl) {
    mDDMod_OpenThisModule();
    fs::path existing;
    if (!checkTarget(dictionaryFolder, dicName, existing)) return BuildOutcome::Failed;
    editionMode = editionMode == 1 ? 1 : 0;
    std::string step;
    return reportingFailure(dicName, step, [&] {
        ScratchFolder scratch(dictionaryFolder);
        const fs::path target = dictionaryFolder / dicName;
        builder::Vocabulary vocabulary;
        std::string text;

        pipelineStep(log, step, "Now reading original file and making \"qtx\" file.", [&] {
            std::string what;
            if (!builder::readSourceText(sourceFile, text, what))
                throw BuildError(sourceFile.string(), what);
            builder::mDDMod_MakeQtxFile(text, scratch.path(), editionMode, addLineNumbers, vocabulary);
            std::string().swap(text);
        });
        pipelineStep(log, step, "Now making the index of vocabulary of the text.", [&] {
            vocabulary.mDDMod_MakeVocabularyIndex(dicName, replacementTable, editionMode);
        });
        pipelineStep(log, step, "Now Making a temporary file.",
                     [&] { vocabulary.mDDMod_MakeTemporaryFile(scratch.path() / "Org"); });
        log.redrawLog();

        return buildDictionary(
            log, dicName, scratch.path(), existing, target, step,
            [&](builder::DictionaryBuilder& b) { b.readRecords(std::move(vocabulary.records)); },
            [&](const fs::path& dic) {
                moveFile(scratch.path() / "qtx", dic / "qtx", "qtx");
                moveFile(scratch.path() / "qtxS", dic / "qtxS", "qtxS");
                if (makeEdEl) {
                    builder::writeWholeFile(dic / "EdEl", "EdEl", "");
                    builder::mDDMod_MakeFindQtxFiles(dic / "qtx", dic);
                }
            });
    });
}

BuildOutcome mDDMod_MakeDictionary(const fs::path& recordFile, const fs::path& destFolder,
                                   const std::string& dicName, BuildObserver& log) {
    mDDMod_OpenThisModule();
    fs::path existing;
    if (!checkTarget(destFolder, dicName, existing)) return BuildOutcome::Failed;
    std::string step;
    return reportingFailure(dicName, step, [&] {
        const fs::path target = destFolder / dicName;
        std::string text;
        {
            std::string what;
            if (!builder::readSourceText(recordFile, text, what))
                throw BuildError(recordFile.string(), what);
        }
        ScratchFolder scratch(destFolder);
        return buildDictionary(
            log, dicName, scratch.path(), existing, target, step,
            [&](builder::DictionaryBuilder& b) { b.readRecords(std::string_view(text)); },
            [](const fs::path&) {});
    });
}

} // namespace tarsivel
