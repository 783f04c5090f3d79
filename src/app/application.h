#pragma once
// The application object Tarsivel: start-up (the module initialisers, then
// the folders), the five application-level menu handlers and the top-level
// exception guard (no C++ exception leaves an event handler: it is shown in a
// message box and the program goes on).
#include "gui/menubar.h"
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
    // last it removes the records of paths whose copy is gone
    // (tarsivel::removeStrandedCompanions()) and names each old content that
    // an unfinished write in place left (tarsivel::keptContents()).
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
};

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

} // namespace tarsivel::ui
