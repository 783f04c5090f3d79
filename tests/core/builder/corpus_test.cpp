// End to end on real texts: the invariants that tie a dictionary's files
// together.
#include "builder_test_util.h"
#include "support/corpora.h"
#include "support/decomposed.h"

#include "core/builder/pipeline_internal.h"
#include "core/builder/searchkey.h"
#include "core/util/casefold.h"
#include "core/util/folding.h"
#include "core/util/lines.h"
#include "core/util/nfc.h"
#include "core/util/numbers.h"
#include "core/util/utf8.h"

using namespace tarsivel;
using namespace tarsivel::test;

namespace {

// A failed read is recorded as a test failure naming the path, but whatever lines were read are
// still returned, so callers go on with a possibly empty vector.
std::vector<std::string> fileLines(const fs::path& p) {
    std::vector<std::string> v;
    EXPECT_TRUE(readAllLines(p, v)) << p;
    return v;
}

// Splits at the last "__DLM__" (seven characters) into key and trailing number, so a key holding
// the delimiter stays whole: "ab__DLM__12" gives "ab" and "12".
std::pair<std::string, std::string> splitDlm(const std::string& line) {
    std::size_t d = line.rfind("__DLM__");
    return {line.substr(0, d), line.substr(d + 7)};
}

// Checks a letter-block header against the data lines' block characters.
void checkHeader(const std::vector<std::string>& file, bool lastChar, const std::string& what) {
    ASSERT_FALSE(file.empty()) << what;
    // The first line is the header, so n counts only the data lines.
    const std::size_t n = file.size() - 1;
    std::vector<std::string> items;
    std::string header = file[0];
    // Cuts the header at every "__DLM__" into items such as "1/a", "3/b", "5". Each item but the
    // last gives a block's first data line and its character. The last item is one past the final
    // data line, so with four data lines it reads "5".
    std::size_t pos = 0;
    while (true) {
        std::size_t d = header.find("__DLM__", pos);
        items.push_back(header.substr(pos, d == std::string::npos ? std::string::npos : d - pos));
        if (d == std::string::npos) break;
        pos = d + 7;
    }
    ASSERT_EQ(items.back(), std::to_string(n + 1)) << what;
    // For FW the block character is the first character of the whole line. For BW it is the last
    // character of the key, with a tab standing for an empty key.
    auto blockChar = [&](std::size_t k) {  // data line k, from 1
        std::string key = splitDlm(file[k]).first;
        if (lastChar) return key.empty() ? std::string("\t") : std::string(utf8::lastChar(key));
        return std::string(utf8::firstChar(file[k]));
    };
    std::size_t line = 1;
    // Walks the items in pairs. Each start must equal the line where the previous block stopped,
    // and the next number must be larger, so blocks are contiguous, nonempty and in order.
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        std::size_t slash = items[i].find('/');
        ASSERT_NE(slash, std::string::npos) << what << " " << items[i];
        std::size_t start = static_cast<std::size_t>(numbers::leadingInt(items[i]));
        std::string c = items[i].substr(slash + 1);
        ASSERT_EQ(start, line) << what << " " << items[i];
        std::size_t next = static_cast<std::size_t>(numbers::leadingInt(items[i + 1]));
        ASSERT_LT(start, next) << what;
        for (; line < next; ++line) ASSERT_TRUE(casefold::ciEquals(blockChar(line), c)) << what << " line " << line;
        // The line just before a later block must not match that block's character, so
        // neighbouring blocks never share one.
        if (i > 0) {
            ASSERT_FALSE(casefold::ciEquals(blockChar(start - 1), c)) << what << " " << items[i];
        }
    }
    // The blocks together must reach the last data line, leaving none uncovered.
    ASSERT_EQ(line, n + 1) << what;
}

void checkDictionary(const fs::path& source, const std::string& name) {
    TempDir dir;
    RecordingServices services;
    RecordingBuildObserver log;
    ScopedServices scope(services);
    // The build must report Built before any of its files is read; the recording services stay
    // installed for the whole function.
    ASSERT_EQ(mDDMod_MakeDicFromText(source, dir.path(), name, log, {}, 0, true, false),
              BuildOutcome::Built);
    const fs::path dic = dir / name;
    const auto ind = fileLines(dic / "ind");
    const auto txt = fileLines(dic / "txt");
    const auto fw = fileLines(dic / "FW");
    const auto bw = fileLines(dic / "BW");
    std::vector<std::string> src;
    ASSERT_TRUE(readAllLines(source, src));
    // qtx and qtxS each keep one line per source line.
    EXPECT_EQ(fileLines(dic / "qtx").size(), src.size());
    EXPECT_EQ(fileLines(dic / "qtxS").size(), src.size());
    // FW and BW each hold a header plus one line per index entry.
    ASSERT_EQ(fw.size(), ind.size() + 1);
    ASSERT_EQ(bw.size(), ind.size() + 1);
    EXPECT_EQ(txt.size(), ind.size());  // imported texts: one entry per word
    checkHeader(fw, false, name + " FW");
    checkHeader(bw, true, name + " BW");

    // Dropping the header pairs FW and BW data line k (from 0) with index line k.
    std::vector<std::string> fwData(fw.begin() + 1, fw.end()), bwData(bw.begin() + 1, bw.end());
    for (std::size_t k = 0; k < fwData.size(); ++k) {
        auto [key, num] = splitDlm(fwData[k]);
        ASSERT_EQ(num, std::to_string(k + 1));
        const std::string& line = ind[k];
        std::string headword = line.substr(0, line.find("__DLM__"));
        // The FW key must be the search key made from the headword, which is the index line's text
        // before its first delimiter.
        ASSERT_EQ(mDDMod_MakeSearchKey(headword), key) << line;
        // Keys never decrease, ignoring case, with a tab appended to each side before comparing.
        if (k > 0) {
            ASSERT_LE(casefold::ciCompare(splitDlm(fwData[k - 1]).first + "\t", key + "\t"), 0);
        }
        // The text reference: the dictionary's name and the "txt" line of the word.
        std::string ref = line.substr(line.rfind("__DLM__") + 7);
        // The reference after the index line's last delimiter starts with the name and "__SDLM__"
        // (eight characters). Then comes the 1-based number of a "txt" line.
        ASSERT_EQ(ref.substr(0, name.size() + 8), name + "__SDLM__");
        int t = numbers::leadingInt(ref.substr(name.size() + 8));
        ASSERT_GE(t, 1);
        ASSERT_LE(static_cast<std::size_t>(t), txt.size());
        std::string word = txt[static_cast<std::size_t>(t) - 1];
        word = word.substr(0, word.find('\t'));
        // The word is that txt line up to its first tab. The index line must show it, after a
        // space, right behind its first delimiter.
        ASSERT_EQ(line.substr(line.find("__DLM__") + 7, word.size() + 1), " " + word) << line;
    }
    for (std::size_t k = 0; k < bwData.size(); ++k) {
        auto [key, num] = splitDlm(bwData[k]);
        int n = numbers::leadingInt(num);
        ASSERT_GE(n, 1);
        // Each BW line's number points back to the FW line with the same key.
        ASSERT_EQ(splitDlm(fwData[static_cast<std::size_t>(n) - 1]).first, key);
        // BW is ordered by the reversed keys, so words sharing an ending sit together.
        if (k > 0) {
            std::string prev = mStrMod_ReverseString(splitDlm(bwData[k - 1]).first) + "\t";
            ASSERT_LE(casefold::ciCompare(prev, mStrMod_ReverseString(key) + "\t"), 0);
        }
    }
    // Once sorted, both files' data lines are identical, so BW reorders FW without losing or
    // adding a line.
    std::sort(fwData.begin(), fwData.end());
    std::sort(bwData.begin(), bwData.end());
    EXPECT_EQ(fwData, bwData);

    // Counts equal the number of line numbers, which point into "qtx".
    for (const auto& line : txt) {
        std::vector<std::string> f;
        std::size_t pos = 0;
        while (true) {
            std::size_t tab = line.find('\t', pos);
            f.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
            if (tab == std::string::npos) break;
            pos = tab + 1;
        }
        ASSERT_EQ(f.size(), 5u) << line;
        ASSERT_EQ(f[1], "(" + name + ")");
        // The count is one more than the ", " separators in the last field. "3, 17, 40" must give
        // "[3]", and its last number, 40, must not exceed the source's line count.
        std::size_t count = 1;
        for (std::size_t i = 0; i + 1 < f[4].size(); ++i)
            if (f[4][i] == ',' && f[4][i + 1] == ' ') ++count;
        ASSERT_EQ(f[2], "[" + std::to_string(count) + "]") << line;
        int last = numbers::leadingInt(f[4].substr(f[4].rfind(' ') + 1));
        ASSERT_LE(static_cast<std::size_t>(last), src.size());
    }
}

// Builds source (line numbers on) as the dictionary name into the new folder
// dics and returns the folder's tree.
std::map<std::string, std::string> buildSnapshot(const fs::path& source, const fs::path& dics,
                                                 const std::string& name) {
    // The build's rows are discarded, and services come from the caller's scope.
    RecordingBuildObserver log;
    fs::create_directories(dics);
    EXPECT_EQ(mDDMod_MakeDicFromText(source, dics, name, log, {}, 0, true, false), BuildOutcome::Built);
    return snapshot(dics);
}

} // namespace

TEST(Corpus, RealTextsKeepTheirInvariants) {
    TARSIVEL_SKIP_WITHOUT_CORPORA();
    const fs::path corpora = corporaDir();
    checkDictionary(corpora / "old-french" / "ed_AimeriD.txt", "Aimeri");
    checkDictionary(corpora / "greek" / "hesiod-theogony.txt", "Theogonia");
    checkDictionary(corpora / "japanese" / "soseki-botchan.txt", "坊っちゃん");
}

TEST(Corpus, ImportThreadsDoNotChangeTheResult) {
    // More lines than one import run holds, from all three scripts.
    TARSIVEL_SKIP_WITHOUT_CORPORA();
    const fs::path corpora = corporaDir();
    std::string text = readFile(corpora / "greek" / "homer-iliad.txt") +
                       readFile(corpora / "old-french" / "ed_HuonG.txt") +
                       readFile(corpora / "japanese" / "soseki-botchan.txt");
    TempDir dir;
    writeFile(dir / "t.txt", text);
    RecordingServices services;
    ScopedServices scope(services);
    // Each thread count builds into its own folder, d0, d1 or d2, under one dictionary name, so
    // the snapshots compare by relative path.
    std::map<std::string, std::string> results[3];
    const std::size_t threads[3] = {1, 2, 3};  // one batch of one run; two batches of runs
    for (int i = 0; i < 3; ++i) {
        builder::setImportThreads(threads[i]);
        results[i] = buildSnapshot(dir / "t.txt", dir / ("d" + std::to_string(i)), "T");
    }
    // Puts the setting back to 0 so later tests don't run with the last count.
    builder::setImportThreads(0);
    // The joined text must hold more than 24576 newlines.
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 8192 * 3);
    EXPECT_TRUE(results[0] == results[1]);
    EXPECT_TRUE(results[0] == results[2]);
}

// Every shared text is composed already (by ICU's own check too), so the
// builder reads it as it stands and its dictionaries stay byte for byte.
TEST(Corpus, EveryTextIsComposed) {
    TARSIVEL_SKIP_WITHOUT_CORPORA();
    UErrorCode error = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(error);
    ASSERT_TRUE(U_SUCCESS(error));
    std::size_t texts = 0;
    for (const auto& e : fs::recursive_directory_iterator(corporaDir())) {
        const std::string name = e.path().filename().string();
        // Only ".txt" files are checked, and those whose names hold "shift_jis" are skipped.
        if (e.path().extension() != ".txt" || name.find("shift_jis") != std::string::npos) continue;
        const std::string text = readFile(e.path());
        ASSERT_TRUE(utf8::isValid(text)) << e.path();
        EXPECT_TRUE(utf8::isComposed(text)) << e.path();
        EXPECT_EQ(utf8::composed(text), text) << e.path();
        EXPECT_TRUE(nfc->isNormalized(icu::UnicodeString::fromUTF8(text), error)) << e.path();
        ++texts;
    }
    // Requiring at least 38 texts makes an empty or misplaced corpus folder fail instead of
    // passing without checks.
    EXPECT_GE(texts, 38u);
}

// A Greek text stored decomposed gives the dictionary of the composed text,
// file by file: the whole text decomposed, and only its end (in a later
// stretch of the composition check) after a longer composed one.
TEST(Corpus, DecomposedGreekGivesTheSameDictionary) {
    TARSIVEL_SKIP_WITHOUT_CORPORA();
    const std::string theogony = readFile(corporaDir() / "greek" / "hesiod-theogony.txt");
    const std::string iliad = readFile(corporaDir() / "greek" / "homer-iliad.txt");
    // Decomposing must change the Theogony, otherwise both builds would read the same bytes.
    ASSERT_NE(decomposed(theogony), theogony);
    // The Iliad must exceed 1048576 bytes, so in the second pair the decomposed part starts after
    // at least that much composed text.
    ASSERT_GT(iliad.size(), std::size_t(1) << 20);
    const std::pair<std::string, std::string> texts[] = {
        {theogony, decomposed(theogony)},
        {iliad + theogony, iliad + decomposed(theogony)},
    };
    RecordingServices services;
    ScopedServices scope(services);
    // Each pair gets a fresh folder, and both builds use the name "Theogonia", so file paths match
    // between the two snapshots.
    for (const auto& [composedText, decomposedText] : texts) {
        TempDir dir;
        std::map<std::string, std::string> built[2];
        for (int i = 0; i < 2; ++i) {
            writeFile(dir / "source.txt", i == 0 ? composedText : decomposedText);
            built[i] = buildSnapshot(dir / "source.txt", dir / ("d" + std::to_string(i)), "Theogonia");
        }
        // Equal file counts plus equal content for every file of the composed build mean the trees
        // match; a file absent from built[1] reads as an empty string there.
        ASSERT_EQ(built[0].size(), built[1].size());
        for (const auto& [file, content] : built[0]) EXPECT_TRUE(built[1][file] == content) << file;
    }
    // No build of either pair may report a message through the recording services.
    EXPECT_TRUE(services.messages.empty());
}
