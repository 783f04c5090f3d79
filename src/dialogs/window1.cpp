/*
 * Builds the two-column test window and, when a column's button is pressed, runs that column's
 * pattern against its sample text. Only one window is kept, through a guarded pointer: instance()
 * creates it on demand, WA_DeleteOnClose destroys it when it is closed, and the destructor clears
 * the pointer so the next call builds a new window. Bt_Action turns the sample into the UTF-8
 * string the matchers take and calls the matcher for that column. It then turns the result's
 * character offsets back into UTF-16 positions to set the selection.
 */
#include "dialogs/window1.h"

#include "gui/menubar.h"
#include "core/search/regextest.h"
#include "core/util/utf16.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>

namespace tarsivel::ui {

namespace {

// The QPointer resets itself to null when the window is destroyed, so together with the
// destructor's own reset, instance() never hands out a deleted window.
QPointer<Window1>& current() {
    static QPointer<Window1> w;
    return w;
}

const QString kUntitled = QStringLiteral("名称未設定");

// The text of an area as the columns search it: line ends as LF, no-break
// spaces kept.
std::string areaText(const QPlainTextEdit* area) {
    // toRawText keeps no-break spaces where toPlainText would turn them into plain spaces; block
    // ends come back as U+2029 and are mapped below.
    QString t = area->document()->toRawText();
    t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    t.replace(QChar::LineSeparator, QLatin1Char('\n'));
    // toStdString gives UTF-8, the encoding the matchers receive.
    return t.toStdString();
}

// The UTF-16 position of a character offset (a character outside the Basic
// Multilingual Plane is two UTF-16 units).
int utf16Position(const QString& text, int32_t chars) {
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    qsizetype i = 0;
    // Each step advances by the UTF-16 units of the character at i; the i < size bound clamps an
    // offset past the end to the text's length. Example: "a" followed by one non-BMP character,
    // chars = 2 gives 1 + 2 = 3.
    for (; chars > 0 && i < text.size(); --chars) i += utf16::unitsAt(units, text.size(), i);
    return int(i);
}

} // namespace

Window1* Window1::instance(bool create) {
    // With create = false no window is ever built; the caller gets the existing one or nullptr.
    if (!current() && create) current() = new Window1;
    return current();
}

Window1::Window1() {
    installMenuBar(this);  // the menu bar stays
    // Closing deletes the window, which lets the destructor clear current() so instance() starts
    // afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kUntitled);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    auto* central = new QWidget(this);
    central->setMinimumSize(64, 64);
    setCentralWidget(central);

    const QString sample = QString::fromStdString(regexTestSampleText());
    const int left[2] = {14, 451};
    const int buttonLeft[2] = {14, 459};
    for (int i = 0; i < 2; ++i) {
        TF[i] = new QLineEdit(central);
        TF[i]->setGeometry(left[i], 181, 262, 22);
        TA[i] = new QPlainTextEdit(central);
        TA[i]->setGeometry(left[i], 14, 425, 155);
        TA[i]->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        TA[i]->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        {
            // The selection is hidden while the area has no focus.
            QPalette p = TA[i]->palette();
            p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Inactive, QPalette::Base));
            p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Inactive, QPalette::Text));
            TA[i]->setPalette(p);
        }
        TA[i]->setPlainText(sample);
        ST[i] = new QLabel(kUntitled, central);
        ST[i]->setGeometry(left[i], 215, 262, 20);
        Bt[i] = new QPushButton(kUntitled, central);
        Bt[i]->setGeometry(buttonLeft[i], 255, 80, 20);
        // i is captured by value, so each button reports its own column.
        connect(Bt[i], &QPushButton::clicked, this, [this, i] { Bt_Action(i); });
    }
    Label1 = new QLabel(QStringLiteral("RegEx class"), central);
    Label1->setGeometry(469, 325, 100, 20);
    Label2 = new QLabel(QStringLiteral("MBS"), central);
    Label2->setGeometry(20, 334, 100, 20);
    QWidget* order[] = {TF[0], TA[0], ST[0], Bt[0], TF[1], TA[1], ST[1], Bt[1], Label1, Label2};
    // Chains the widgets pairwise, giving the Tab key the order listed.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

    // The menu bar's height is added so that the central area itself keeps the full 408 pixels.
    resize(986, 408 + (menuWidget() ? menuWidget()->sizeHint().height() : 0));
}

Window1::~Window1() {
    // Cleared only when it still points at this window, so another window's pointer is never lost.
    if (current() == this) current() = nullptr;
}

void Window1::Bt_Action(int i) {
    // Any index other than 0 or 1 is ignored, since it would index past the two-element arrays.
    if (i < 0 || i > 1) return;
    const std::string text = areaText(TA[i]);
    const std::string pattern = TF[i]->text().toStdString();
    const RegexTestResult r = i == 0 ? regexTestSharedMatcher(text, pattern) : regexTestFramework(text, pattern);
    // When the matcher reports no change, the label and the selection are left as they were.
    if (!r.changed) return;
    ST[i]->setText(QString::fromStdString(r.match));
    // Each separator was replaced by a single LF, one unit for one unit, so positions in this
    // string line up with positions in the document.
    const QString shown = QString::fromStdString(text);
    const int start = utf16Position(shown, r.start);
    const int end = utf16Position(shown, r.start + r.length);
    QTextCursor cursor(TA[i]->document());
    cursor.setPosition(start);
    // KeepAnchor extends the selection from start to end instead of just moving the cursor.
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    TA[i]->setTextCursor(cursor);
}

} // namespace tarsivel::ui
