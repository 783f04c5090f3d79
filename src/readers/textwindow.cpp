/*
 * Builds and runs the text window, the single instance of a ResultWindowFrame subclass, whose
 * ManipulationTB holds three pages of controls placed at fixed window coordinates. Loading runs
 * from DicTF, which filters DicPU, to dicPUChanged, which loads the chosen text into text through
 * textwin. The Lines, Revert and exhaustive Search commands get a body from textwin, and SetText
 * renders it with the current style in the current page's viewer. Entering the search tab first
 * prepares the search lines while the progress bar shows. Preferences are read once the controls
 * exist and written on close.
 */
#include "readers/textwindow.h"

#include "gui/session.h"
#include "gui/folders.h"
#include "gui/qtservices.h"
#include "gui/typeahead.h"
#include "gui/windowsize.h"
#include "core/search/search.h"
#include "core/util/prefs.h"
#include "core/util/resultpage.h"
#include "core/util/services.h"
#include "readers/resultstyle.h"
#include "pageview/resultviewer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace tarsivel::ui {

namespace {

// The length is passed explicitly, so the whole std::string is converted rather than stopping at a
// terminator.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }

// A page of ManipulationTB whose controls are placed by window coordinates
// (the layout's), whatever room the tab bar takes.
class PlacedPage : public QWidget {
public:
    using QWidget::QWidget;
    // Rects are given in the central widget's coordinates and are kept so they can be applied
    // again whenever the page moves.
    void place(QWidget* w, int left, int top, int width, int height) {
        items_.push_back({w, QRect(left, top, width, height)});
        arrange();
    }

protected:
    // The page's offset is known only once the tab widget has laid it out, so placement is redone
    // on resize and show.
    void resizeEvent(QResizeEvent*) override { arrange(); }
    void showEvent(QShowEvent*) override { arrange(); }

private:
    // Each rect is shifted by the page's offset in the central widget: if the page sits at (16,
    // 30), a control placed at (24, 47) gets page geometry (8, 17).
    void arrange() {
        auto* main = qobject_cast<QMainWindow*>(window());
        QWidget* central = main ? main->centralWidget() : nullptr;
        // Outside a main window's central widget the offset is (0, 0) and the rects are used as
        // given.
        const QPoint origin = central && central->isAncestorOf(this) ? mapTo(central, QPoint(0, 0)) : QPoint(0, 0);
        for (const auto& [w, r] : items_) w->setGeometry(r.translated(-origin));
    }
    std::vector<std::pair<QWidget*, QRect>> items_;
};

// The window's progress bar as the core's preparation sees it.
class BarProgress : public textwin::PrepareProgress {
public:
    explicit BarProgress(QProgressBar* bar) : bar_(bar) {}
    void start(int64_t maximum) override {
        // QProgressBar takes an int, so the 64-bit maximum is clamped into 0 to INT32_MAX.
        bar_->setMaximum(int(std::clamp<int64_t>(maximum, 0, INT32_MAX)));
        bar_->setValue(0);
        bar_->show();
    }
    void value(int64_t v) override {
        // Values past the maximum are capped, and repaint draws the bar at once instead of waiting
        // for the event loop.
        bar_->setValue(int(std::min<int64_t>(v, bar_->maximum())));
        bar_->repaint();
    }
    void finish() override { bar_->hide(); }

private:
    QProgressBar* bar_;
};

const char* const kPrefFileName = "TextWindowPref";
// Nine style lines shared with the other result windows plus the four search check boxes.
constexpr std::size_t kPrefLines = 13;
constexpr int kMaxSize = 32000;

const char* const kLabel1 = "Here, you can quote any line(s) of a work.\n"
                            "- To get several lines, input like this: 1-15\n"
                            "- To get all the lines, input nothing. ";
const char* const kWarning = "Careful ! The text loaded most recently will be the object of the search process. ";

} // namespace

TextWindow* TextWindow::instance(bool create) {
    // make runs only when no text window is open, so at most one exists at a time.
    return singleWindow<TextWindow>(create, [] { return new TextWindow; });
}

// Titled "Text Widnow"; the tab panel starts 154 px down; the labels are hidden.
TextWindow::TextWindow()
    : ResultWindowFrame(QStringLiteral("TextWindow"), QStringLiteral("Text Widnow"), 154, false) {
    // At most 32000 x 32000 below the menu bar.
    setMaximumSize(kMaxSize, kMaxSize + menuBarHeight(this));
    // Controls must exist before fillDicPU and mReadPref, which fill and set them.
    buildControls();
    // The open event: placed beside the main window (the frame), the
    // dictionary popup filled, one page, then the preference file.
    fillDicPU();
    mReadPref();
}

TextWindow::~TextWindow() { forgetWindow(this); }

void TextWindow::buildControls() {
    QWidget* central = centralWidget();

    ManipulationTB = new QTabWidget(central);
    ManipulationTB->setObjectName(QStringLiteral("ManipulationTB"));
    ManipulationTB->setGeometry(15, 7, 533, 135);
    auto* loadPage = new PlacedPage;
    auto* settingPage = new PlacedPage;
    auto* searchPage = new PlacedPage;
    ManipulationTB->addTab(loadPage, QStringLiteral("Load text"));
    ManipulationTB->addTab(settingPage, QStringLiteral("Setting page"));
    ManipulationTB->addTab(searchPage, QStringLiteral("Exhaustive Search"));
    ManipulationTB->setCurrentIndex(0);

    // Names the widget and returns the same typed pointer, so creating and naming fit in one
    // expression.
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };

    // "Load text"
    DicTF = named(new QLineEdit(loadPage), "DicTF");
    loadPage->place(DicTF, 24, 47, 38, 22);
    DicPU = named(new QComboBox(loadPage), "DicPU");
    loadPage->place(DicPU, 69, 47, 184, 20);
    Label1 = named(new QLabel(QString::fromUtf8(kLabel1), loadPage), "Label1");
    {
        QPalette p = Label1->palette();
        p.setColor(QPalette::WindowText, QColor(0x40, 0x00, 0x80));
        Label1->setPalette(p);
        QFont f = Label1->font();
        f.setPixelSize(11);
        Label1->setFont(f);
        Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    loadPage->place(Label1, 256, 49, 286, 57);
    TextLIneButton = named(new QPushButton(QStringLiteral("Lines"), loadPage), "TextLIneButton");
    TextLIneButton->setAutoDefault(false);
    loadPage->place(TextLIneButton, 24, 80, 69, 20);
    LineNumTF = named(new QLineEdit(loadPage), "LineNumTF");
    loadPage->place(LineNumTF, 96, 79, 110, 22);
    LinePU = named(new QComboBox(loadPage), "LinePU");
    // Rows 0 to 10, so a row's index equals the number it shows; mGetTextLIne passes the index
    // itself.
    for (int i = 0; i <= 10; ++i) LinePU->addItem(QString::number(i));
    LinePU->setCurrentIndex(0);
    loadPage->place(LinePU, 207, 79, 46, 20);
    SearchBV1 = named(new QPushButton(QStringLiteral("Search"), loadPage), "SearchBV1");
    SearchBV1->setAutoDefault(false);
    // A click leaves the focus in the find field, whose text the search
    // selects, so that typing replaces it.
    SearchBV1->setFocusPolicy(Qt::TabFocus);
    loadPage->place(SearchBV1, 24, 110, 70, 22);
    SearchTF = named(new QLineEdit(loadPage), "SearchTF");
    loadPage->place(SearchTF, 96, 110, 157, 22);
    EdElStyleCB = pages::makeEdElStyleBox(loadPage, QStringLiteral("Use EdEl Sytle (Valid only in \"Load text\")."),
                                          QRect(257, 111, 275, 20));
    loadPage->place(EdElStyleCB, 257, 111, 275, 20);

    // "Setting page"
    const char* stTexts[] = {"Font", "Size", "Emphasis"};
    const QRect stRects[] = {{23, 49, 31, 20}, {220, 48, 31, 20}, {25, 83, 95, 20}};
    for (int i = 0; i < 3; ++i) {
        auto* l = named(new QLabel(QString::fromLatin1(stTexts[i]), settingPage), "ST");
        settingPage->place(l, stRects[i].x(), stRects[i].y(), stRects[i].width(), stRects[i].height());
        ST.append(l);
    }
    // The shared style controls, placed by the layout's window coordinates.
    pages::makeStyleControls(style_, settingPage, {});
    // style_ also holds the "Load text" EdEl box, so the shared style code sees it together with
    // the others.
    style_.EdElStyleCB = EdElStyleCB;
    FontPU = style_.FontPU;
    SizePU = style_.SizePU;
    EmphColPU = style_.EmphColPU;
    BoldCB = style_.BoldCB;
    ItalicCB = style_.ItalicCB;
    settingPage->place(FontPU, 61, 45, 147, 20);
    settingPage->place(SizePU, 258, 45, 73, 20);
    settingPage->place(EmphColPU, 128, 80, 80, 20);
    settingPage->place(BoldCB, 216, 83, 51, 20);
    settingPage->place(ItalicCB, 276, 83, 55, 20);

    // "Exhaustive Search"
    SearchBV = named(new QToolButton(searchPage), "SearchBV");
    SearchBV->setText(QStringLiteral("Search"));
    SearchBV->setFocusPolicy(Qt::NoFocus);
    searchPage->place(SearchBV, 461, 45, 71, 22);
    // Three term fields, with the two "and"/"or" labels in the gaps between them.
    const int findLeft[] = {26, 176, 327};
    for (int i = 0; i < 3; ++i) {
        auto* f = named(new QLineEdit(searchPage), "FindTF");
        searchPage->place(f, findLeft[i], 42, 100, 22);
        FindTF.append(f);
    }
    const int andLeft[] = {138, 285};  // AndOrST(0), AndOrST(1)
    for (int i = 0; i < 2; ++i) {
        auto* l = named(new QLabel(QStringLiteral("and"), searchPage), "AndOrST");
        l->setAlignment(Qt::AlignCenter);
        searchPage->place(l, andLeft[i], 45, 30, 20);
        AndOrST.append(l);
    }
    OrCB = named(new QCheckBox(QStringLiteral("Or"), searchPage), "OrCB");
    searchPage->place(OrCB, 176, 70, 75, 20);
    RegExCB = named(new QCheckBox(QStringLiteral("RegularExpression"), searchPage), "RegExCB");
    searchPage->place(RegExCB, 26, 70, 139, 20);
    CaseSenesitiveCB = named(
        new QCheckBox(QStringLiteral("Don't neglect case differences and diacritical marks."), searchPage),
        "CaseSenesitiveCB");
    searchPage->place(CaseSenesitiveCB, 25, 92, 396, 20);
    HitLineOnlyCB = named(new QCheckBox(QStringLiteral("Extract hit lines."), searchPage), "HitLineOnlyCB");
    searchPage->place(HitLineOnlyCB, 276, 70, 128, 20);
    WordSearchCB = named(new QCheckBox(QStringLiteral("Word search"), searchPage), "WordSearchCB");
    searchPage->place(WordSearchCB, 416, 70, 117, 20);
    auto* warning = named(new QLabel(QString::fromUtf8(kWarning), searchPage), "ST");
    {
        QPalette p = warning->palette();
        p.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
        warning->setPalette(p);
        warning->setAlignment(Qt::AlignCenter);
        warning->setWordWrap(true);
    }
    searchPage->place(warning, 15, 117, 533, 20);
    ST.append(warning);
    RevertCV = named(new QToolButton(searchPage), "RevertCV");
    RevertCV->setText(QStringLiteral("Revert"));
    RevertCV->setFocusPolicy(Qt::NoFocus);
    searchPage->place(RevertCV, 461, 92, 71, 22);

    PB = named(new QProgressBar(central), "PB");
    PB->setRange(0, 100);
    PB->setValue(0);
    PB->setTextVisible(false);
    PB->hide();
    // Starts above the bottom edge, allowing for the menu bar; eventFilter moves the bar again
    // when the central widget is resized.
    PB->setGeometry(10, height() - 23 - (menuWidget() ? menuWidget()->height() : 0), 437, 20);
    // Lets eventFilter see the central widget's Resize events.
    central->installEventFilter(this);

    // Handlers.
    connect(DicTF, &QLineEdit::textChanged, this, [this] { dicTFTextChanged(); });
    DicTF->installEventFilter(this);
    connect(DicPU, &QComboBox::currentIndexChanged, this, [this](int i) { dicPUChanged(i); });
    // activated also fires when the row already chosen is picked again, which currentIndexChanged
    // does not report.
    connect(DicPU, &QComboBox::activated, this, [this](int i) {
        // Choosing the row already chosen loads it again.
        if (justLoaded_) return;
        dicPUChanged(i);
    });
    connect(TextLIneButton, &QPushButton::clicked, this, [this] { mGetTextLIne(); });
    connect(LinePU, &QComboBox::currentIndexChanged, this, [this] {
        // Whether changing the context count quotes again depends on what the line field holds.
        if (textwin::contextChangeRequotes(utf8(LineNumTF->text()))) mGetTextLIne();
    });
    connect(LineNumTF, &QLineEdit::textChanged, this, [this] { updateDefaultButton(); });
    connect(SearchTF, &QLineEdit::textChanged, this, [this] { updateDefaultButton(); });
    // Return in any of these fields clicks whichever button updateDefaultButton chose, if any.
    for (QLineEdit* f : {DicTF, LineNumTF, SearchTF})
        connect(f, &QLineEdit::returnPressed, this, [this] { pressDefaultButton(); });
    connect(SearchBV1, &QPushButton::clicked, this, [this] { SearchBV1_Action(); });
    connect(ManipulationTB, &QTabWidget::currentChanged, this, [this](int v) { manipulationTBChanged(v); });
    connect(SearchBV, &QToolButton::clicked, this, [this] { SearchBV_Action(); });
    connect(RevertCV, &QToolButton::clicked, this, [this] { RevertCV_Action(); });
    connect(OrCB, &QCheckBox::toggled, this, [this](bool on) {
        // Both connecting labels follow the Or box.
        for (QLabel* l : AndOrST) l->setText(on ? QStringLiteral("or") : QStringLiteral("and"));
    });
    connect(RegExCB, &QCheckBox::toggled, this, [this](bool on) {
        // The two boxes exclude each other; unchecking emits toggled(false), which sets nothing,
        // so there is no loop.
        if (on) WordSearchCB->setChecked(false);
    });
    connect(WordSearchCB, &QCheckBox::toggled, this, [this](bool on) {
        if (on) RegExCB->setChecked(false);
    });
}

// ---------------------------------------------------------------------------
// "Load text"

void TextWindow::fillDicPU() {
    // Separator rows are dropped. Signals are blocked so clearing and refilling loads nothing, and
    // the index is left at -1 so no row is chosen.
    const std::vector<MenuRow> rows = mSrcMod_FillDicPU(searchFolders());
    QSignalBlocker block(DicPU);
    DicPU->clear();
    for (const MenuRow& r : rows)
        if (!r.separator) DicPU->addItem(qs(r.text));
    DicPU->setCurrentIndex(-1);
}

void TextWindow::dicTFTextChanged() {
    const QString typed = DicTF->text();
    if (typed.isEmpty()) {
        fillDicPU();
        return;
    }
    keepRowsBeginningWith(DicPU, typed);
    // When one row is left, the index is reset to -1 silently so that setting 0 always emits
    // currentIndexChanged; if the index were already 0, setting 0 would emit nothing and no text
    // would load.
    if (DicPU->count() == 1) {
        {
            QSignalBlocker block(DicPU);
            DicPU->setCurrentIndex(-1);
        }
        DicPU->setCurrentIndex(0);  // loads the text
        LineNumTF->setFocus(Qt::OtherFocusReason);
    } else if (DicPU->count() == 0) {
        // Clearing emits textChanged, which comes back here with empty text and refills the full
        // list.
        DicTF->setText(QString());  // refills the popup
    }
}

// Returns true when the key is consumed. Down from -1 selects row 0, and Up from -1 also selects 0
// because of max(0, -2).
bool TextWindow::dicTFKey(int key) {
    const int n = DicPU->count();
    switch (key) {
    case Qt::Key_Down:
        if (n > 0) DicPU->setCurrentIndex(std::min(n - 1, DicPU->currentIndex() + 1));
        return true;
    case Qt::Key_Up:
        if (n > 0) DicPU->setCurrentIndex(std::max(0, DicPU->currentIndex() - 1));
        return true;
    case Qt::Key_Backspace:
        fillDicPU();
        return false;  // the field deletes the character and filters again
    default:
        return false;
    }
}

void TextWindow::dicPUChanged(int index) {
    if (index < 0) return;  // no row selected: nothing is loaded
    justLoaded_ = true;
    // The flag stays set only until the event loop runs again, which covers the activated signal
    // of the same choice.
    QTimer::singleShot(0, this, [this] { justLoaded_ = false; });
    textwin::loadText(text, searchFolders(), utf8(DicPU->itemText(index)));
}

void TextWindow::mGetTextLIne() {
    // An index of -1 (no row chosen) is passed as 0.
    SetText(textwin::mGetTextLIne(text, utf8(LineNumTF->text()), std::max(0, LinePU->currentIndex())));
}

void TextWindow::updateDefaultButton() {
    const bool lines = !LineNumTF->text().isEmpty(), find = !SearchTF->text().isEmpty();
    // A default exists only when exactly one of the two fields has text; with both or neither
    // filled, Return does nothing.
    defaultButton_ = lines && !find ? TextLIneButton : find && !lines ? SearchBV1 : nullptr;
    TextLIneButton->setDefault(defaultButton_ == TextLIneButton);
    SearchBV1->setDefault(defaultButton_ == SearchBV1);
}

void TextWindow::pressDefaultButton() {
    if (defaultButton_) defaultButton_->click();
}

void TextWindow::SearchBV1_Action() { pages::findInPage(currentViewer(), SearchTF); }

// ---------------------------------------------------------------------------
// "Exhaustive Search"

void TextWindow::manipulationTBChanged(int value) {
    // Index 2 is the "Exhaustive Search" page; the other pages need no preparation.
    if (value != 2) return;
    if (text.pCurrentTextTitle.empty()) {
        showMessage("To execute a search, you have to load a obect file.");
        // Switching back emits currentChanged(0), which returns at the check above.
        ManipulationTB->setCurrentIndex(0);
        return;
    }
    mMakeTextArraySearch();
}

void TextWindow::mMakeTextArraySearch() {
    // The long-run state and the bar last only for the preparation; finish hides the bar.
    LongRun run(this);
    BarProgress progress(PB);
    textwin::mMakeTextArraySearch(text, searchFolders(), &progress);
}

void TextWindow::SearchBV_Action() {
    textwin::SearchOptions o;
    // At most three terms; fields not filled leave their terms at the default.
    for (int k = 0; k < 3 && k < FindTF.size(); ++k) o.terms[size_t(k)] = utf8(FindTF[k]->text());
    o.orMode = OrCB->isChecked();
    o.regex = RegExCB->isChecked();
    o.word = WordSearchCB->isChecked();
    o.caseSensitive = CaseSenesitiveCB->isChecked();
    o.hitLinesOnly = HitLineOnlyCB->isChecked();
    textwin::SearchOutcome result;
    {
        // The scope ends the long-run state before the result is shown.
        LongRun run(this);
        result = textwin::runSearch(text, o);
    }
    // When the search fails, the current page is left as it was.
    if (result.ok) SetText(result.body);
}

void TextWindow::RevertCV_Action() {
    // Unprepared lines of an edition text are not the lines it shows.
    if (textwin::refuseUnprepared(text)) return;
    SetText(textwin::revertBody(text));
}

// ---------------------------------------------------------------------------
// Pages

void TextWindow::SetText(const std::string& body) {
    // Without a current page, nothing is shown. The style is read from the controls at each call.
    if (ResultViewer* viewer = currentViewer())
        viewer->showPage(resultpage::textWindowPage(pages::pageHead(pages::currentStyle(style_)), body));
}

// ---------------------------------------------------------------------------
// Events, preferences

bool TextWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DicTF) {
        // A consumed key (Up or Down) never reaches the field.
        if (event->type() == QEvent::KeyPress) return dicTFKey(static_cast<QKeyEvent*>(event)->key());
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Coming back to the window or closing a popup keeps the typed text; any other focus
            // in clears it, which refills the list.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) DicTF->setText(QString());
        }
    } else if (watched == centralWidget() && event->type() == QEvent::Resize) {
        // The progress bar keeps its distance to the left and bottom edges.
        PB->setGeometry(10, centralWidget()->height() - 23, 437, 20);
    }
    // Events are passed on unchanged after handling, including the keys that were not consumed.
    return ResultWindowFrame::eventFilter(watched, event);
}

// "TextWindowPref": the nine lines of every result window, then RegExCB,
// OrCB, HitLineOnlyCB and WordSearchCB as 1 / -1.
std::vector<int32_t> TextWindow::preferenceValues() const {
    std::vector<int32_t> v = pages::prefValues(this, style_);
    for (const QCheckBox* box : {RegExCB, OrCB, HitLineOnlyCB, WordSearchCB})
        v.push_back(prefs::boolToSign(box->isChecked()));
    return v;
}

void TextWindow::mWritePref() { pages::writeWindowPref(kPrefFileName, preferenceValues()); }

void TextWindow::mReadPref() {
    std::vector<int32_t> values;
    // Without a readable file, the controls keep their built defaults.
    if (!pages::readWindowPref(kPrefFileName, kPrefLines, values)) return;
    pages::applyPrefValues(this, style_, values);
    // The search options in the file's order, each with its own reaction
    // (the labels follow OrCB; RegExCB and WordSearchCB exclude each other).
    QCheckBox* const boxes[] = {RegExCB, OrCB, HitLineOnlyCB, WordSearchCB};
    // Index k counts from the first line after the style lines up to the smaller of the file's
    // length and thirteen, so a short file sets only the leading boxes. setChecked fires each
    // box's toggled handler.
    for (std::size_t k = pages::kStylePrefLines; k < values.size() && k < kPrefLines; ++k)
        boxes[k - pages::kStylePrefLines]->setChecked(prefs::signToBool(values[k]));
}

void TextWindow::closeEvent(QCloseEvent* event) {
    // The preferences are written before the frame accepts the close, which also deletes the
    // window.
    mWritePref();
    ResultWindowFrame::closeEvent(event);
}

} // namespace tarsivel::ui
