/*
 * Builds each window's menu bar from one static table and routes chosen items by their names.
 * addItems walks the table and opens a new QMenu whenever the menu name changes. It connects each
 * item to routeMenuCommand with a guarded pointer to the item's window. routeMenuCommand tries
 * four handlers in order: the standard editing commands on the focused control, the window's own
 * menuAction, the registered application handler, and finally a built-in quit. Item states are
 * refreshed through enableMenuItems before a menu opens and when the window is activated. Menu
 * pictures are loaded from the resource folder into a cache that lasts until it is cleared.
 */
#include "gui/menubar.h"

#include "gui/folders.h"
#include "pageview/pageview.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace tarsivel::ui {

namespace {

// Not owned: set and read through setApplicationMenuHandler and applicationMenuHandler, and null
// until something registers.
MenuWindow* gApplicationHandler = nullptr;

// Keyed by file name; only pictures that loaded are stored, so a failed load is retried the next
// time.
QHash<QString, QIcon>& pictureCache() {
    static QHash<QString, QIcon> cache;
    return cache;
}

// Keeps a window's item states current: before one of its menus opens and
// whenever it becomes the active window.
class EnableOnActivate : public QObject {
public:
    // The filter is parented to the window, so it is deleted along with it.
    explicit EnableOnActivate(QMainWindow* w) : QObject(w), window_(w) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Always returns false, so activation still reaches the window after the item states are
        // refreshed.
        if (watched == window_ && event->type() == QEvent::WindowActivate) {
            if (auto* mw = dynamic_cast<MenuWindow*>(window_.data())) mw->enableMenuItems();
        }
        return false;
    }
private:
    QPointer<QObject> window_;  // compared while the window is destroyed, never cast then
};

bool isEditItem(const QString& name) {
    // A prefix test, so every item in the table whose name begins with "Edit" goes first to the
    // focused control.
    return name.startsWith(QLatin1String("Edit"), Qt::CaseInsensitive);
}

bool sameName(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Clear removes the selection only (del() alone would delete the character
// after the cursor).
void clearSelection(QLineEdit* f) {
    if (f->hasSelectedText()) f->del();
}
void clearSelection(QTextEdit* f) { f->textCursor().removeSelectedText(); }
void clearSelection(QPlainTextEdit* f) { f->textCursor().removeSelectedText(); }

// The Edit items on a text field or area. Undo, Cut, Paste and Clear change
// the text, so a read-only field ignores them (Qt's own slots do not check);
// Copy and Select all work on it as on any field.
template <class Field>
bool editTextField(Field* f, const QString& name) {
    // Used for QLineEdit, QTextEdit and QPlainTextEdit, which share these method names. A
    // recognised name returns true even when read-only skips it, so the command ends here and does
    // not reach the window.
    const bool editable = !f->isReadOnly();
    if (sameName(name, "EditCopy")) f->copy();
    else if (sameName(name, "EditSelectall")) f->selectAll();
    else if (sameName(name, "EditUndo")) { if (editable) f->undo(); }
    else if (sameName(name, "EditCut")) { if (editable) f->cut(); }
    else if (sameName(name, "EditPaste")) { if (editable) f->paste(); }
    else if (sameName(name, "EditClear")) { if (editable) clearSelection(f); }
    else return false;
    return true;
}

// The platform's standard editing commands on the focused control.
bool editFocusedControl(QWidget* front, const QString& name) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    // Focus inside a window other than the one whose bar raised the command is left alone; with no
    // front window, any focus qualifies.
    if (front && focus->window() != front->window()) return false;
    if (auto* le = qobject_cast<QLineEdit*>(focus)) return editTextField(le, name);
    if (auto* te = qobject_cast<QTextEdit*>(focus)) return editTextField(te, name);
    if (auto* pe = qobject_cast<QPlainTextEdit*>(focus)) return editTextField(pe, name);
    // A result page: the focus lies on its page view (or inside it). The
    // page is read-only: Cut copies, Paste does nothing, Clear deselects.
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        // The walk goes up through the parents, so focus on a child of the page view still finds
        // the view.
        if (auto* view = qobject_cast<PageView*>(w)) {
            if (sameName(name, "EditCut") || sameName(name, "EditCopy")) view->copy();
            else if (sameName(name, "EditClear")) view->clearSelection();
            else if (sameName(name, "EditSelectall")) view->selectAll();
            else if (!sameName(name, "EditUndo") && !sameName(name, "EditPaste")) return false;
            return true;
        }
        // The walk stops at the top-level window, so a page view in some outer window is never
        // used.
        if (w->isWindow()) break;
    }
    return false;
}

void addItems(QMainWindow* window, QMenuBar* bar) {
    QMenu* menu = nullptr;
    // Guarded, so a command raised after the window is gone passes null, and the dynamic_cast of
    // null skips enableMenuItems.
    QPointer<QMainWindow> owner(window);
    for (const MenuEntry& e : menuTable()) {
        // Rows are grouped by menu, so a new QMenu is opened only when the name changes. Example:
        // the "FileMenu" row opens File, "FileQuit" reuses it, and "EditMenu" opens Edit.
        if (!menu || menu->objectName() != e.menuName) {
            menu = bar->addMenu(e.menuCaption);
            menu->setObjectName(e.menuName);
            menu->menuAction()->setObjectName(e.menuName);
            QObject::connect(menu, &QMenu::aboutToShow, menu, [owner] {
                if (auto* mw = dynamic_cast<MenuWindow*>(owner.data())) mw->enableMenuItems();
            });
        }
        // A menu row has no item; it only opened the menu above.
        if (e.itemName.isEmpty()) continue;
        QAction* action = nullptr;
        if (e.caption == QLatin1String("-")) {
            action = menu->addSeparator();
        } else {
            action = menu->addAction(e.caption);
            if (!e.shortcut.isEmpty()) action->setShortcut(shortcutFromText(e.shortcut));
            if (!e.icon.isEmpty()) {
                QIcon icon = menuPicture(e.icon);
                if (!icon.isNull()) action->setIcon(icon);
            }
            // QuitRole lets the platform move Quit to where it keeps that command; every other
            // item stays where the table puts it.
            action->setMenuRole(e.itemName == QLatin1String("FileQuit") ? QAction::QuitRole
                                                                        : QAction::NoRole);
            const QString name = e.itemName;
            QObject::connect(action, &QAction::triggered, action,
                             [owner, name] { routeMenuCommand(owner.data(), name); });
        }
        // Separators are named too, so menuItem finds every table row.
        action->setObjectName(e.itemName);
    }
}

} // namespace

const std::vector<MenuEntry>& menuTable() {
    // The lambda runs once, while the static is being initialised, so the table is built a single
    // time.
    static const std::vector<MenuEntry> table = [] {
        std::vector<MenuEntry> t;
        auto menu = [&t](const char* name, const char* caption) {
            // A menu row leaves the item fields empty, which is how addItems tells it apart from
            // an item.
            t.push_back({name, caption, {}, {}, {}, {}});
        };
        auto item = [&t](const char* name, const char* caption, const char* shortcut,
                         const char* icon) {
            // An item copies its menu's name and caption from the last row, so every item must
            // come after a menu row.
            const MenuEntry& m = t.back();
            t.push_back({m.menuName, m.menuCaption, name, QString::fromUtf8(caption), shortcut, icon});
        };
        menu("FileMenu", "File");
        item("FileQuit", "Quit", "Cmd+Q", "");
        menu("EditMenu", "Edit");
        item("EditUndo", "Undo", "Cmd+Z", "");
        item("UntitledMenu1", "-", "", "");
        item("EditCut", "Cut", "Cmd+X", "");
        item("EditCopy", "Copy", "Cmd+C", "");
        item("EditPaste", "Paste", "Cmd+V", "");
        item("EditClear", "Clear", "", "");
        item("UntitledMenu0", "-", "", "");
        item("EditSelectall", "Select all", "Cmd+A", "");
        menu("DicMenu", "Dictionary");
        item("DictionaryMake", "Make a new dictionary", "", "cmd_Edit2.png");
        item("UntitledSeparator", "-", "", "");
        item("DictionaryOpendictionaryfolder", "Open DictionaryFolder", "", "Folder16.png");
        item("DictionaryOpendictionaryGroupFolder", "Open DictionaryGroupFolder", "", "Folder16.png");
        item("UntitledSeparator0", "-", "", "");
        item("DictionaryReload", "Reload the dic. menus", "", "");
        menu("WindowMenu", "Window");
        item("WindowMennMainWindow", "Main window", "Cmd+S", "");
        item("WindowQuotationwindow", "Quotation window", "Cmd+i", "");
        item("WindowTextWindow", "Text window", "Cmd+D", "");
        item("UntitledSeparator1", "-", "", "");
        item("WindowNewtab", "New tab", "Cmd+n", "");
        item("WindowSwitchtab", "Switch tab", "Cmd+T", "");
        menu("Special", "Special");
        item("SpecialPref", "Preferemces..", "", "Folder16.png");
        return t;
    }();
    return table;
}

QKeySequence shortcutFromText(const QString& text) {
    static const QLatin1String cmd("Cmd+");
    // Text without "Cmd+" goes to QKeySequence unchanged. Example: "Cmd+i" becomes "Ctrl+I", with
    // no Shift added.
    if (!text.startsWith(cmd, Qt::CaseInsensitive)) return QKeySequence(text);
    // The key's letter case is only how the text was stored: it adds no Shift.
    return QKeySequence(QStringLiteral("Ctrl+") + text.mid(cmd.size()).toUpper());
}

void installMenuBar(QMainWindow* window) {
    if (!window) return;
    // The bar is parented to the window, so it lives exactly as long as the window does.
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("MenuBar1"));
    addItems(window, bar);
    window->setMenuBar(bar);
    // The filter, also parented to the window, refreshes the item states when the window is
    // activated.
    window->installEventFilter(new EnableOnActivate(window));
}

QAction* menuItem(QMainWindow* window, const QString& itemName) {
    if (!window) return nullptr;
    // The bar is looked up among the window's direct children by the name set in installMenuBar.
    QMenuBar* bar = window->findChild<QMenuBar*>(QStringLiteral("MenuBar1"),
                                                 Qt::FindDirectChildrenOnly);
    if (!bar) return nullptr;
    // Top-level actions are the menus' own actions, named after the menus, so a menu name matches
    // here and an item name one level down.
    for (QAction* top : bar->actions()) {
        if (top->objectName().compare(itemName, Qt::CaseInsensitive) == 0) return top;
        if (QMenu* menu = top->menu()) {
            for (QAction* a : menu->actions()) {
                if (a->objectName().compare(itemName, Qt::CaseInsensitive) == 0) return a;
            }
        }
    }
    return nullptr;
}

void setApplicationMenuHandler(MenuWindow* handler) { gApplicationHandler = handler; }
MenuWindow* applicationMenuHandler() { return gApplicationHandler; }

bool routeMenuCommand(QWidget* frontWindow, const QString& itemName) {
    // An Edit item the focused control declines falls through to the window and the application
    // handler.
    if (isEditItem(itemName) && editFocusedControl(frontWindow, itemName)) return true;
    if (auto* mw = dynamic_cast<MenuWindow*>(frontWindow)) {
        if (mw->menuAction(itemName)) return true;
    }
    if (gApplicationHandler && gApplicationHandler->menuAction(itemName)) return true;
    // Reached only when neither the window nor the application handler took FileQuit.
    if (sameName(itemName, "FileQuit")) {
        // Closing the main window writes its preferences and quits.
        QApplication::closeAllWindows();
        return true;
    }
    return false;
}

QIcon menuPicture(const QString& fileName) {
    auto& cache = pictureCache();
    auto it = cache.constFind(fileName);
    // A cache hit skips looking up the resource folder.
    if (it != cache.constEnd()) return *it;
    const std::filesystem::path folder = resourceFolder();
    // Without a resource folder the result is a null icon, which is not cached, so a later call
    // tries again.
    if (folder.empty()) return {};
    QPixmap pixmap;
    const QString file = QString::fromStdString((folder / fileName.toStdString()).string());
    if (!pixmap.load(file)) return {};
    QIcon icon(pixmap);
    cache.insert(fileName, icon);
    return icon;
}

// After clearing, every picture is loaded afresh from the resource folder on its next use.
void clearMenuPictureCache() { pictureCache().clear(); }

} // namespace tarsivel::ui
