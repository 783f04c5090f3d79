// The one main() of app_tests: a Tarsivel application object (with its
// exception guard), a message recorder instead of modal boxes, and folder
// references pointed at a temporary folder of this binary.
#include "app_test_support.h"

#include "app/application.h"
#include "gui/session.h"
#include "gui/folders.h"
#include "core/builder/builder.h"
#include "core/util/files.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>

namespace tarsivel::apptest {

namespace {
// The services object installed in main for the whole run; tests read its recorded messages and
// questions through recorder().
RecordingServices gRecorder;
// Set in main only after the application object exists, and reset at its end, so testRoot and
// freshFolder work only while the tests run.
std::unique_ptr<QTemporaryDir> gRoot;
std::atomic<int> gFolderCounter{0};
} // namespace

RecordingServices& recorder() { return gRecorder; }

// Puts back every field the recorder keeps, so one test's messages, answers or counts never leak
// into the next.
void resetRecorder() {
    gRecorder.messages.clear();
    gRecorder.questions.clear();
    gRecorder.answerOk = false;
    gRecorder.cancelAfterPolls = -1;
    gRecorder.polls = 0;
    gRecorder.backgroundCalls = 0;
    gRecorder.beeps = 0;
}

std::filesystem::path testRoot() { return std::filesystem::path(gRoot->path().toStdString()); }

std::filesystem::path freshFolder(const std::string& stem) {
    // The counter is raised before use, so the first call gives "stem-1", the next "stem-2", and a
    // folder is never reused within one run.
    std::filesystem::path p = testRoot() / (stem + "-" + std::to_string(++gFolderCounter));
    std::filesystem::create_directories(p);
    return p;
}

std::filesystem::path buildDictionaries(const std::string& stem, const DictionarySources& sources) {
    const std::filesystem::path dictionaries = freshFolder(stem + "-dics");
    const std::filesystem::path texts = freshFolder(stem + "-texts");
    for (const auto& [name, text] : sources) {
        const std::filesystem::path file = texts / (name + ".txt");
        // The stream is a temporary, so the text is flushed and the file closed before the builder
        // reads it on the next line.
        std::ofstream(file, std::ios::binary) << text;
        NullBuildObserver log;
        mDDMod_MakeDicFromText(file, dictionaries, name, log, {}, 0, false, false);
    }
    return dictionaries;
}

const DictionarySources& rolandAndEneas() {
    // Built once on first call; every caller gets the same two sources.
    static const DictionarySources sources = {
        {"Roland", "Carles li reis, nostre emperere magnes,\n"
                   "Set anz tuz pleins ad estet en Espaigne.\n"
                   "Tresqu'en la mer cunquist la tere altaigne.\n"
                   "Li reis Marsilie la tient, ki Deu nen aimet.\n"},
        {"Eneas", "Li reis est morz, la terre est gaste.\n"
                  "Eneas vint a la mer.\n"},
    };
    return sources;
}

void pumpEvents(int ms) {
    QElapsedTimer t;
    t.start();
    // The loop runs at least once even for ms 0; objects left by deleteLater are deleted on each
    // pass as well.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (t.elapsed() < ms);
}

void closeAllWindows() {
    // Closing a window can post further deletions, so they are sent both before and after the last
    // round of events.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Visible windows, and the single-instance windows that were made
        // but never shown.
        if (w->isWindow() && (w->isVisible() || w->testAttribute(Qt::WA_DeleteOnClose))) w->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace tarsivel::apptest

int main(int argc, char** argv) {
    // With no display and no platform chosen, Qt starts offscreen so the tests can run headless.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);

    auto root = std::make_unique<QTemporaryDir>();
    if (!root->isValid()) return 2;
    // Nothing a test does reaches the user's own configuration or cache.
    qputenv("XDG_CONFIG_HOME", (root->path() + QStringLiteral("/config")).toLocal8Bit());
    tarsivel::setKeptContentFolder((root->path() + QStringLiteral("/kept")).toStdString());

    tarsivel::ui::Tarsivel app(argc, argv);
    tarsivel::apptest::gRoot = std::move(root);
    // The recorder takes the place of the real message boxes for every test.
    tarsivel::ScopedServices installed(tarsivel::apptest::gRecorder);

    namespace fs = std::filesystem;
    const fs::path base = tarsivel::apptest::testRoot();
    tarsivel::ui::FolderRefs& refs = tarsivel::ui::folderRefs();
    // Default references under the temporary root; test fixtures save them and put them back.
    refs.dictionaryFolder = base / "app" / "DictionaryFolder";
    refs.dictionaryGroupFolder = base / "app" / "DictionaryGroupFolder";
    refs.makerFolder = base / "config" / "Ostrel_Works";
    refs.supportFolder = refs.makerFolder / "Tarsivel";
    for (const fs::path& p : {refs.dictionaryFolder, refs.dictionaryGroupFolder, refs.supportFolder})
        fs::create_directories(p);
    // The menu pictures from the source tree.
    tarsivel::ui::setResourceFolder(TARSIVEL_RESOURCES_DIR);

    const int rc = RUN_ALL_TESTS();
    // Windows close before the temporary folder goes, because closing one can still write into it,
    // as the text window does with its preference file.
    tarsivel::apptest::closeAllWindows();
    tarsivel::apptest::gRoot.reset();
    return rc;
}
