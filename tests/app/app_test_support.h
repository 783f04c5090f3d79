#pragma once
// What the window tests share (the one main() is in test_main.cpp): the
// message recorder installed for the whole test binary, the binary's
// temporary folders and a few event-loop helpers.
#include "core/util/services.h"

#include <QString>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace tarsivel::apptest {

// The RecordingServices in force while the tests run (installed by main).
RecordingServices& recorder();
// Clears the recorder's messages, questions and counters; answer Cancel.
void resetRecorder();

// The binary's temporary folder, removed when the binary ends. main() points
// folderRefs() at folders inside it ("app/DictionaryFolder",
// "app/DictionaryGroupFolder", "config/Ostrel_Works/Tarsivel").
std::filesystem::path testRoot();
// A new empty folder inside testRoot() (name made unique).
std::filesystem::path freshFolder(const std::string& stem);

// A new folder of dictionaries built with the builder, one per (name, text).
using DictionarySources = std::vector<std::pair<std::string, std::string>>;
std::filesystem::path buildDictionaries(const std::string& stem, const DictionarySources& sources);
// Two small Old French texts: "Roland" (4 lines) and "Eneas" (2 lines).
const DictionarySources& rolandAndEneas();

// Processes pending events for about ms milliseconds (at least once).
void pumpEvents(int ms = 0);
// Closes every top-level window and deletes the ones that delete on close,
// so the next test starts without windows.
void closeAllWindows();

} // namespace tarsivel::apptest
