#pragma once
// The one menu bar: a single table of menus and items, built into an
// identical bar for every window that installs it. Commands are routed by
// the item's name: first to the window whose bar (or shortcut) raised it,
// when that window is a MenuWindow that handles the name, otherwise to the
// application's handlers. Names are compared ignoring letter case.
#include <QIcon>
#include <QKeySequence>
#include <QString>
#include <vector>

class QAction;
class QMainWindow;
class QWidget;

namespace tarsivel::ui {

// A window (or the application object) that answers menu commands by name.
class MenuWindow {
public:
    virtual ~MenuWindow() = default;
    // True when the command was handled. itemName is the table's item name;
    // compare it ignoring letter case.
    virtual bool menuAction(const QString& itemName) = 0;
    // Sets the enabled state of the window's own items (menuItem()). Called
    // when the window becomes active and before one of its menus opens;
    // windows also call it themselves after a change (a page added), since a
    // disabled QAction's shortcut never fires.
    virtual void enableMenuItems() {}
};

// One row of the menu table. A menu row has an empty itemName; a separator
// item has the caption "-".
struct MenuEntry {
    QString menuName;     // "FileMenu", "EditMenu", "DicMenu", "WindowMenu", "Special"
    QString menuCaption;  // "File", ...
    QString itemName;     // "FileQuit", ...
    QString caption;      // "Quit", ... ("-" for a separator)
    QString shortcut;     // the stored text, e.g. "Cmd+Q" or "Cmd+i"; empty for none
    QString icon;         // "cmd_Edit2.png", "Folder16.png" or empty
};

// The items in bar order (menus File, Edit, Dictionary, Window, Special).
const std::vector<MenuEntry>& menuTable();

// "Cmd+X" -> Ctrl+X. Letter case does not imply Shift.
QKeySequence shortcutFromText(const QString& text);

// Builds the window's own copy of the bar from the table and installs it.
void installMenuBar(QMainWindow* window);

// The window's action for an item name, or the QMenu's menuAction() for a
// menu name ("DicMenu"); nullptr when the window has no bar or no such name.
// Names are compared ignoring letter case.
QAction* menuItem(QMainWindow* window, const QString& itemName);

// The application's handler (the application object registers itself).
void setApplicationMenuHandler(MenuWindow* handler);
MenuWindow* applicationMenuHandler();

// Routes a command as a chosen item would be: to the front window when it is
// a MenuWindow that handles it, then the standard editing commands on the
// focused control (Edit items), then the application's handlers. Returns true
// when someone handled it; a command nobody handles does nothing.
bool routeMenuCommand(QWidget* frontWindow, const QString& itemName);

// The menu pictures, from the resource folder, each cached once loaded; a
// picture that cannot be loaded gives a null icon and is tried again later.
QIcon menuPicture(const QString& fileName);
void clearMenuPictureCache();

} // namespace tarsivel::ui
