// The regular-expression test window, shown by the main window's hidden
// button: both columns on the sample verse.
#include "app_test_support.h"

#include "dialogs/window1.h"
#include "mainwindow/mainwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <gtest/gtest.h>

using tarsivel::ui::MainWindow;
using tarsivel::ui::Window1;

namespace {

TEST(Window1Test, HiddenButtonShowsItAndBothColumnsSelectTheFirstMatch) {
    tarsivel::apptest::resetRecorder();
    MainWindow* main = MainWindow::instance();
    EXPECT_FALSE(main->PushButton1->isVisibleTo(main));
    main->PushButton1->click();
    QPointer<Window1> w = Window1::instance(false);
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("名称未設定"));
    EXPECT_EQ(w->centralWidget()->size(), QSize(986, 408));
    EXPECT_EQ(w->Label2->text(), "MBS");
    const QString sample = w->TA[0]->toPlainText();
    EXPECT_TRUE(sample.startsWith("0001\tCARLES li reis, nostre em\\per|[er]e magnes,\n"));
    EXPECT_EQ(w->TA[1]->toPlainText(), sample);

    auto press = [&w](int column, const QString& pattern) {
        w->TF[column]->setText(pattern);
        w->Bt[column]->click();
    };
    auto selection = [&w](int column) {
        const QTextCursor c = w->TA[column]->textCursor();
        return std::make_pair(c.selectionStart(), c.selectedText());
    };
    const int marsilie = int(sample.indexOf("MARSILIE"));
    for (int column : {0, 1}) {
        press(column, "MARSILIE");
        EXPECT_EQ(w->ST[column]->text(), "MARSILIE");
        EXPECT_EQ(selection(column), std::make_pair(marsilie, QString("MARSILIE")));
        press(column, QString::fromUtf8("¥w+"));
        EXPECT_EQ(w->ST[column]->text(), "0001");
    }
    // Left: case-sensitive; no match empties the label, caret at 0.
    press(0, "marsilie");
    EXPECT_EQ(w->ST[0]->text(), "");
    EXPECT_EQ(selection(0), std::make_pair(0, QString()));
    // Right: ignores case; no match changes nothing, nor does a bad pattern.
    press(1, "marsilie");
    EXPECT_EQ(w->ST[1]->text(), "MARSILIE");
    press(1, "zzzz");
    EXPECT_EQ(w->ST[1]->text(), "MARSILIE");
    EXPECT_EQ(selection(1), std::make_pair(marsilie, QString("MARSILIE")));
    EXPECT_TRUE(tarsivel::apptest::recorder().messages.empty());
    press(1, "(");
    EXPECT_EQ(w->ST[1]->text(), "MARSILIE");
    EXPECT_EQ(tarsivel::apptest::recorder().messages.size(), 1u);
    press(0, "(");
    EXPECT_EQ(tarsivel::apptest::recorder().messages.back(), "failed to compile: Bad regular expression");
    EXPECT_EQ(w->ST[0]->text(), "");

    // An edited sample is searched as it stands (a character outside the
    // BMP counts once in the match but twice in the area's positions).
    w->TA[1]->setPlainText(QString::fromUtf8("\xF0\x9D\x84\x9E x MARSILIE"));
    press(1, "MARSILIE");
    EXPECT_EQ(selection(1), std::make_pair(5, QString("MARSILIE")));

    // One window; closing it ends it and the next starts afresh.
    main->PushButton1_Action();
    EXPECT_EQ(Window1::instance(false), w.data());
    w->close();
    tarsivel::apptest::pumpEvents();
    EXPECT_TRUE(w.isNull());
    main->PushButton1_Action();
    ASSERT_NE(Window1::instance(false), nullptr);
    EXPECT_EQ(Window1::instance(false)->ST[0]->text(), QString::fromUtf8("名称未設定"));
    delete main;
    tarsivel::apptest::closeAllWindows();
}

} // namespace
