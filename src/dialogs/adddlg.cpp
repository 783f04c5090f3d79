/*
 * Builds and runs the single Narrow-down dialog: five mode buttons that act as one choice, a
 * search field, a progress bar and a Close button, all at fixed places. instance() holds at most
 * one dialog through a guarded pointer. A mode button writes its number into SearchTypeST, and
 * Search reads that number back and passes it with the term to links().narrow. Close() hides the
 * dialog and schedules its deletion. While a long run is active, a close from the window system
 * asks for a cancel instead.
 */
#include "dialogs/adddlg.h"

#include "gui/qtservices.h"
#include "core/util/numbers.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace tarsivel::ui {

namespace {

// A QPointer goes null when the dialog is destroyed, so a deleted dialog is never handed out.
QPointer<AddDlg>& current() {
    static QPointer<AddDlg> d;
    return d;
}

// Without focus, so clicking a mode leaves the keyboard in the search field; only the left edge
// differs between the five buttons.
QToolButton* modeButton(QWidget* parent, const QString& caption, int left, bool down) {
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setCheckable(true);
    b->setChecked(down);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setGeometry(left, 8, 50, 22);
    return b;
}

} // namespace

AddDlg* AddDlg::instance(bool create) {
    // With create false no dialog is made, and null may come back.
    if (!current() && create) current() = new AddDlg(links().owner ? links().owner() : nullptr);
    return current();
}

void AddDlg::Show() {
    // Placed only when not yet visible, so an open dialog keeps its place; e.g. an owner centred
    // at x 600 with top 100 puts a 377-wide dialog at 412, 180.
    if (!isVisible() && parentWidget()) {
        // Over its owner, a little below its top.
        const QRect owner = parentWidget()->window()->frameGeometry();
        move(owner.center().x() - width() / 2, owner.top() + 80);
    }
    show();
    raise();
    activateWindow();
}

void AddDlg::Close() {
    // Cleared at once, so instance(true) makes a new dialog even before deleteLater runs.
    if (current() == this) current() = nullptr;
    // Hidden and deleted directly: close() would come back through reject(),
    // which would close again.
    hide();
    deleteLater();
}

AddDlg::AddDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint) {
    setObjectName(QStringLiteral("AddDlg"));
    // A close that reaches QDialog's handling also deletes the dialog, and the destructor then
    // clears current().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Narrow-down"));
    setWindowModality(Qt::ApplicationModal);
    setMinimumSize(64, 64);
    resize(377, 277);

    ModeVBIntegral = modeButton(this, QStringLiteral("Integr."), 13, false);
    ModeVBStart = modeButton(this, QStringLiteral("Prefix"), 65, true);
    ModeVBContain = modeButton(this, QStringLiteral("Anywh."), 118, false);
    ModeVBEnd = modeButton(this, QStringLiteral("Suffix"), 171, false);
    ModeVBRegEx = modeButton(this, QStringLiteral("RegEx"), 224, false);
    // The lambdas read SearchTypeST only when clicked, after the label below exists; Prefix,
    // checked at first, matches the label's starting "1".
    const std::pair<QToolButton*, const char*> modes[] = {
        {ModeVBIntegral, "0"}, {ModeVBStart, "1"}, {ModeVBContain, "2"}, {ModeVBEnd, "3"}, {ModeVBRegEx, "4"}};
    for (const auto& [button, type] : modes) {
        connect(button, &QToolButton::clicked, this, [this, button, type] {
            mResetMode(button);
            SearchTypeST->setText(QString::fromLatin1(type));
        });
    }

    SearchTypeST = new QLabel(QStringLiteral("1"), this);
    SearchTypeST->setGeometry(280, 6, 51, 20);

    SearchTF = new QLineEdit(this);
    SearchTF->setGeometry(13, 40, 261, 22);

    SearchBT = new QPushButton(QStringLiteral("Search"), this);
    SearchBT->setDefault(true);
    SearchBT->setAutoDefault(true);
    SearchBT->setGeometry(297, 40, 69, 20);
    connect(SearchBT, &QPushButton::clicked, this, &AddDlg::SearchBT_Action);

    PB = new QProgressBar(this);
    PB->setRange(0, 100);
    PB->setValue(0);
    PB->setTextVisible(false);
    PB->setGeometry(13, 72, 353, 20);

    ST = new QLabel(QStringLiteral("\tUse this dialog, to narrow down the hit items. You can get only the items which "
                                   "contains also the word which you input on this dialog.\n"
                                   "\tThis process needs relatively much time. You can cancel it by pushing the "
                                   "\"esc\" button on your keyboard."),
                    this);
    ST->setTextFormat(Qt::PlainText);
    ST->setWordWrap(true);
    ST->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    {
        QPalette p = ST->palette();
        p.setColor(QPalette::WindowText, QColor(0x40, 0x00, 0x80));
        ST->setPalette(p);
    }
    ST->setGeometry(13, 98, 353, 130);

    CloseBT = new QPushButton(QStringLiteral("Close"), this);
    CloseBT->setAutoDefault(false);
    CloseBT->setGeometry(13, 240, 80, 20);
    connect(CloseBT, &QPushButton::clicked, this, [this] { Close(); });

    SearchTF->setFocus(Qt::OtherFocusReason);
}

AddDlg::~AddDlg() {
    if (current() == this) current() = nullptr;
}

void AddDlg::mResetMode(QToolButton* button) {
    // Unchecks all five, then checks the clicked one, so exactly one mode stays on even when the
    // click had just unchecked it.
    for (QToolButton* b : {ModeVBContain, ModeVBEnd, ModeVBIntegral, ModeVBRegEx, ModeVBStart}) b->setChecked(false);
    button->setChecked(true);
    update();
}

void AddDlg::SearchBT_Action() {
    const QString term = SearchTF->text();
    if (term.isEmpty()) return;
    // The label's text, "0" to "4", is turned back into the search type.
    const int type = numbers::leadingInt(SearchTypeST->text().toStdString());
    // With no narrow handler set, Search does nothing.
    if (links().narrow) links().narrow(term, type);
}

void AddDlg::reject() { Close(); }

void AddDlg::closeEvent(QCloseEvent* event) {
    // Only a close from the window system becomes a cancel; a close from code passes through, so
    // the run can shut the dialog when it stops.
    if (LongRun::active() && event->spontaneous()) {
        LongRun::requestCancel();  // the run closes the dialog when it stops
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace tarsivel::ui
