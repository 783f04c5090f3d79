// Input as the window system delivers it: through the window (QWindow)
// first, then to the widget under the pointer or with the focus.
#include "app_test_support.h"

#include "app/qtservices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using tarsivel::apptest::pumpEvents;
using tarsivel::ui::LongRun;
using tarsivel::ui::QtServices;

namespace {

struct Owner {
    QWidget window;
    QPushButton* button = nullptr;
    int clicks = 0;
    Owner() {
        auto* layout = new QVBoxLayout(&window);
        button = new QPushButton("Push");
        layout->addWidget(button);
        layout->addWidget(new QLineEdit);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        window.activateWindow();
        (void)QTest::qWaitForWindowExposed(&window, 2000);
    }
};

// Answers the next message box through its window, the way a real click or
// key arrives; closes the box by force (and says so) when that is dropped.
struct WindowAnswer {
    enum class How { Click, Return };
    explicit WindowAnswer(How h) : how(h) {}
    How how;
    bool answered = false;
    void arm() {
        QTimer::singleShot(50, qApp, [this] { attempt(0); });
    }
    void attempt(int tries) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QWindow* win = box ? box->windowHandle() : nullptr;
        if (!win || !win->isExposed()) {
            if (tries < 60) QTimer::singleShot(50, qApp, [this, tries] { attempt(tries + 1); });
            else if (box) box->done(-1);
            return;
        }
        if (how == How::Click) {
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            const QPoint at = ok->mapTo(box, ok->rect().center());
            QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, at);
        } else {
            QTest::keyClick(win, Qt::Key_Return);
        }
        QTimer::singleShot(300, qApp, [this, box = QPointer<QMessageBox>(box)] {
            if (box && box->isVisible()) {  // the answer did not get through
                box->done(-1);
                return;
            }
            answered = true;
        });
    }
};

} // namespace

TEST(ReviewLongRunInput, AMessageBoxTakesARealClickAndKeyDuringARun) {
    Owner owner;
    QtServices qt;
    LongRun run(&owner.window);
    for (WindowAnswer::How how : {WindowAnswer::How::Click, WindowAnswer::How::Return}) {
        WindowAnswer answer(how);
        answer.arm();
        qt.showMessage("The work is done.");
        pumpEvents(350);
        EXPECT_TRUE(answer.answered) << (how == WindowAnswer::How::Click ? "click" : "Return");
    }
    // Input to the owner's window is still dropped, and a real Escape to it is
    // the cancel request.
    const QPoint at = owner.button->mapTo(&owner.window, owner.button->rect().center());
    QTest::mouseClick(owner.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    pumpEvents(40);
    EXPECT_EQ(owner.clicks, 0);
    EXPECT_FALSE(LongRun::cancelPressed());
    QTest::keyClick(owner.window.windowHandle(), Qt::Key_Escape);
    pumpEvents(40);
    EXPECT_TRUE(qt.cancelRequested());
}
