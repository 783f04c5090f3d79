#include "gui/session.h"

#include "core/util/services.h"
#include "gui/folders.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace tarsivel::ui {

namespace fs = std::filesystem;

namespace {

void reportFolderNotOpened(const fs::path& folder) {
    showMessage("The folder \"" + folder.string() + "\" could not be opened: no file manager could be started.");
}

// The desktop's opener, xdg-open, is run and watched: it starts at once, but
// whether it found a program for folders is known only when it ends (with no
// file manager it ends with a failure, which Qt's detached start never sees).
// The process object is not parented, so that quitting the program does not
// end a file manager that the opener runs in the foreground.
bool defaultFolderOpener(const fs::path& folder) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({QString::fromStdString(folder.string())});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, folder](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status != QProcess::NormalExit || exitCode != 0) reportFolderNotOpened(folder);
                     });
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    return true;
}

FolderOpener gFolderOpener = &defaultFolderOpener;

} // namespace

tarsivel::SearchState& searchState() {
    static tarsivel::SearchState state;
    return state;
}

tarsivel::SearchFolders searchFolders() {
    return tarsivel::SearchFolders{folderRefs().dictionaryFolder, folderRefs().dictionaryGroupFolder};
}

void setFolderOpener(FolderOpener opener) { gFolderOpener = opener ? opener : &defaultFolderOpener; }

void openFolderInFileManager(const fs::path& folder) {
    if (!gFolderOpener(folder)) reportFolderNotOpened(folder);
}

QString textPlainFileFilter() {
    return QStringLiteral(
        "Text files (*.asc *.ascii *.bas *.c *.class *.cp *.cpp *.h *.hp *.hpp *.i3 *.java "
        "*.m2 *.m3 *.mak *.text *.txt)");
}

} // namespace tarsivel::ui
