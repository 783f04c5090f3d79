// Search controls, word list and result area of a main-window page: the
// search-type buttons, OK, the keys routed to the search field, choosing a
// word, the word list and the result area as plain data, and the hidden
// button that shows the regular-expression test window.
#include "mainwindow/mainwindow.h"
#include "mainwindow/wordlistmodel.h"

#include "gui/qtservices.h"
#include "gui/session.h"
#include "core/search/search.h"
#include "core/util/matcher.h"
#include "core/util/numbers.h"
#include "gui/waitdialog.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

namespace tarsivel::ui {

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

// The number a label holds (an empty or non-numeric text gives 0).
int labelNumber(const QLabel* label) { return numbers::leadingInt(utf8(label->text())); }

} // namespace

// ---------------------------------------------------------------------------
// Search type

void MainWindow::mResetMode(QToolButton* button) {
    MainPage* pg = page(currentPage());
    if (!pg) return;
    for (QToolButton* b : {pg->ModeVBContain, pg->ModeVBEnd, pg->ModeVBIntegral, pg->ModeVBRegEx, pg->ModeVBStart})
        b->setChecked(false);
    button->setChecked(true);
    pg->update();
}

void MainWindow::ModeVB_Action(MainPage*, QToolButton* button, int searchType) {
    mResetMode(button);
    // The page shown: only its buttons can be clicked.
    if (MainPage* shown = page(currentPage())) shown->SearchTypeST->setText(QString::number(searchType));
}

// ---------------------------------------------------------------------------
// Running a search

void MainWindow::OK_Action(MainPage* pg) {
    LongRun run(this);
    WaitDialog::Show();
    // Closed at the end whatever happens, a failure included.
    struct CloseWait {
        ~CloseWait() { WaitDialog::Close(); }
    } closeWait;

    const int dicMode = labelNumber(pg->DicModeST);
    const int searchType = labelNumber(pg->SearchTypeST);
    pg->wordList->clear();
    WordListRows rows;
    mSrcMod_GetIndex_0Manager(searchState(), searchFolders(), utf8(pg->DicNameTF->text()),
                              utf8(pg->SearchTF->text()), rows, dicMode, searchType, -1);
    pg->wordList->setRows(std::move(rows.rows));  // one reset, whatever the number of rows
    pg->IndexLB->scrollToTop();

    const int count = pg->wordListRowCount();
    pg->ListCountST->setText(QString::number(count));
    if (count != 0) pg->IndexLB->setFocus(Qt::OtherFocusReason);  // no row is selected
}

// ---------------------------------------------------------------------------
// Choosing a word

void MainWindow::IndexLB_Change(MainPage* pg) {
    const QModelIndexList selected = pg->IndexLB->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    const std::string reference = pg->wordListReference(selected.front().row());
    // Reading the text and quoting poll the cancel request; other input is
    // dropped meanwhile.
    LongRun run(this);
    pg->setResultAreaText(std::string());
    pg->insertResultText(mSrcMod_GetText(searchState(), searchFolders(), {reference}));
    mGetAllQtx();
}

// ---------------------------------------------------------------------------
// Keys and focus

bool MainWindow::routeKeyToSearchField(MainPage* pg, QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString key = event->text();
    if (mStrMod_IsLowerOrNumeric(utf8(key))) {
        pg->SearchTF->setFocus(Qt::OtherFocusReason);
        pg->SearchTF->selectAll();
        pg->SearchTF->insert(key);  // replaces the selection; the insertion point follows it
    }
    return true;
}

bool MainWindow::IndexLB_KeyDown(MainPage* pg, QKeyEvent* event) { return routeKeyToSearchField(pg, event); }

bool MainWindow::TextTA_KeyDown(MainPage* pg, QKeyEvent* event) { return routeKeyToSearchField(pg, event); }

bool MainWindow::SearchTF_KeyDown(MainPage* pg, QKeyEvent* event) {
    if (event->key() != Qt::Key_Tab) return false;
    pg->SearchTF->selectAll();
    return true;
}

void MainWindow::SearchTF_GotFocus(MainPage* pg, Qt::FocusReason reason) {
    // The focus that comes back when a menu or the field's context menu
    // closes is no new visit: the chosen command acts on the selection the
    // field had.
    if (reason == Qt::PopupFocusReason) return;
    pg->SearchTF->selectAll();
    // A click places the cursor after the focus arrives: select again once
    // the press has been handled.
    if (reason == Qt::MouseFocusReason) {
        QLineEdit* field = pg->SearchTF;
        QTimer::singleShot(0, field, [field] {
            if (field->hasFocus()) field->selectAll();
        });
    }
}

bool MainWindow::searchControlsEvent(MainPage* pg, QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Return and Enter in the page's text fields press its OK, the
        // page's default button (a QMainWindow gives Return to none).
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (isReturn && (watched == pg->SearchTF || watched == pg->DicTF || watched == pg->DicGroupTF ||
                         watched == pg->DicNameTF)) {
            pg->OK->click();
            return true;
        }
        if (watched == pg->SearchTF) return SearchTF_KeyDown(pg, key);
        if (watched == pg->IndexLB) return IndexLB_KeyDown(pg, key);
        if (watched == pg->TextTA) return TextTA_KeyDown(pg, key);
        return false;
    }
    if (type == QEvent::FocusIn && watched == pg->SearchTF)
        SearchTF_GotFocus(pg, static_cast<QFocusEvent*>(event)->reason());
    return false;
}

void MainWindow::PushButton1_Action() {
    if (links().showRegexTestWindow) links().showRegexTestWindow();
}

// ---------------------------------------------------------------------------
// The word list and the result area as plain data

int MainPage::wordListRowCount() const { return wordList->rowCount(); }

std::string MainPage::wordListReference(int row) const { return wordList->reference(row); }

std::string MainPage::resultAreaText() const {
    // The raw text keeps no-break spaces; blocks are joined by the paragraph
    // separator, which reads back as LF.
    QString text = TextTA->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text.toStdString();
}

void MainPage::setResultAreaText(const std::string& text) {
    TextTA->setPlainText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void MainPage::insertResultText(const std::string& text) {
    QTextCursor cursor(TextTA->document());
    cursor.movePosition(QTextCursor::Start);
    TextTA->setTextCursor(cursor);
    mCntMod_ResetTextAreaStyle(TextTA);
    TextTA->insertPlainText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    cursor.movePosition(QTextCursor::Start);
    TextTA->setTextCursor(cursor);
    TextTA->ensureCursorVisible();
}

void mCntMod_ResetTextAreaStyle(QPlainTextEdit* area) {
    if (!area) return;
    QTextCharFormat f;
    f.setFont(area->font(), QTextCharFormat::FontPropertiesAll);
    f.setFontItalic(false);
    f.setFontWeight(QFont::Normal);
    f.setFontUnderline(false);
    f.setForeground(QColor(0, 0, 0));
    area->setCurrentCharFormat(f);
}

} // namespace tarsivel::ui
