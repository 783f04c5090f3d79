#pragma once
// The builder's steps from the source records to the dictionary files
// ("txt", "ind", "KWTB", "FW", "BW", "KW"). Used by the two entry points of
// builder.h; exposed for the tests.
#include "core/builder/builder.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarsivel::builder {

// One source record: six fields and the line it was read from.
struct SourceRecord {
    std::string_view field[6];
    // The record line as read. When joined is true the line is the six fields
    // joined by "__DLM1__" and is not stored separately.
    std::string_view line;
    bool joined = false;
};

// Splits a record line at "__DLM1__" (ignoring case): missing fields are
// empty, fields after the sixth are ignored.
SourceRecord parseRecordLine(std::string_view line);

// The letter-block header of the given lines, the block character being the
// first character of each line.
std::string mDDMod_MakeFirstLetterHeader(const std::vector<std::string>& lines);

// Steps of one build. The caller owns the scratch folder and the final
// placement; this class writes the new dictionary folder and logs the rows.
class DictionaryBuilder {
public:
    // newFolder: where the new dictionary folder is made (it must not exist).
    DictionaryBuilder(BuildObserver& log, std::string dicName, std::filesystem::path newFolder);
    ~DictionaryBuilder();

    // Notes the build's start time (the total of the final row counts from here).
    void start();
    // Creates the new folder with "KW", "KW"/"FW" and "KW"/"BW".
    void makeFolders();
    // "Now reading data.": the records of a record file's text (one per line)
    // or records prepared in memory (their texts must outlive the build).
    void readRecords(std::string_view recordFileText);
    void readRecords(std::vector<SourceRecord> records);
    // "Now making file 'txt'." up to the keyword lists; then finish() (which
    // moves the text files in and puts the dictionary in place), the alert
    // sound and "The dictionaries are made.".
    void buildFiles(const std::function<void()>& finish);

    // The text of the step that is running (for failure messages).
    const std::string& currentStep() const;
    const std::filesystem::path& newFolder() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tarsivel::builder
