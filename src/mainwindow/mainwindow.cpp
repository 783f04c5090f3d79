// The search window: frame, tab pages, dictionary and group choice, opening,
// closing and the preference file.
#include "mainwindow/mainwindow.h"
#include "mainwindow/splitter.h"
#include "mainwindow/wordlistmodel.h"

#include "gui/folders.h"
#include "gui/menubar.h"
#include "gui/qtservices.h"
#include "gui/session.h"
#include "gui/typeahead.h"
#include "gui/windowsize.h"
#include "core/util/lines.h"
#include "core/util/numbers.h"
#include "core/util/prefs.h"
#include "core/util/services.h"
#include "core/search/search.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <system_error>

namespace tarsivel::ui {

namespace {

// The window's design content size, its minimum.
constexpr int kDesignWidth = 489;
constexpr int kDesignHeight = 546;
// The tab panel's design place in window coordinates.
constexpr int kTBLeft = 9, kTBTop = 4, kTBWidth = 470, kTBHeight = 513;

const char* const kPrefFileName = "MainWindowPref";

QPointer<MainWindow> s_instance;


std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The page's choice in its read-only name field, shown from its beginning
// (a long name would otherwise show its end, where setText leaves the cursor).
void showDicName(QLineEdit* field, const QString& name) {
    field->setText(name);
    field->setCursorPosition(0);
}

bool isSeparatorRow(const QComboBox* popup, int row) {
    if (row < 0 || row >= popup->count()) return false;
    return popup->itemData(row, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

QToolButton* bevelButton(QWidget* parent, const QString& caption) {
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

QLabel* label(QWidget* parent, const QString& text, int pixelSize, bool bold, bool multiLine) {
    auto* l = new QLabel(text, parent);
    if (pixelSize > 0 || bold) {
        QFont f = l->font();
        if (pixelSize > 0) f.setPixelSize(pixelSize);
        f.setBold(bold);
        l->setFont(f);
    }
    l->setWordWrap(multiLine);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(p);
    return l;
}


} // namespace

// ---------------------------------------------------------------------------
// The page

MainPage::MainPage(MainWindow* window) : window_(window) {}

void MainPage::place(QWidget* w, int left, int top, int width, int height, bool lockLeft,
                     bool lockTop, bool lockRight, bool lockBottom) {
    const QRect page = window_->designPage_;
    const QRect r(left - page.left(), std::max(0, top - page.top()), width, height);
    w->setGeometry(r);
    placed_.push_back({w, lockRight, lockBottom, lockLeft, lockTop, r, w->geometry()});
}

void MainPage::build(int index) {
    index_ = index;
    lastSize_ = window_->designPage_.size();
    resize(lastSize_);
    // Created in the order of the per-page table; later siblings lie above
    // earlier ones, so the word list and the result area cover the strip.
    ST1 = label(this, "Select a dictionary", 12, false, true);
    place(ST1, 15, 34, 188, 18);

    auto mode = [this](const QString& caption, bool pressed, int left) {
        QToolButton* b = bevelButton(this, caption);
        b->setCheckable(true);
        b->setChecked(pressed);
        place(b, left, 51, 52, 22);
        return b;
    };
    ModeVBStart = mode("Prefix", true, 261);
    ModeVBIntegral = mode("Exact", false, 209);
    ModeVBEnd = mode("Suffix", false, 367);
    ModeVBContain = mode("Partial", false, 314);
    ModeVBRegEx = mode("RegEx", false, 420);

    OK = new QPushButton("OK", this);
    OK->setDefault(true);  // drawn as the default button; the page wires Return to it
    place(OK, 422, 94, 50, 20);

    SearchTF = new QLineEdit(this);
    place(SearchTF, 209, 94, 205, 22);

    // "Quote": a bevel button with a pop-up menu of context sizes.
    LineBV = bevelButton(this, "Quote");
    LineBV->setPopupMode(QToolButton::InstantPopup);
    lineMenu_ = new QMenu(LineBV);
    auto* group = new QActionGroup(lineMenu_);
    group->setExclusive(true);
    for (int k = 0; k <= 10; ++k) {
        QAction* a = lineMenu_->addAction(k == 0 ? QString("1 line") : QString("%1 lines").arg(2 * k + 1));
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, k] { setLineBVValue(k); });
    }
    LineBV->setMenu(lineMenu_);
    setLineBVValue(1);  // "3 lines"
    place(LineBV, 209, 121, 58, 22);

    TextListAllBV = bevelButton(this, QString::fromUtf8("L/T \u261E"));
    place(TextListAllBV, 282, 121, 58, 22);

    DicModeST = label(this, "1", 0, false, false);
    DicModeST->setVisible(false);
    place(DicModeST, 431, 79, 8, 10);
    SearchTypeST = label(this, "1", 0, false, false);
    SearchTypeST->setVisible(false);
    place(SearchTypeST, 448, 78, 8, 13);

    DicTF = new QLineEdit(this);
    place(DicTF, 15, 51, 31, 22);
    DicGroupTF = new QLineEdit(this);
    place(DicGroupTF, 15, 94, 31, 22);

    DicGroupPU = new QComboBox(this);
    place(DicGroupPU, 50, 94, 152, 20);
    DicPU = new QComboBox(this);
    place(DicPU, 51, 51, 152, 20);
    for (QComboBox* pu : {DicGroupPU, DicPU}) {
        pu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        pu->setMinimumContentsLength(4);
    }

    ListCountST = label(this, "0", 0, false, false);
    ListCountST->setAlignment(Qt::AlignCenter);
    place(ListCountST, 15, 122, 60, 20);

    ST3 = label(this, "Select a dictionary group", 12, false, true);
    place(ST3, 20, 78, 188, 18);

    DicNameTF = new QLineEdit(this);
    DicNameTF->setReadOnly(true);
    place(DicNameTF, 87, 120, 112, 22);

    Rect = new SplitterStrip(window_, this);
    Rect->setFrameShape(QFrame::NoFrame);
    Rect->setAutoFillBackground(true);
    {
        QPalette p = Rect->palette();
        p.setColor(QPalette::Window, QColor(0x66, 0x66, 0x66));
        Rect->setPalette(p);
    }
    place(Rect, 220, 315, 49, 10, true, true, true, true);

    wordList = new WordListModel(this);
    IndexLB = new QTableView(this);
    IndexLB->setModel(wordList);
    IndexLB->verticalHeader()->setVisible(false);
    // Fixed row heights: the view never measures its rows, so a list of
    // hundreds of thousands of rows shows at once.
    IndexLB->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    IndexLB->verticalHeader()->setDefaultSectionSize(IndexLB->fontMetrics().height() + 4);
    IndexLB->setSelectionMode(QAbstractItemView::SingleSelection);
    IndexLB->setSelectionBehavior(QAbstractItemView::SelectRows);
    IndexLB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    IndexLB->setShowGrid(true);
    IndexLB->setWordWrap(false);
    IndexLB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    IndexLB->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    IndexLB->setColumnHidden(WordListModel::kReferenceColumn, true);  // the text reference
    IndexLB->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    IndexLB->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    IndexLB->horizontalHeader()->setSortIndicatorShown(false);
    IndexLB->setSortingEnabled(false);
    IndexLB->setColumnWidth(0, 456 / 2);
    place(IndexLB, 17, 145, 456, 170, true, true, true, false);

    ST2 = label(this, "Select a search type", 12, false, true);
    place(ST2, 215, 34, 254, 18);

    TextTA = new QPlainTextEdit(this);
    TextTA->setTabChangesFocus(true);
    TextTA->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TextTA->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    {
        // The selection is hidden while the area has no focus.
        QPalette p = TextTA->palette();
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Inactive, QPalette::Base));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Inactive, QPalette::Text));
        TextTA->setPalette(p);
    }
    place(TextTA, 17, 325, 456, 190, true, true, true, true);

    AndBV = bevelButton(this, "And ...");
    place(AndBV, 414, 121, 58, 22);
    ListAllBV = bevelButton(this, QString::fromUtf8("List \u261E"));
    place(ListAllBV, 355, 121, 58, 22);

    // Tab order of a page.
    QWidget* order[] = {SearchTF, DicTF, DicGroupTF, OK, DicGroupPU, DicPU, DicNameTF, IndexLB, TextTA};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) QWidget::setTabOrder(order[i], order[i + 1]);

    // Handlers of the dictionary and group choice.
    connect(DicPU, &QComboBox::currentIndexChanged, this, [this] { window_->dicPUChanged(this); });
    connect(DicGroupPU, &QComboBox::currentIndexChanged, this, [this] { window_->dicGroupPUChanged(this); });
    connect(DicTF, &QLineEdit::textChanged, this, [this] { window_->dicTFTextChanged(this); });
    connect(DicGroupTF, &QLineEdit::textChanged, this, [this] { window_->dicGroupTFTextChanged(this); });
    DicTF->installEventFilter(this);
    DicGroupTF->installEventFilter(this);

    // Handlers of the search controls (search.cpp).
    const std::pair<QToolButton*, int> modes[] = {{ModeVBIntegral, kSearchIntegral}, {ModeVBStart, kSearchStart},
                                                  {ModeVBContain, kSearchContain}, {ModeVBEnd, kSearchEnd},
                                                  {ModeVBRegEx, kSearchRegEx}};
    for (const auto& [button, type] : modes)
        connect(button, &QToolButton::clicked, this, [this, b = button, t = type] { window_->ModeVB_Action(this, b, t); });
    connect(OK, &QPushButton::clicked, this, [this] { window_->OK_Action(this); });
    connect(IndexLB->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { window_->IndexLB_Change(this); });
    for (QWidget* w : std::initializer_list<QWidget*>{SearchTF, DicNameTF, IndexLB, TextTA}) w->installEventFilter(this);
}

void MainPage::setLineBVValue(int row) {
    row = std::clamp(row, 0, 10);
    lineValue_ = row;
    const QList<QAction*> actions = lineMenu_->actions();
    if (row < actions.size()) actions[row]->setChecked(true);
}

void MainPage::applyLockedEdges() {
    const QSize s = size();
    const int dw = s.width() - lastSize_.width();
    const int dh = s.height() - lastSize_.height();
    lastSize_ = s;
    laidOut_ = true;
    if (dw == 0 && dh == 0) return;
    for (Placed& p : placed_) {
        // A control moved by other code (the splitter, a new page's copy of
        // page 0's split) keeps its new place as the base.
        if (p.widget->geometry() != p.lastSet) p.rect = p.widget->geometry();
        QRect& g = p.rect;
        if (p.lockRight) {
            if (p.lockLeft) g.setWidth(g.width() + dw);
            else g.moveLeft(g.left() + dw);
        }
        if (p.lockBottom) {
            if (p.lockTop) g.setHeight(g.height() + dh);
            else g.moveTop(g.top() + dh);
        }
        p.widget->setGeometry(g.normalized().isValid() ? g : QRect(g.topLeft(), QSize(0, 0)));
        p.lastSet = p.widget->geometry();
    }
}

void MainPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLockedEdges();
}

void MainPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    justShown_ = true;
    QTimer::singleShot(0, this, [this] { justShown_ = false; });
}

bool MainPage::eventFilter(QObject* watched, QEvent* event) {
    // The window is gone while its pages' controls are deleted.
    if (!window_) return QWidget::eventFilter(watched, event);
    if (window_->searchControlsEvent(this, watched, event)) return true;
    if (watched == DicNameTF && event->type() == QEvent::FocusOut) {
        // A visit selects the whole name and scrolls a long one to its end,
        // where Qt leaves it when the focus moves on: the name shows from its
        // beginning again. A menu opened meanwhile (Copy) or another window
        // brought to the front keeps the selection, as Qt does.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) DicNameTF->setCursorPosition(0);
    }
    const bool group = watched == DicGroupTF;
    if (watched != DicTF && !group) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        return window_->filterKey(this, group, static_cast<QKeyEvent*>(event));
    }
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Coming back to the window or from a popup is no new visit, nor is
        // the focus that the tab panel gives back to the page's last control
        // when the page is shown (the page change then focuses the search
        // field).
        const bool pageShown = justShown_ && reason == Qt::OtherFocusReason;
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !pageShown)
            window_->filterFieldFocused(this, group);
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The window

MainWindow* MainWindow::instance(bool create) {
    if (!s_instance && create) {
        auto* w = new MainWindow();
        s_instance = w;
        w->openWindow();
    }
    return s_instance.data();
}

MainWindow::MainWindow() {
    // The menu bar first, then the window's own settings.
    installMenuBar(this);
    setAttribute(Qt::WA_DeleteOnClose);  // closing it ends the run
    setWindowTitle("Tarsivel");
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    auto* central = new QWidget(this);
    central->setAutoFillBackground(true);
    {
        QPalette p = central->palette();
        p.setColor(QPalette::Window, QColor(0xC6, 0xE4, 0xFF));
        central->setPalette(p);
    }
    central->setMinimumSize(kDesignWidth, kDesignHeight);
    central->setMaximumSize(32000, 32000);
    setCentralWidget(central);
    central->installEventFilter(this);

    TB = new QTabWidget(central);
    TB->setUsesScrollButtons(true);
    TB->tabBar()->setExpanding(false);
    {
        QFont f = TB->tabBar()->font();
        f.setPixelSize(11);  // small tabs
        TB->tabBar()->setFont(f);
    }
    TB->setGeometry(kTBLeft, kTBTop, kTBWidth, kTBHeight);
    connect(TB, &QTabWidget::currentChanged, this, &MainWindow::tbChanged);

    addPage(0);

    NewTB = bevelButton(central, "New Panel");
    QtxWinBV = bevelButton(central, "Text Window");
    PushButton1 = new QPushButton(QString::fromUtf8("名称未設定"), central);
    PushButton1->setGeometry(726, 54, 80, 20);
    PushButton1->setVisible(false);
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });

    connect(NewTB, &QToolButton::clicked, this, [this] { mMakeNewPage(); });
    connect(QtxWinBV, &QToolButton::clicked, this, &MainWindow::QtxWinBV_Action);

    InfoLabel = label(central,
                      "Choose a dictionary or a group, a search type and a term, then press OK.",
                      10, true, true);

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &MainWindow::timer1Action);

    resize(kDesignWidth, kDesignHeight + menuBarHeight(this));
    layoutWindowControls(QSize(kDesignWidth, kDesignHeight));
}

MainWindow::~MainWindow() {
    if (s_instance == this) s_instance = nullptr;
    // The pages outlive this body (Qt deletes them with the window's
    // children): their filters must no longer reach the window.
    for (MainPage* page : pages_) page->window_ = nullptr;
}

void MainWindow::layoutWindowControls(const QSize& s) {
    const int dw = s.width() - kDesignWidth;
    const int dh = s.height() - kDesignHeight;
    TB->setGeometry(kTBLeft, kTBTop, kTBWidth + dw, kTBHeight + dh);
    NewTB->setGeometry(384, 520 + dh, 91, 22);
    QtxWinBV->setGeometry(9, 520 + dh, 108, 22);
    InfoLabel->setGeometry(133, 518 + dh, 236, 35);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        layoutWindowControls(static_cast<QResizeEvent*>(event)->size());
    return QMainWindow::eventFilter(watched, event);
}

MainPage* MainWindow::addPage(int index) {
    auto* p = new MainPage(this);
    pages_.push_back(p);
    TB->addTab(p, QString("Panel-%1").arg(index + 1));
    if (designPage_.isNull()) {
        // The page area of the tab panel in window coordinates at the design
        // size (measured once the bar has its first tab): the per-page
        // controls are placed from it.
        TB->ensurePolished();
        TB->tabBar()->ensurePolished();
        const int tabHeight = TB->tabBar()->sizeHint().height();
        designPage_ = QRect(kTBLeft + 2, kTBTop + tabHeight, kTBWidth - 4, kTBHeight - tabHeight - 2);
    }
    p->build(index);
    connectResultButtons(p);
    return p;
}

MainPage* MainWindow::page(int p) const {
    if (p < 0 || p >= int(pages_.size())) return nullptr;
    return pages_[std::size_t(p)];
}

int MainWindow::currentPage() const { return TB->currentIndex(); }

void MainWindow::mMakeNewPage() {
    const int n = TB->count();
    MainPage* p = addPage(n);  // a tab "Panel-" n + 1; its LineBV menu filled, "3 lines" chosen
    for (int i = 0; i < 25; ++i) backgroundTask();  // one pass per control moved
    mMakeDicGroupMenu(n);
    mMakeDictionaryMenu(n);
    p->DicGroupPU->setCurrentIndex(0);  // "All  " as the page's choice
    showDicName(p->DicNameTF, kAllDictionaries);

    // The new page takes page 0's current list and result-area geometry.
    MainPage* first = pages_.front();
    if (first->laidOut_) {
        p->setGeometry(first->geometry());
        p->applyLockedEdges();
    }
    QRect g = p->IndexLB->geometry();
    g.setHeight(first->IndexLB->height());
    g.setWidth(first->IndexLB->width());
    p->IndexLB->setGeometry(g);
    g = p->TextTA->geometry();
    g.moveTop(first->TextTA->y());
    g.setHeight(first->TextTA->height());
    g.setWidth(first->TextTA->width());
    p->TextTA->setGeometry(g);
    // The strip follows the copied split, so the new page's split can be
    // dragged too.
    g = p->Rect->geometry();
    g.moveTop(p->IndexLB->y() + p->IndexLB->height());
    g.setHeight(10);
    p->Rect->setGeometry(g);

    ++pTabPanelCount;
    enableMenuItems();
}

// ---------------------------------------------------------------------------
// Dictionary and group choice

void MainWindow::mMakeDictionaryMenu(int p) {
    MainPage* pg = page(p);
    if (!pg) return;
    const std::vector<MenuRow> rows = mSrcMod_FillDicPU(searchFolders());
    QSignalBlocker block(pg->DicPU);
    pg->DicPU->clear();
    for (const MenuRow& r : rows) {
        if (r.separator) pg->DicPU->insertSeparator(pg->DicPU->count());
        else pg->DicPU->addItem(qs(r.text));
    }
    pg->DicPU->setCurrentIndex(-1);
}

void MainWindow::mMakeDicGroupMenu(int p) {
    MainPage* pg = page(p);
    if (!pg) return;
    const std::vector<MenuRow> rows = mSrcMod_FillDicGroupPU(searchFolders());
    QSignalBlocker block(pg->DicGroupPU);
    pg->DicGroupPU->clear();
    for (const MenuRow& r : rows) {
        if (r.separator) pg->DicGroupPU->insertSeparator(pg->DicGroupPU->count());
        else pg->DicGroupPU->addItem(qs(r.text));
    }
    pg->DicGroupPU->setCurrentIndex(-1);
}

void MainWindow::dicPUChanged(MainPage* pg) {
    const int row = pg->DicPU->currentIndex();
    if (row < 0) return;
    showDicName(pg->DicNameTF, pg->DicPU->itemText(row));
    pg->DicGroupPU->setCurrentIndex(-1);
    pg->DicModeST->setText("0");
}

void MainWindow::dicGroupPUChanged(MainPage* pg) {
    const int row = pg->DicGroupPU->currentIndex();
    // The separator row is never a choice.
    if (row < 0 || isSeparatorRow(pg->DicGroupPU, row)) return;
    showDicName(pg->DicNameTF, pg->DicGroupPU->itemText(row));
    pg->DicPU->setCurrentIndex(-1);
    pg->DicModeST->setText("1");
}

void MainWindow::typeAhead(MainPage* pg, QLineEdit* field, QComboBox* popup, bool group) {
    const QString text = field->text();
    if (text.isEmpty()) {
        if (group) mMakeDicGroupMenu(pg->index());
        else mMakeDictionaryMenu(pg->index());
        return;
    }
    keepRowsBeginningWith(popup, text);
    if (popup->count() == 1 && !isSeparatorRow(popup, 0)) {
        {
            QSignalBlocker block(popup);
            popup->setCurrentIndex(-1);
        }
        popup->setCurrentIndex(0);  // the change handling makes it the page's choice
        // The search field takes over; it stays disabled for the timer's
        // 500 ms. A disabled field cannot hold the focus, so no control has
        // it meanwhile and what is typed then is dropped.
        pg->SearchTF->setFocus(Qt::OtherFocusReason);
        pg->SearchTF->clearFocus();
        pg->SearchTF->setEnabled(false);
        disabledByTimer_.insert(pg->index());
        Timer1->start();
    } else if (popup->count() == 0) {
        field->setText(QString());  // the text-change handling rebuilds the popup
    }
}

void MainWindow::dicTFTextChanged(MainPage* pg) { typeAhead(pg, pg->DicTF, pg->DicPU, false); }

void MainWindow::dicGroupTFTextChanged(MainPage* pg) {
    typeAhead(pg, pg->DicGroupTF, pg->DicGroupPU, true);
}

void MainWindow::timer1Action() {
    // Every field the filter disabled comes back, also when another page is
    // shown by now.
    for (int p : std::as_const(disabledByTimer_))
        if (MainPage* pg = page(p)) pg->SearchTF->setEnabled(true);
    disabledByTimer_.clear();
    if (MainPage* pg = page(currentPage())) {
        pg->SearchTF->setEnabled(true);
        pg->SearchTF->setFocus(Qt::OtherFocusReason);
        pg->SearchTF->selectAll();
    }
}

void MainWindow::filterFieldFocused(MainPage* pg, bool group) {
    (group ? pg->DicGroupTF : pg->DicTF)->setText(QString());
}

// Moves a popup's selection one row (arrow keys of the filter fields); the
// separator row is stepped over.
static void stepSelection(QComboBox* popup, int dir) {
    const int n = popup->count();
    const int cur = popup->currentIndex();
    int next = dir > 0 ? std::min(n - 1, cur + 1) : std::max(0, cur - 1);
    while (isSeparatorRow(popup, next)) {
        const int further = next + dir;
        if (further < 0 || further >= n) {
            next = cur;
            break;
        }
        next = further;
    }
    if (next >= 0 && next != cur) popup->setCurrentIndex(next);
}

bool MainWindow::filterKey(MainPage* pg, bool group, QKeyEvent* event) {
    QComboBox* popup = group ? pg->DicGroupPU : pg->DicPU;
    switch (event->key()) {
    case Qt::Key_Tab:
        pg->SearchTF->setFocus(Qt::TabFocusReason);
        pg->SearchTF->selectAll();
        return true;  // the group field's Tab has nothing left to do either
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (popup->count() > 0) {
            stepSelection(popup, event->key() == Qt::Key_Down ? 1 : -1);
            return true;
        }
        return group;
    case Qt::Key_Backspace:
        if (group) {
            mMakeDicGroupMenu(pg->index());
            return false;  // the field deletes the character and filters again
        }
        mMakeDictionaryMenu(pg->index());
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Pages and menu commands

void MainWindow::tbChanged(int value) {
    MainPage* pg = page(value);
    if (!pg || !opened_) return;
    pg->SearchTF->setFocus(Qt::TabFocusReason);
    pg->SearchTF->selectAll();
}

void MainWindow::rebuildDictionaryMenus() {
    for (int p = 0; p < pTabPanelCount; ++p) {
        mMakeDicGroupMenu(p);
        mMakeDictionaryMenu(p);
        backgroundTask();
    }
}

void MainWindow::dictionaryReload() {
    rebuildDictionaryMenus();
    showMessage("The dictionaries and dictionary groupes are reloaded.");
}

bool MainWindow::menuAction(const QString& itemName) {
    auto is = [&](const char* name) { return itemName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("DictionaryOpendictionaryfolder")) {
        openFolderInFileManager(folderRefs().dictionaryFolder);
        return true;
    }
    if (is("DictionaryOpendictionaryGroupFolder")) {
        openFolderInFileManager(folderRefs().dictionaryGroupFolder);
        return true;
    }
    if (is("DictionaryReload")) {
        dictionaryReload();
        return true;
    }
    if (is("WindowNewtab")) {
        mMakeNewPage();
        return true;
    }
    if (is("WindowSwitchtab")) {
        if (pTabPanelCount != 1 && pTabPanelCount > 0) {
            const int v = currentPage();
            TB->setCurrentIndex(v >= pTabPanelCount - 1 ? 0 : v + 1);
        }
        return true;
    }
    return false;
}

void MainWindow::enableMenuItems() {
    if (QAction* a = menuItem(this, "DicMenu")) a->setEnabled(true);
    if (QAction* a = menuItem(this, "WindowSwitchtab")) a->setEnabled(pTabPanelCount != 1);
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) enableMenuItems();
    QMainWindow::changeEvent(event);
}

// ---------------------------------------------------------------------------
// Opening, closing and preferences

QRect MainWindow::prefGeometry() const {
    const QRect g = geometry();
    return QRect(g.x(), g.y(), g.width(), g.height() - menuBarHeight(this));
}

void MainWindow::setPrefGeometry(const QRect& r) {
    setGeometry(r.x(), r.y(), r.width(), r.height() + menuBarHeight(this));
}

void MainWindow::openWindow() {
    mMakeDictionaryMenu(0);
    mMakeDicGroupMenu(0);
    pages_.front()->DicGroupPU->setCurrentIndex(0);  // "All  "
    showDicName(pages_.front()->DicNameTF, kAllDictionaries);
    pTabPanelCount = 1;
    mReadPref();
    keepOnScreen();
    opened_ = true;
    enableMenuItems();
}

QPoint MainWindow::keptOnScreen(const QRect& g, const QRect& a) {
    QPoint at = g.topLeft();
    // Each rule reads the place the rules before it left.
    if (a.height() < at.y()) at = QPoint(a.left() + 100, a.top() + 100);
    if (at.y() < a.top()) at = QPoint(a.left() + 100, a.top() + 100);
    if (a.width() - 100 < at.x()) at = QPoint(a.left() + 100, a.top());
    if (at.x() < 20 - g.width()) at = QPoint(a.left() + 100, a.top() + 100);
    return at;
}

void MainWindow::keepOnScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect g = prefGeometry();
    const QPoint at = keptOnScreen(g, screen->availableGeometry());
    if (at == g.topLeft()) return;
    g.moveTo(at);
    setPrefGeometry(g);
}

std::vector<int> MainWindow::preferenceValues() const {
    const QRect g = prefGeometry();
    const MainPage* p = pages_.front();
    auto sign = [](const QToolButton* b) { return b->isChecked() ? 1 : -1; };
    return {g.left(),
            g.top(),
            g.width(),
            g.height(),
            sign(p->ModeVBIntegral),
            sign(p->ModeVBStart),
            sign(p->ModeVBContain),
            sign(p->ModeVBEnd),
            sign(p->ModeVBRegEx),
            p->lineBVValue(),
            numbers::leadingInt(utf8(p->SearchTypeST->text()))};
}

void MainWindow::mWritePref() {
    const std::filesystem::path folder = folderRefs().supportFolder;
    if (folder.empty()) return;  // the start-up has reported the missing folder
    const std::filesystem::path file = folder / kPrefFileName;
    // Written to a temporary file and renamed, so a failed write leaves the
    // previous preferences in place.
    std::string error, reason;
    if (!prefs::writeIntLines(file, preferenceValues(), error, &reason))
        showMessage("The preferences could not be saved in \"" + file.string() + "\": " + reason);
}

void MainWindow::mReadPref() {
    const std::filesystem::path folder = folderRefs().supportFolder;
    if (folder.empty()) return;
    const std::filesystem::path file = folder / kPrefFileName;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return;
    std::vector<int> v;
    {
        LineReader reader(file);
        if (!reader.isOpen()) return;
        std::string line;
        // Values after the eleventh are not used.
        while (v.size() < 11 && reader.next(line)) {
            v.push_back(numbers::leadingInt(line));
            backgroundTask();
        }
        if (reader.failed()) return;  // unreadable: as if there were no file
    }
    v.resize(11, 0);  // missing lines read as 0

    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect full = screen ? screen->geometry() : QRect(0, 0, 32000, 32000);
    const int minW = centralWidget()->minimumWidth(), maxW = centralWidget()->maximumWidth();
    const int minH = centralWidget()->minimumHeight(), maxH = centralWidget()->maximumHeight();

    int left = v[0];
    if (left > full.width() || left < 0) left = 10;
    int top = v[1];
    if (top > full.height() || top < 0) top = 40;
    int width = std::clamp(v[2], minW, maxW);  // what the window then holds
    if (width < minW || width > full.width()) width = kDesignWidth;
    int height = std::clamp(v[3], minH, maxH);
    if (height < minH || height > full.height()) height = kDesignHeight;
    // A size that passed (the full screen, not its available area) is then
    // limited to the available area, menu bar included.
    setPrefGeometry(QRect(QPoint(left, top), fittedPrefSize(this, QPoint(left, top), QSize(width, height))));

    MainPage* p = pages_.front();
    p->ModeVBIntegral->setChecked(v[4] == 1);
    p->ModeVBStart->setChecked(v[5] == 1);
    p->ModeVBContain->setChecked(v[6] == 1);
    p->ModeVBEnd->setChecked(v[7] == 1);
    p->ModeVBRegEx->setChecked(v[8] == 1);
    p->setLineBVValue(v[9]);
    p->SearchTypeST->setText(QString::number(v[10]));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The user's close request during one of the window's long runs is the
    // run's cancel request: the run still works on the window's pages.
    if (LongRun::active() && event->spontaneous()) {
        LongRun::requestCancel();
        event->ignore();
        return;
    }
    mWritePref();
    event->accept();
    // Closing the main window ends the run (the other windows save theirs
    // in their own close events).
    if (QThread::currentThread()->loopLevel() > 0) {
        QTimer::singleShot(0, qApp, [] {
            QApplication::closeAllWindows();
            QCoreApplication::quit();
        });
    }
}

} // namespace tarsivel::ui
