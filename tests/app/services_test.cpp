// The Qt services: message boxes and questions, the long run (input dropped,
// the cancel keys, close requests, boxes that still take their OK) and the
// top-level exception guard.
#include "app_test_support.h"

#include "gui/qtservices.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <stdexcept>

using tarsivel::apptest::pumpEvents;
using tarsivel::apptest::recorder;
using tarsivel::apptest::resetRecorder;
using tarsivel::ui::LongRun;
using tarsivel::ui::QtServices;

namespace {

// A small window with a button that counts its clicks and a text field.
struct Panel {
    QWidget window;
    QPushButton* button = nullptr;
    QLineEdit* field = nullptr;
    int clicks = 0;
    Panel() {
        auto* layout = new QVBoxLayout(&window);
        button = new QPushButton("Push");
        field = new QLineEdit;
        layout->addWidget(button);
        layout->addWidget(field);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowExposed(&window, 2000);
    }
};

// Clicks a button of the message box that opens next; closes it by force
// (and records that) when none opens in time.
struct BoxClicker {
    explicit BoxClicker(QMessageBox::StandardButton button) : which(button) {}
    QMessageBox::StandardButton which;
    bool clicked = false;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    void arm() {
        QTimer::singleShot(50, qApp, [this] { attempt(0); });
    }
    void attempt(int tries) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (tries < 40) QTimer::singleShot(50, qApp, [this, tries] { attempt(tries + 1); });
            return;
        }
        text = box->text();
        icon = box->icon();
        QAbstractButton* b = box->button(which);
        if (!b) {
            box->done(-1);
            return;
        }
        QTest::mouseClick(b, Qt::LeftButton);
        if (box->isVisible()) {  // the click did not get through
            box->done(-1);
            return;
        }
        clicked = true;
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

TEST(QtServices, MessageAndQuestionAreModalBoxes) {
    QtServices qt;
    BoxClicker ok(QMessageBox::Ok);
    ok.arm();
    qt.showMessage("The work is done.");
    EXPECT_TRUE(ok.clicked);
    EXPECT_EQ(ok.text, "The work is done.");

    BoxClicker yes(QMessageBox::Ok);
    yes.arm();
    EXPECT_TRUE(qt.askOkCancel("Overwrite?"));
    EXPECT_TRUE(yes.clicked);
    EXPECT_EQ(yes.icon, QMessageBox::Critical);

    BoxClicker no(QMessageBox::Cancel);
    no.arm();
    EXPECT_FALSE(qt.askOkCancel("Overwrite?"));
    EXPECT_TRUE(no.clicked);
}

TEST(QtServices, ALongRunDropsInputButWatchesTheCancelKeys) {
    Panel panel;
    QtServices qt;
    EXPECT_FALSE(qt.cancelRequested());  // no run, no cancel
    {
        LongRun run(&panel.window);
        EXPECT_TRUE(LongRun::active());
        QTest::mouseClick(panel.button, Qt::LeftButton);
        QTest::keyClicks(panel.field, "abc");
        pumpEvents(40);
        qt.backgroundTask();
        EXPECT_EQ(panel.clicks, 0);
        EXPECT_EQ(panel.field->text(), "");
        EXPECT_FALSE(qt.cancelRequested());

        QTest::keyClick(panel.field, Qt::Key_Escape);
        pumpEvents(40);
        EXPECT_TRUE(qt.cancelRequested());
        EXPECT_TRUE(LongRun::cancelPressed());
    }
    EXPECT_FALSE(LongRun::active());
    EXPECT_FALSE(qt.cancelRequested());
    // Input works again once the run is over.
    QTest::mouseClick(panel.button, Qt::LeftButton);
    EXPECT_EQ(panel.clicks, 1);

    {
        LongRun run;
        EXPECT_FALSE(LongRun::cancelPressed());  // every run starts without a cancel
        QTest::keyClick(panel.field, Qt::Key_Period, Qt::ControlModifier);
        pumpEvents(40);
        EXPECT_TRUE(qt.cancelRequested());
    }
}

TEST(QtServices, AMessageBoxDuringALongRunStillTakesItsOk) {
    Panel panel;
    QtServices qt;
    LongRun run(&panel.window);
    BoxClicker ok(QMessageBox::Ok);
    ok.arm();
    qt.showMessage("A message during the run.");
    EXPECT_TRUE(ok.clicked);
    // The box's own Escape is not the run's cancel request.
    EXPECT_FALSE(LongRun::cancelPressed());
}

TEST(QtServices, CloseRequestsDuringALongRunReachOnlyTheOwner) {
    Panel owner;
    QWidget other;
    other.show();
    (void)QTest::qWaitForWindowExposed(&other, 2000);
    // A close request as the window system delivers it.
    auto requestClose = [](QWidget* w) {
        QCloseEvent ev;
        QSpontaneKeyEvent::setSpontaneous(&ev);
        qApp->notify(w, &ev);  // keeps the event spontaneous
        return ev.isAccepted();
    };
    {
        LongRun run(&owner.window);
        EXPECT_FALSE(requestClose(&other));
        EXPECT_TRUE(requestClose(&owner.window));
        // Closing by the program is not a user's request and is never blocked.
        EXPECT_TRUE(other.close());
        EXPECT_FALSE(other.isVisible());
    }
    other.show();
    EXPECT_TRUE(requestClose(&other));
}

TEST(ExceptionGuard, AnExceptionInAHandlerIsShownAndTheProgramGoesOn) {
    resetRecorder();
    QTimer::singleShot(0, qApp, [] { throw std::runtime_error("disk on fire"); });
    pumpEvents(20);
    ASSERT_EQ(recorder().messages.size(), 1u);
    EXPECT_NE(recorder().messages[0].find("disk on fire"), std::string::npos);

    QPushButton button("Throw");
    QObject::connect(&button, &QPushButton::clicked, [] { throw 42; });
    button.show();
    (void)QTest::qWaitForWindowExposed(&button, 2000);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(recorder().messages.size(), 2u);
    // The event loop still runs.
    bool ran = false;
    QTimer::singleShot(0, qApp, [&ran] { ran = true; });
    pumpEvents(20);
    EXPECT_TRUE(ran);
    resetRecorder();
}

// Real input arrives through the window (QWindow) first, then reaches the
// widget under the pointer or with the focus.
TEST(QtServices, ABoxOpenedDuringARunTakesInputDeliveredThroughItsWindow) {
    Panel owner;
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
