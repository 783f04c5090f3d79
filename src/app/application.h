#pragma once
// The application object Tarsivel: start-up (the module initialisers, then
// the folders), the five application-level menu handlers and the top-level
// exception guard (no C++ exception leaves an event handler: it is shown in a
// message box and the program goes on).
#include "app/menubar.h"
#include "core/search/search.h"

#include <QApplication>
#include <QString>
#include <filesystem>
#include <string>

namespace tarsivel::ui {

class Tarsivel : public QApplication, public MenuWindow {
    Q_OBJECT
public:
    // Creates the application object and registers it as the application's
    // menu handler. Runs no start-up step: call Event_Open.
    Tarsivel(int& argc, char** argv);
    ~Tarsivel() override;

    // The one application object (nullptr when the QApplication is not a
    // Tarsivel).
    static Tarsivel* instance();

    // The open event with the real folders: the folder of the executable and
    // the user's configuration folder.
    void Event_Open();
    // The open event with explicit folders (tests use temporary ones): runs
    // the module initialisers in their fixed order, resolves the maker
    // folder in preferencesFolder, then "DictionaryFolder" and
    // "DictionaryGroupFolder" in applicationFolder, then the support folder;
    // last it names each old content that an unfinished write in place left
    // (tarsivel::keptContents()).
    static void Event_Open(const std::filesystem::path& applicationFolder,
                           const std::filesystem::path& preferencesFolder);

    // Routes the five application commands by name (ignoring letter case).
    bool menuAction(const QString& itemName) override;

    // The application's handlers; each returns true.
    bool DictionaryMake_Action();          // shows the "Make dictionaries" dialog
    bool SpecialPref_Action();             // opens the support folder in the file manager
    bool WindowMennMainWindow_Action();    // shows the main window
    bool WindowQuotationwindow_Action();   // shows the quotation window
    bool WindowTextWindow_Action();        // shows the text window

    // The exception guard.
    bool notify(QObject* receiver, QEvent* event) override;

    // Opens a folder in the file manager; when that cannot be done (no file
    // manager could be started) a message names the folder. The opener
    // returns false when it failed at once; the default one (the desktop's
    // xdg-open, else QDesktopServices) also reports a failure that shows only
    // when xdg-open ends. Tests replace it to record calls.
    using FolderOpener = bool (*)(const std::filesystem::path& folder);
    static void setFolderOpener(FolderOpener opener);
    static void openFolderInFileManager(const std::filesystem::path& folder);
};

// The one search state of the application (the search's caches), created on
// first use and kept for the life of the process. dropCaches() on it forgets
// every cached file, e.g. after dictionaries were rebuilt.
tarsivel::SearchState& searchState();

// The store folders of folderRefs() as the search takes them.
tarsivel::SearchFolders searchFolders();

// The maker-folder step of the start-up: sets the maker folder to
// "Ostrel_Works" in preferencesFolder (fallbacks when that is empty) and, in
// the run that creates it, writes "LocalUserName" with the account name.
void mFiMod_OpenThisModule(const std::filesystem::path& preferencesFolder);

// The text-area module's initialiser: it prepares nothing, it keeps its place
// in the start-up order.
void mCntMod_OpenThisModule();

// The user's account name from the operating system.
std::string localUserName();

// Shows an exception that reached the top of an event handler.
void reportUnhandledException(const char* what);

// The open-dialog filter of the registered file type "text/plain".
QString textPlainFileFilter();

} // namespace tarsivel::ui
