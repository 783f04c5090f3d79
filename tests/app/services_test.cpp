// The Qt services: message boxes and questions, the long run (input dropped,
// the cancel keys, close requests, boxes that still take their OK) and the
// top-level exception guard.
#include "app_test_support.h"

#include "app/qtservices.h"

#include <QAbstractButton>
#include <QCloseEvent>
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
