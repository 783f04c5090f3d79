#pragma once
// Pieces of the text-to-dictionary pipeline, exposed for the tests.
#include "core/builder/builder.h"
#include "core/builder/dicbuilder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarsivel::builder {

// Reads a text chosen by the user: one leading byte-order mark is dropped; a
// missing, unreadable or non-UTF-8 file gives false and what (the rest of a
// sentence naming the problem, e.g. "is not UTF-8 text (...)"); a valid text
// is brought to composed form (core/util/nfc.h).
bool readSourceText(const std::filesystem::path& file, std::string& text, std::string& what);

uint64_t hashBytes(const char* p, std::size_t n);

// Distinct words, each stored once; ids in order of first appearance.
class WordTable {
public:
    uint32_t intern(std::string_view word);
    std::size_t size() const { return words_.size(); }
    std::string_view word(uint32_t id) const {
        return std::string_view(arena_).substr(words_[id].offset, words_[id].length);
    }

private:
    struct Word {
        std::size_t offset;
        uint32_t length;
        uint32_t hash;
        uint32_t high;
    };
    void grow();
    std::vector<uint32_t> slots_;  // word id + 1, 0 for an empty slot
    std::vector<Word> words_;
    std::string arena_;
    std::size_t count_ = 0;
};

// The vocabulary index of a text: every occurrence of every word by line,
// then one source record per distinct word.
struct Vocabulary {
    WordTable words;
    std::vector<uint32_t> occurrences;  // word id per occurrence, in text order
    std::vector<uint32_t> lineEnds;     // per line: occurrences up to the end of it

    // The source records (views into the members below).
    std::vector<std::string> headwords;
    std::vector<std::string> blocks;
    std::vector<SourceRecord> records;

    void addWord(std::string_view word);
    void endLine();
    // Appends the words of the lines that follow (their own ids are mapped).
    void append(const Vocabulary& run);
    // Builds the records: headword, word and result block of every word.
    void mDDMod_MakeVocabularyIndex(const std::string& dicName, const ReplacementTable& table, int editionMode);
    // Writes the records, one per line, to the temporary file "Org".
    void mDDMod_MakeTemporaryFile(const std::filesystem::path& file);
};

// The number of threads that import lines side by side (0: as many as the
// machine has, at most 8). The result does not depend on it.
void setImportThreads(std::size_t n);

// Writes folder/"qtx" and folder/"qtxS" and collects the vocabulary.
void mDDMod_MakeQtxFile(std::string_view text, const std::filesystem::path& folder, int editionMode,
                bool addLineNumbers, Vocabulary& vocabulary);

// Writes dicFolder/"Findqtx" and dicFolder/"FindqtxS" from a "qtx" file.
void mDDMod_MakeFindQtxFiles(const std::filesystem::path& qtxFile, const std::filesystem::path& dicFolder);

} // namespace tarsivel::builder
