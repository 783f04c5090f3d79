/*
 * Builds a result window whose tabs each show one quotation page, with font and emphasis controls,
 * a find field and a Save button above them. pHtmlData holds each tab's HTML, indexed like the
 * tabs. SetText builds the current tab's page from the body and a head made from the current
 * style, stores it and shows it, and SaveBV_Action writes that stored string to a file. Stored
 * settings are applied when the window is built and written again when it closes.
 */
#include "readers/qtxwindow.h"

#include "core/util/files.h"
#include "core/util/services.h"
#include "pageview/resultviewer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace tarsivel::ui {

namespace {

// The one name under which the settings are both read and written, so the two always agree.
constexpr char kPrefFileName[] = "QtxWindowPref";

// Every label made here gets the same object name, while each other control gets a name of its
// own.
QLabel* label(QWidget* parent, const QString& text, const QRect& place) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("ST"));
    l->setGeometry(place);
    return l;
}

} // namespace

QtxWindow* QtxWindow::instance(bool create) {
    return singleWindow<QtxWindow>(create, [] { return new QtxWindow; });
}

// No title; the tab panel starts 87 px down; the summary labels show.
QtxWindow::QtxWindow() : ResultWindowFrame(QStringLiteral("QtxWindow"), QString(), 87, true) {
    QWidget* area = centralWidget();
    pages::StyleControls c;
    pages::makeStyleControls(c, area,
                             {QRect(52, 3, 147, 20), QRect(249, 3, 73, 20), QRect(119, 34, 80, 20),
                              QRect(207, 34, 51, 20), QRect(267, 34, 55, 20)});
    // Kept as members so that styleControls can hand them back, together with EdElStyleCB, to the
    // shared style, settings and page-head helpers.
    FontPU = c.FontPU;
    SizePU = c.SizePU;
    EmphColPU = c.EmphColPU;
    BoldCB = c.BoldCB;
    ItalicCB = c.ItalicCB;
    ST << label(area, QStringLiteral("Font"), QRect(14, 7, 31, 20))
       << label(area, QStringLiteral("Size"), QRect(211, 6, 31, 20))
       << label(area, QStringLiteral("Emphasis"), QRect(14, 34, 95, 20));

    Separator1 = new QFrame(area);
    Separator1->setObjectName(QStringLiteral("Separator1"));
    Separator1->setFrameShape(QFrame::VLine);
    Separator1->setFrameShadow(QFrame::Sunken);
    Separator1->setGeometry(329, 0, 8, 83);

    EdElStyleCB = pages::makeEdElStyleBox(area, QStringLiteral("Use EdEl style."),
                                          QRect(345, 3, 206, 20));
    // The EdEl controls start hidden, and the label stays disabled until the box is checked
    // (EdElStyleCB_Action follows the box).
    EdElStyleCB->setVisible(false);
    EdElST = new QLabel(QStringLiteral("Proper noun => Small Capital\nAbbreviation => Underline"),
                        area);
    EdElST->setObjectName(QStringLiteral("EdElST"));
    QFont small = EdElST->font();
    small.setPixelSize(12);
    EdElST->setFont(small);
    EdElST->setGeometry(352, 26, 190, 36);
    EdElST->setVisible(false);
    EdElST->setEnabled(false);
    connect(EdElStyleCB, &QCheckBox::toggled, this, [this] { EdElStyleCB_Action(); });

    SaveBV = new QPushButton(QStringLiteral("Save"), area);
    SaveBV->setObjectName(QStringLiteral("SaveBV"));
    SaveBV->setAutoDefault(false);
    SaveBV->setGeometry(491, 66, 60, 22);
    connect(SaveBV, &QPushButton::clicked, this, [this] { SaveBV_Action(); });

    SearchBV = new QPushButton(QStringLiteral("Search"), area);
    SearchBV->setObjectName(QStringLiteral("SearchBV"));
    SearchBV->setAutoDefault(false);
    // A click leaves the focus in the find field, whose text the search
    // selects, so that typing replaces it.
    SearchBV->setFocusPolicy(Qt::TabFocus);
    SearchBV->setGeometry(14, 66, 60, 22);
    connect(SearchBV, &QPushButton::clicked, this, [this] { SearchBV_Action(); });

    SearchTF = new QLineEdit(area);
    SearchTF->setObjectName(QStringLiteral("SearchTF"));
    SearchTF->setGeometry(77, 66, 245, 22);
    connect(SearchTF, &QLineEdit::textChanged, this, [this] { SearchTF_TextChange(); });
    // Return in the field presses the default button (a main window has no
    // dialog default button of its own).
    connect(SearchTF, &QLineEdit::returnPressed, this, [this] {
        if (SearchBV->isDefault()) SearchBV->click();
    });

    // One empty entry for the first tab; pageAdded appends one for each tab added, and SetText
    // resizes to pTabPanelCount, so currentPage() indexes an existing entry.
    pHtmlData.assign(1, std::string());
    // The open event: placed beside the main window with one page by the
    // frame; then the stored place and settings.
    mReadPref();
}

QtxWindow::~QtxWindow() { forgetWindow(this); }

pages::StyleControls QtxWindow::styleControls() const {
    return {FontPU, SizePU, EmphColPU, BoldCB, ItalicCB, EdElStyleCB};
}

void QtxWindow::SetText(const std::string& body) {
    const int p = currentPage();
    // With no current tab, or one without a view, nothing is stored or shown.
    if (p < 0 || p >= TextView.size()) return;
    // Resized before indexing, so a tab count that has changed since the last call never indexes
    // past the end.
    pHtmlData.resize(size_t(pTabPanelCount));
    pHtmlData[size_t(p)] =
        resultpage::quotationPage(pages::pageHead(pages::currentStyle(styleControls())), body);
    // The view shows the stored string, the same one mSavePage writes for this tab.
    TextView[p]->showPage(pHtmlData[size_t(p)]);
}

void QtxWindow::SetInfo(const QString& info) {
    const int p = currentPage();
    if (p >= 0 && p < InfoST.size()) InfoST[p]->setText(info);
}

void QtxWindow::pageAdded(int index) {
    (void)index;
    // The entry always goes at the end, whatever index is.
    pHtmlData.emplace_back();
}

void QtxWindow::SearchBV_Action() { pages::findInPage(currentViewer(), SearchTF); }

// Search is the default button only while the field has text, so Return in an empty field does
// nothing (the returnPressed handler checks isDefault).
void QtxWindow::SearchTF_TextChange() { SearchBV->setDefault(!SearchTF->text().isEmpty()); }

void QtxWindow::EdElStyleCB_Action() { EdElST->setEnabled(EdElStyleCB->isChecked()); }

QtxWindow::SaveFileChooser& QtxWindow::saveFileChooser() {
    // Returned by reference, so a caller can assign another chooser; this one opens a save dialog
    // at the suggested name in the home folder and returns an empty string when cancelled.
    static SaveFileChooser chooser = [](QWidget* parent, const QString& suggested) {
        return QFileDialog::getSaveFileName(parent, QString(), QDir::home().filePath(suggested));
    };
    return chooser;
}

void QtxWindow::SaveBV_Action() {
    const QString chosen = saveFileChooser()(this, QStringLiteral("text.html"));
    if (chosen.isEmpty()) return;  // cancelled: nothing is written or shown
    mSavePage(std::filesystem::path(QFile::encodeName(chosen).toStdString()));
}

bool QtxWindow::mSavePage(const std::filesystem::path& file) {
    const int p = currentPage();
    static const std::string empty;
    // Without a current tab or its entry, an empty page is written.
    const std::string& page = p >= 0 && size_t(p) < pHtmlData.size() ? pHtmlData[size_t(p)] : empty;
    std::string error;
    // The user chose to replace the file: in a folder that takes no new file
    // it is written over in place.
    if (writeFileAtomically(file, page, error, WhenNoTemporaryFile::WriteInPlace)) return true;
    // A failed write is reported with the writer's error text, and the call returns false.
    services().showMessage("The page could not be saved. " + error);
    return false;
}

void QtxWindow::mWritePref() {
    pages::writeWindowPref(kPrefFileName, pages::prefValues(this, styleControls()));
}

void QtxWindow::mReadPref() {
    std::vector<int32_t> values;
    // Values are applied only when they were read; otherwise the controls keep the settings made
    // above.
    if (pages::readWindowPref(kPrefFileName, pages::kStylePrefLines, values))
        pages::applyPrefValues(this, styleControls(), values);
}

void QtxWindow::closeEvent(QCloseEvent* event) {
    // The settings are written before the frame handles the close.
    mWritePref();
    ResultWindowFrame::closeEvent(event);
}

} // namespace tarsivel::ui
