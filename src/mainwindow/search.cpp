// Search controls, word list and result area of a main-window page: the
// search-type buttons, OK, the keys routed to the search field, choosing a
// word, and the word list and the result area as plain data.
#include "mainwindow/mainwindow.h"
#include "mainwindow/wordlistmodel.h"

#include <QPlainTextEdit>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>

namespace tarsivel::ui {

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
