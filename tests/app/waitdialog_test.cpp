// The wait notice: one instance while it lives, its texts, hide and close,
// and the keyboard it leaves with the window that had it.
#include "app_test_support.h"

#include "gui/waitdialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

using tarsivel::ui::WaitDialog;

TEST(WaitDialog, ShowTwiceIsOneNoticeHideKeepsItCloseEndsIt) {
    WaitDialog::Show();
    QPointer<WaitDialog> first = WaitDialog::instance(false);
    ASSERT_FALSE(first.isNull());
    WaitDialog::Show();
    EXPECT_EQ(WaitDialog::instance(false), first.data());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->size(), QSize(284, 102));
    EXPECT_TRUE(first->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(first->Label1->text(), "Wait a moment.");
    EXPECT_TRUE(first->Label1->font().bold());
    EXPECT_EQ(first->Label2->text(),
              "Now searching.\nYou can cancel this proces with \n"
              "Cnt + period (Win)/Cmd + period (Mac)");

    // Nothing is clipped with this system's fonts.
    for (QLabel* l : {first->Label1, first->Label2}) {
        EXPECT_LE(l->sizeHint().width(), l->width());
        EXPECT_LE(l->sizeHint().height(), l->height());
        EXPECT_TRUE(first->rect().contains(l->geometry()));
    }

    WaitDialog::Hide();
    EXPECT_FALSE(first->isVisible());
    WaitDialog::Show();
    EXPECT_EQ(WaitDialog::instance(false), first.data());
    EXPECT_TRUE(first->isVisible());

    WaitDialog::Close();
    tarsivel::apptest::pumpEvents();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(WaitDialog::instance(false), nullptr);
    WaitDialog::Show();
    ASSERT_NE(WaitDialog::instance(false), nullptr);
    EXPECT_EQ(WaitDialog::instance(false)->Label1->text(), "Wait a moment.");
    WaitDialog::Close();
    tarsivel::apptest::pumpEvents();
}

// The offscreen platform activates every window it shows, the notice too:
// the window that had the keyboard must have it back, its control focused,
// while the notice is up and once it is hidden or closed.
TEST(WaitDialog, TheActiveWindowKeepsTheKeyboard) {
    QWidget window;
    auto* field = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    tarsivel::apptest::pumpEvents(20);
    ASSERT_EQ(QApplication::focusWidget(), field);

    const struct {
        const char* step;
        void (*act)();
    } steps[] = {{"shown", WaitDialog::Show}, {"hidden", WaitDialog::Hide},
                 {"shown again", WaitDialog::Show}, {"closed", WaitDialog::Close}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        tarsivel::apptest::pumpEvents();
        EXPECT_EQ(QApplication::activeWindow(), &window);
        EXPECT_EQ(QApplication::focusWidget(), field);
    }
}
