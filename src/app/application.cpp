#include "app/application.h"

#include "app/wiring.h"

#include "gui/folders.h"
#include "gui/session.h"
#include "core/builder/builder.h"
#include "core/util/files.h"
#include "core/util/lists.h"
#include "core/util/matcher.h"
#include "core/util/services.h"
#include "dialogs/makedicdlg.h"
#include "mainwindow/mainwindow.h"
#include "readers/qtxwindow.h"
#include "readers/textwindow.h"

#include <QFile>
#include <QStandardPaths>

#include <exception>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace tarsivel::ui {

namespace fs = std::filesystem;

namespace {

bool itemExists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// Creates folder (and missing parents). True when a folder is there
// afterwards; otherwise a message names the path and the reason.
bool createFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::error_code ec2;
    if (fs::is_directory(folder, ec2)) return true;
    std::string reason = ec ? ec.message() : std::string("it is not a folder");
    showMessage("The folder \"" + folder.string() + "\" could not be created: " + reason);
    return false;
}

// A folder beside the application: created when no item of that name exists,
// the message shown only once the folder is really there.
void resolveStoreFolder(const fs::path& folder, const std::string& createdMessage) {
    if (itemExists(folder)) return;  // an existing item is used unchanged
    if (createFolder(folder)) showMessage(createdMessage);
}

} // namespace

std::string localUserName() {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name && *pw->pw_name) {
        return QFile::decodeName(pw->pw_name).toStdString();
    }
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty()) name = qEnvironmentVariable("LOGNAME");
    return name.toStdString();
}

void mFiMod_OpenThisModule(const fs::path& preferencesFolder) {
    FolderRefs& refs = folderRefs();
    fs::path base = preferencesFolder;
    if (base.empty()) {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        if (!desktop.isEmpty()) {
            const fs::path parent = fs::path(desktop.toStdString()).parent_path();
            if (parent.empty()) {
                showMessage("mFiMod_OpenThisModule::Application Dataフォルダが見つかりません。");
                return;
            }
            base = parent / "Application Data";
        } else {
            base = applicationFolder();
        }
    }
    if (base.empty()) {
        showMessage("mFiMod_OpenThisModule::Application Dataフォルダが見つかりません。");
        return;
    }
    refs.makerFolder = base / "Ostrel_Works";
    if (itemExists(refs.makerFolder)) return;
    if (!createFolder(refs.makerFolder)) return;

    std::string error;
    if (!writeFileAtomically(refs.makerFolder / "LocalUserName", localUserName() + '\n', error))
        showMessage("Error: mFiMod_OpenThisModule ");
}

void mCntMod_OpenThisModule() {
    // The text-area routine keeps no state.
}

void reportUnhandledException(const char* what) {
    std::string text = "An unexpected error occurred";
    if (what && *what) text += std::string(": ") + what;
    showMessage(text);
}

Tarsivel::Tarsivel(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Tarsivel"));
    setApplicationMenuHandler(this);
    wireWindows();
}

Tarsivel::~Tarsivel() {
    if (applicationMenuHandler() == this) setApplicationMenuHandler(nullptr);
}

Tarsivel* Tarsivel::instance() { return qobject_cast<Tarsivel*>(QCoreApplication::instance()); }

void Tarsivel::Event_Open() {
    Event_Open(applicationFolder(),
               fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                            .toStdString()));
}

void Tarsivel::Event_Open(const fs::path& appFolder, const fs::path& preferencesFolder) {
    // The module initialisers, in their fixed order.
    tarsivel::mDataMod_OpenThisModule();
    tarsivel::mStrMod_OpenThisModule();
    tarsivel::mFiMod_OpenThisModule();
    mFiMod_OpenThisModule(preferencesFolder);
    mCntMod_OpenThisModule();
    tarsivel::mDDMod_OpenThisModule();

    FolderRefs& refs = folderRefs();
    if (appFolder.empty()) {
        showMessage("The folder that holds the application could not be found.");
    } else {
        refs.dictionaryFolder = appFolder / "DictionaryFolder";
        resolveStoreFolder(refs.dictionaryFolder,
                           "DitionaryFolder was automatically created in the Tarsivel folder.");
        refs.dictionaryGroupFolder = appFolder / "DictionaryGroupFolder";
        resolveStoreFolder(refs.dictionaryGroupFolder,
                           "DitionaryGroupFolder was automatically created in the Tarsivel folder.");
    }

    // The support folder, silently; an unresolved maker folder leaves it empty
    // (its failure has been reported already).
    if (!refs.makerFolder.empty() && itemExists(refs.makerFolder)) {
        refs.supportFolder = refs.makerFolder / "Tarsivel";
        if (!itemExists(refs.supportFolder)) createFolder(refs.supportFolder);
    }

    // A save written over a file in place that did not finish (the program
    // ended meanwhile) left the file's old content in the cache folder: say
    // where, at every start while it is there. A record of a file's path
    // whose copy is gone (the program ended between writing the two, or the
    // user removed the copy) is of no more use: it goes.
    tarsivel::removeStrandedCompanions();
    for (const fs::path& copy : tarsivel::keptContents()) showMessage(tarsivel::keptContentNotice(copy));
}

bool Tarsivel::menuAction(const QString& itemName) {
    struct Handler {
        const char* name;
        bool (Tarsivel::*fn)();
    };
    // In the order of their registration at start-up.
    static const Handler handlers[] = {
        {"DictionaryMake", &Tarsivel::DictionaryMake_Action},
        {"SpecialPref", &Tarsivel::SpecialPref_Action},
        {"WindowMennMainWindow", &Tarsivel::WindowMennMainWindow_Action},
        {"WindowQuotationwindow", &Tarsivel::WindowQuotationwindow_Action},
        {"WindowTextWindow", &Tarsivel::WindowTextWindow_Action},
    };
    for (const Handler& h : handlers) {
        if (itemName.compare(QLatin1String(h.name), Qt::CaseInsensitive) == 0) return (this->*h.fn)();
    }
    return false;
}

bool Tarsivel::DictionaryMake_Action() {
    MakeDicDlg* dlg = MakeDicDlg::instance();
    dlg->show();
    dlg->raise();
    dlg->activateWindow();
    return true;
}

bool Tarsivel::SpecialPref_Action() {
    const fs::path& support = folderRefs().supportFolder;
    if (!support.empty()) openFolderInFileManager(support);
    return true;
}

bool Tarsivel::WindowMennMainWindow_Action() {
    MainWindow* w = MainWindow::instance();
    w->show();
    w->raise();
    w->activateWindow();
    return true;
}

bool Tarsivel::WindowQuotationwindow_Action() {
    QtxWindow::instance()->Show();
    return true;
}

bool Tarsivel::WindowTextWindow_Action() {
    TextWindow::instance()->Show();
    return true;
}

bool Tarsivel::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportUnhandledException(e.what());
    } catch (...) {
        reportUnhandledException(nullptr);
    }
    return false;
}

} // namespace tarsivel::ui
