#pragma once
// The search window: a tab panel whose pages each carry a complete search
// form (dictionary and group choice, search type, term, word list, result
// area, quotation buttons), a few window-level controls below it, and the
// preference file "MainWindowPref".
#include "gui/links.h"
#include "gui/menubar.h"

#include <QMainWindow>
#include <QSet>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QPlainTextEdit;
class QTableView;
class QTimer;
class QToolButton;

namespace tarsivel::ui {

class AddDlg;
class MainWindow;
class QtxWindow;
class WordListModel;

// What the main window reaches outside itself: the windows it opens or fills
// (handed in by the program's wiring: gui/links.h).
struct MainWindowLinks {
    // The quotation window; when there is none, a new one (shown) if create
    // is true, else nullptr.
    std::function<QtxWindow*(bool create)> quotationWindow;
    // Shows the text window ("Text Window").
    std::function<void()> showTextWindow;
    // Shows the regular-expression test window (the hidden PushButton1).
    std::function<void()> showRegexTestWindow;
    // The narrow-down dialog over the main window, as quotationWindow.
    std::function<AddDlg*(bool create)> narrowDialog;
};

// One tab page: one instance of each per-page control, named as the window
// addresses them. `index` is the page number (the controls' index).
class MainPage : public QWidget {
    Q_OBJECT
public:
    explicit MainPage(MainWindow* window);

    int index() const { return index_; }

    QLabel* ST1 = nullptr;
    QToolButton* ModeVBStart = nullptr;
    QToolButton* ModeVBIntegral = nullptr;
    QToolButton* ModeVBEnd = nullptr;
    QToolButton* ModeVBContain = nullptr;
    QToolButton* ModeVBRegEx = nullptr;
    QPushButton* OK = nullptr;
    QLineEdit* SearchTF = nullptr;
    QToolButton* LineBV = nullptr;
    QToolButton* TextListAllBV = nullptr;
    QLabel* DicModeST = nullptr;
    QLabel* SearchTypeST = nullptr;
    QLineEdit* DicTF = nullptr;
    QLineEdit* DicGroupTF = nullptr;
    QComboBox* DicGroupPU = nullptr;
    QComboBox* DicPU = nullptr;
    QLabel* ListCountST = nullptr;
    QLabel* ST3 = nullptr;
    QLineEdit* DicNameTF = nullptr;
    QFrame* Rect = nullptr;
    QTableView* IndexLB = nullptr;
    QLabel* ST2 = nullptr;
    QPlainTextEdit* TextTA = nullptr;
    QToolButton* AndBV = nullptr;
    QToolButton* ListAllBV = nullptr;

    // The chosen row of LineBV's menu (0 = "1 line" ... 10 = "21 lines"):
    // the page's context size.
    int lineBVValue() const { return lineValue_; }
    // Chooses a row of LineBV's menu; a value outside 0..10 is brought into it.
    void setLineBVValue(int row);

    // The rows of IndexLB (the view shows this model).
    WordListModel* wordList = nullptr;

    // The word list: its number of rows and the text reference of a row (its
    // hidden third column), UTF-8.
    int wordListRowCount() const;
    std::string wordListReference(int row) const;
    // The result area's text as UTF-8 with LF line ends (no-break spaces
    // kept), and replacing it.
    std::string resultAreaText() const;
    void setResultAreaText(const std::string& text);
    // Inserts text at the very start of the result area in plain style (the
    // area's own font and size, black) and scrolls the area to the top.
    void insertResultText(const std::string& text);

    // Applies the locked edges for the page's current size (called on every
    // resize; the window calls it at once for a page it has just added).
    void applyLockedEdges();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Placed {
        QWidget* widget;
        bool lockRight;
        bool lockBottom;
        bool lockLeft;
        bool lockTop;
        QRect rect;     // where the locked edges put it (may be smaller than Qt allows)
        QRect lastSet;  // the geometry it got last; any other means it was moved
    };
    void build(int index);
    void place(QWidget* w, int left, int top, int width, int height, bool lockLeft = true,
               bool lockTop = true, bool lockRight = false, bool lockBottom = false);

    friend class MainWindow;
    MainWindow* window_;
    int index_ = 0;
    bool laidOut_ = false;  // set once the page has had a real size
    // True from the page's show until the event loop runs again: the focus
    // the tab panel hands back to the page's last control then is no visit.
    bool justShown_ = false;
    int lineValue_ = 1;
    QMenu* lineMenu_ = nullptr;
    std::vector<Placed> placed_;
    QSize lastSize_;
};

class MainWindow : public QMainWindow, public MenuWindow, public Linked<MainWindowLinks> {
    Q_OBJECT
public:
    // The one main window, created (and opened) on first use when create is
    // true; nullptr when there is none and create is false.
    static MainWindow* instance(bool create = true);
    ~MainWindow() override;

    // The number of tab pages (1 once opened).
    int pTabPanelCount = 0;

    // Page p's controls (0 <= p < pTabPanelCount).
    MainPage* page(int p) const;
    // The page shown (the value of TB).
    int currentPage() const;

    QTabWidget* TB = nullptr;
    QToolButton* NewTB = nullptr;
    QToolButton* QtxWinBV = nullptr;
    QPushButton* PushButton1 = nullptr;
    QLabel* InfoLabel = nullptr;
    QTimer* Timer1 = nullptr;

    // Adds one page at the end (New Panel, Window > New tab); the page shown
    // does not change.
    void mMakeNewPage();
    // Refill page p's dictionary popup / group popup from the store folders;
    // the popup is left without a selected row, the page's choice unchanged.
    void mMakeDictionaryMenu(int page);
    void mMakeDicGroupMenu(int page);
    // Refills the dictionary and group popups of every page (after
    // dictionaries were made).
    void rebuildDictionaryMenus();

    // Quotes the result blocks of the shown page's result area in the
    // quotation window (quotation.cpp).
    void mGetAllQtx();
    // Keeps, block by block, the lines of the shown page's result area that
    // the narrowing term accepts (narrowing.cpp).
    void mNarrowDown(const QString& term, int searchType);

    // Search controls and word list (search.cpp). Per-page handlers take
    // the page of the control that raised the event.
    // Makes button the only pressed search-type button of the page shown.
    void mResetMode(QToolButton* button);
    // A search-type button was clicked: it alone is pressed and the page's
    // SearchTypeST holds searchType.
    void ModeVB_Action(MainPage* page, QToolButton* button, int searchType);
    // Runs the page's search and fills its word list.
    void OK_Action(MainPage* page);
    // A row of the page's word list was chosen: its result blocks replace
    // the result area, then they are quoted (mGetAllQtx).
    void IndexLB_Change(MainPage* page);
    // Keys typed in the word list or the result area: lower-case letters and
    // digits start a new term in the search field; without Ctrl, Alt or Meta
    // every key is consumed.
    bool IndexLB_KeyDown(MainPage* page, QKeyEvent* event);
    bool TextTA_KeyDown(MainPage* page, QKeyEvent* event);
    // Tab selects the field's text and keeps the focus there.
    bool SearchTF_KeyDown(MainPage* page, QKeyEvent* event);
    void SearchTF_GotFocus(MainPage* page, Qt::FocusReason reason);
    // Shows the regular-expression test window.
    void PushButton1_Action();

    // The splitter between a page's word list and result area
    // (splitter.cpp): the strip Rect's mouse handlers. Positions are the
    // strip's own; enter and exit act on the strip's page, the others on the
    // page shown. Rect_MouseDown answers whether the press starts a drag.
    bool pResizeListAndTA = false;  // the pointer is in the strip's resize zone
    int pResizeListAndTApos = 0;    // the vertical reference of a drag
    void Rect_MouseEnter(MainPage* page);
    void Rect_MouseExit(MainPage* page);
    void Rect_MouseMove(int x, int y);
    bool Rect_MouseDown(int x, int y);
    void Rect_MouseDrag(int x, int y);

    // Keeps a window's top-left on the screen whose available area is given
    // (four rules, in order); returns the place the preference geometry g
    // (left and top of the window, content size) moves to.
    static QPoint keptOnScreen(const QRect& g, const QRect& available);

    // Menu commands by item name: "DictionaryOpendictionaryfolder",
    // "DictionaryOpendictionaryGroupFolder", "DictionaryReload",
    // "WindowNewtab", "WindowSwitchtab".
    bool menuAction(const QString& itemName) override;
    void enableMenuItems() override;

    // --- Quotations, listing and narrowing (quotation.cpp, narrowing.cpp) ---
    // "L/T ☞": the text lines of every listed word, then their quotations.
    void TextListAllBV_Action(MainPage* page);
    // "List ☞": the text lines of every listed word (cancellable).
    void ListAllBV_Action(MainPage* page);
    // "Text Window": shows the text window.
    void QtxWinBV_Action();
    // "And ...": opens the narrow-down dialog when the result area holds text.
    void AndBV_Action(MainPage* page);
    // ---

    // The preference file's eleven values as the window would write them now.
    std::vector<int> preferenceValues() const;

    // The window's place and size as the preference file keeps them: the
    // left and top of the window (its menu bar included), and the width and
    // height of its content area below the menu bar (489 x 546 at least).
    QRect prefGeometry() const;
    void setPrefGeometry(const QRect& r);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class MainPage;
    MainWindow();
    void openWindow();   // the open event
    void keepOnScreen();
    void mWritePref();
    void mReadPref();

    // Handlers of per-page controls.
    void dicPUChanged(MainPage* page);
    void dicGroupPUChanged(MainPage* page);
    void typeAhead(MainPage* page, QLineEdit* field, QComboBox* popup, bool group);
    void layoutWindowControls(const QSize& contentSize);
    void dicTFTextChanged(MainPage* page);
    void dicGroupTFTextChanged(MainPage* page);
    bool filterKey(MainPage* page, bool groupField, QKeyEvent* event);
    void filterFieldFocused(MainPage* page, bool groupField);
    void timer1Action();
    // Return in a page's text fields presses its OK; the search controls'
    // key and focus handling (search.cpp). True when the event is consumed.
    bool searchControlsEvent(MainPage* page, QObject* watched, QEvent* event);
    bool routeKeyToSearchField(MainPage* page, QKeyEvent* event);
    void tbChanged(int value);
    void dictionaryReload();
    MainPage* addPage(int index);
    // Connects a page's "L/T", "List" and "And ..." buttons (quotation.cpp).
    void connectResultButtons(MainPage* page);

    QRect designPage_;  // the page area at the design size, window coordinates
    std::vector<MainPage*> pages_;
    QSet<int> disabledByTimer_;  // pages whose search field waits for Timer1
    bool opened_ = false;
};

// Resets the insertion style of a styled text area to plain before text is
// inserted: italic, bold and underline off, black, the area's own font and
// size (applied to the selection when there is one).
void mCntMod_ResetTextAreaStyle(QPlainTextEdit* area);

} // namespace tarsivel::ui
