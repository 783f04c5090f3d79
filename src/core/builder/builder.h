#pragma once
// The dictionary builder (module mDDMod): a text file, or a file of source
// records, becomes a dictionary folder inside DictionaryFolder.
//
// The "Make dictionaries" dialog drives these entry points; it shows the step
// log and the progress bar through a BuildObserver. Questions ("replace the
// existing dictionary?") go through services().askOkCancel, messages through
// showMessage, the alert sound through services().beep().
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarsivel {

// Alignment of the time cell of a step-log row.
enum class Alignment { Default, Right, Centre };

// The step log (two columns: step text, elapsed time) and the progress bar
// of a build. The builder calls it on the UI thread only.
class BuildObserver {
public:
    virtual ~BuildObserver() = default;
    // Appends a row whose first column is text and redraws the log at once.
    // Returns the row's index (0 for the first row of the log).
    virtual int logRow(const std::string& text) = 0;
    // Writes the second column of a row with the given alignment and redraws.
    virtual void setRowTime(int row, const std::string& text, Alignment align) = 0;
    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgressValue(int value) = 0;
    // Redraws the progress bar now (after the builder has set it).
    virtual void redrawProgress() {}
    // Redraws the whole log now.
    virtual void redrawLog() {}
};

// Ignores everything (a build without a visible log).
class NullBuildObserver : public BuildObserver {
public:
    int logRow(const std::string&) override { return rows_++; }
    void setRowTime(int, const std::string&, Alignment) override {}
    void setProgressMaximum(int) override {}
    void setProgressValue(int) override {}
private:
    int rows_ = 0;
};

// Keeps every row and every progress call in order (tests, the harness).
class RecordingBuildObserver : public BuildObserver {
public:
    struct Row {
        std::string text;
        std::string time;
        Alignment align = Alignment::Default;
    };
    struct ProgressCall {
        bool isMaximum;  // true: setProgressMaximum, false: setProgressValue
        int value;
    };
    std::vector<Row> rows;
    std::vector<ProgressCall> progress;
    int progressMaximum = 100;
    int progressValue = 0;
    // Called with each new row's text (the harness echoes it to stderr).
    std::function<void(const std::string&)> onRow;

    int logRow(const std::string& text) override;
    void setRowTime(int row, const std::string& text, Alignment align) override;
    void setProgressMaximum(int maximum) override;
    void setProgressValue(int value) override;
};

// How a build ended.
enum class BuildOutcome {
    Built,         // the dictionary is complete and in place
    KeptExisting,  // a dictionary of that name existed and the user kept it
    Failed         // refused or failed; the message has already been shown
};

// Replacement pairs (from, to), applied in order ignoring letter case by the
// headword normaliser. The dialog passes an empty table.
using ReplacementTable = std::vector<std::pair<std::string, std::string>>;

// Elapsed time in the step log's pattern "0000.00": at least four integer
// digits, two decimals, rounded (2,500,000 microseconds give "0002.50").
std::string formatElapsedSeconds(int64_t microseconds);
// Microseconds on a steady clock (for timing a dictionary or a whole run).
int64_t microsecondClock();

// "" when name can be a dictionary name; otherwise the clear reason why not
// (empty, ".", "..", a "/" or "\", a leading ".", a control character, not
// UTF-8, or one of the delimiters "__DLM", "__SDLM__", "__BR__", "__NUM__" or a
// TAB, compared ignoring case). The dialog may call it whenever a name is
// edited; the builder refuses such a name before anything is written.
std::string dictionaryNameRefusal(std::string_view name);

// Fills the module's bracket and punctuation lists; called once at start-up
// (later calls do nothing).
void mDDMod_OpenThisModule();

// The text-to-dictionary pipeline: imports sourceFile (UTF-8; one leading
// byte-order mark is dropped) into "qtx" and "qtxS", builds the vocabulary
// index and the dictionary dicName inside dictionaryFolder, then moves the
// text files in (and, with makeEdEl, writes "EdEl", "Findqtx", "FindqtxS").
// editionMode: 1 for the "Edition électronique" layout, 0 for plain text.
// The scratch work happens in a hidden folder inside dictionaryFolder; an
// existing dictionary is replaced (after services().askOkCancel) only once
// the new one is complete. On failure a message naming the file and the step
// has been shown and the old dictionary is as it was.
BuildOutcome mDDMod_MakeDicFromText(const std::filesystem::path& sourceFile,
                                    const std::filesystem::path& dictionaryFolder,
                                    const std::string& dicName, BuildObserver& log,
                                    const ReplacementTable& replacementTable, int editionMode,
                                    bool addLineNumbers, bool makeEdEl);

// The dictionary builder on a file of source records (six fields joined by
// "__DLM1__", one record per line): writes destFolder/dicName with "txt",
// "ind", "FW", "BW", "KWTB" and "KW". Same replacement rule and failure
// handling as the pipeline.
BuildOutcome mDDMod_MakeDictionary(const std::filesystem::path& recordFile,
                                   const std::filesystem::path& destFolder,
                                   const std::string& dicName, BuildObserver& log);

} // namespace tarsivel
