// The wait notice: one instance while it lives, its texts, hide and close.
#include "app_test_support.h"

#include "dialogs/waitdialog.h"

#include <QLabel>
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
