// "L/T ☞", "List ☞" and "Text Window" of a main-window page: the text lines
// of every listed word and their quotation page in the quotation window.
#include "result_area_fixture.h"

#include "gui/qtservices.h"
#include "gui/waitdialog.h"
#include "readers/qtxwindow.h"
#include "readers/textwindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

using namespace tarsivel::ui;
using namespace tarsivel::apptest;

namespace {

const std::string kReisArea = "reis\t(Eneas)\t[1]\t\t1\n\nreis\t(Roland)\t[2]\t\t1, 4\n\n";

bool waitHidden() {
    WaitDialog* d = WaitDialog::instance(false);
    return !d || !d->isVisible();
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class QuotationTest : public ResultAreaTest {};

// Stands for a window manager that activates every new window once it is
// mapped (Xvfb has none; the offscreen platform does it by itself).
class ActivatesNewWindows : public QObject {
public:
    ActivatesNewWindows() { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && w && w->isWindow() && qobject_cast<QtxWindow*>(w))
            QTimer::singleShot(50, w, [w] { w->activateWindow(); });
        return false;
    }
};

TEST_F(QuotationTest, ListAndQuoteEveryWordKeepingTheFocus) {
    MainWindow* w = shownWindow();
    MainPage* p = w->page(0);
    p->SearchTF->setText("reis");
    p->SearchTF->setFocus(Qt::OtherFocusReason);
    listWords(p, 0, "reis");
    ASSERT_EQ(p->wordListRowCount(), 2);
    p->setResultAreaText("earlier text\n\n");
    p->setLineBVValue(0);
    ASSERT_EQ(QtxWindow::instance(false), nullptr);

    ActivatesNewWindows windowManager;
    p->TextListAllBV->click();
    EXPECT_EQ(p->resultAreaText(), kReisArea);
    QtxWindow* q = QtxWindow::instance(false);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->isVisible());
    EXPECT_EQ(q->InfoST[0]->text().toStdString(), "reis in All  : 2 articles, 3 cases.");
    const std::string page = q->pHtmlData[0];
    EXPECT_NE(page.find("<p><articletitle>\u00ABreis\u00BB in Eneas</articletitle></p>1 cases.\n"), std::string::npos);
    EXPECT_NE(page.find("<p><articletitle>\u00ABreis\u00BB in Roland</articletitle></p>2 cases.\n"), std::string::npos);
    EXPECT_EQ(count(page, "<p class=\"p1\">"), 3u);
    EXPECT_EQ(count(page, "<br>"), 3u);  // context size 0: the hit lines alone
    EXPECT_TRUE(waitHidden());
    EXPECT_TRUE(recorder().messages.empty());

    // The new quotation window leaves the keyboard with the main window.
    pumpEvents(300);
    EXPECT_EQ(QApplication::activeWindow(), w);
    EXPECT_EQ(QApplication::focusWidget(), p->SearchTF);

    // The next quotation replaces the page of the same window; the context
    // size applies from then on.
    p->setLineBVValue(1);
    p->SearchTF->setText("mer");
    listWords(p, 0, "mer");
    p->TextListAllBV->click();
    EXPECT_EQ(QtxWindow::instance(false), q);
    EXPECT_EQ(q->InfoST[0]->text().toStdString(), "mer in All  : 2 articles, 2 cases.");
    EXPECT_EQ(count(q->pHtmlData[0], "<br>"), 2u + 3u);  // Eneas has two lines, Roland more
}

TEST_F(QuotationTest, EmptyWordListLeavesTwoLineFeedsAndNoQuotation) {
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    p->setResultAreaText("old\n\n");
    p->TextListAllBV->click();
    EXPECT_EQ(p->resultAreaText(), "\n\n");
    EXPECT_EQ(QtxWindow::instance(false), nullptr);
    p->setResultAreaText("old\n\n");
    p->ListAllBV->click();
    EXPECT_EQ(p->resultAreaText(), "\n\n");
    EXPECT_TRUE(waitHidden());
    EXPECT_TRUE(recorder().messages.empty());
}

TEST_F(QuotationTest, ListFillsTheAreaWithoutQuotingAndCanBeCancelled) {
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    listWords(p, 0, "reis");
    p->ListAllBV->click();
    EXPECT_EQ(p->resultAreaText(), kReisArea);
    EXPECT_EQ(QtxWindow::instance(false), nullptr);

    // A cancel while the rows are read: the area stays empty, nothing is read.
    p->setResultAreaText("old\n\n");
    recorder().cancelAfterPolls = 1;
    p->ListAllBV->click();
    EXPECT_EQ(p->resultAreaText(), "");
    EXPECT_EQ(recorder().messages, std::vector<std::string>{"The process is canceled."});
    EXPECT_TRUE(waitHidden());
}

TEST_F(QuotationTest, TextWindowButtonShowsTheTextWindow) {
    MainWindow* w = MainWindow::instance();
    EXPECT_EQ(TextWindow::instance(false), nullptr);
    w->QtxWinBV->click();
    ASSERT_NE(TextWindow::instance(false), nullptr);
    EXPECT_TRUE(TextWindow::instance(false)->isVisible());
}

// The window system asks the main window to close while one of its runs
// goes on: the request is the run's cancel, and the window stays (closing it
// then would free the page that the run is still filling).
TEST_F(QuotationTest, CloseRequestDuringARunCancelsItAndKeepsTheWindow) {
    struct ClosingServices : tarsivel::RecordingServices {
        QPointer<MainWindow> window;
        bool sent = false;
        bool cancelRequested() override { return LongRun::cancelPressed(); }
        void backgroundTask() override {
            if (sent || !window) return;
            sent = true;
            // As the window system delivers it, to the native window.
            QCloseEvent ev;
            QSpontaneKeyEvent::setSpontaneous(&ev);
            qApp->notify(window->windowHandle(), &ev);
            QCoreApplication::processEvents();
        }
    } closing;
    tarsivel::ScopedServices scoped(closing);
    QPointer<MainWindow> w = MainWindow::instance();
    MainPage* p = w->page(0);
    w->show();
    listWords(p, 0, "reis");
    closing.window = w;
    p->ListAllBV->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(p->resultAreaText(), "");
    EXPECT_EQ(closing.messages, std::vector<std::string>{"The process is canceled."});
    EXPECT_TRUE(waitHidden());
}

} // namespace
