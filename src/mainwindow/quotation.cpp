// Quotation gathering: the result blocks of a page's result area become a
// quotation page in the quotation window; "L/T ☞" and "List ☞" fill the area
// with the text lines of every listed word.
#include "mainwindow/mainwindow.h"

#include "app/application.h"
#include "app/qtservices.h"
#include "core/results/results.h"
#include "core/util/services.h"
#include "dialogs/waitdialog.h"
#include "readers/qtxwindow.h"
#include "readers/textwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

namespace tarsivel::ui {

namespace {

std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }

// Shows the wait notice for a scope; hidden at the end whatever happens.
class WaitShown {
public:
    WaitShown() { WaitDialog::Show(); }
    ~WaitShown() { hide(); }
    void hide() {
        if (shown_) WaitDialog::Hide();
        shown_ = false;
    }

private:
    bool shown_ = true;
};

// Gives the activation and the keyboard focus back to the window that had
// them when the window system activates a window that was just opened (at
// once on some platforms, after mapping it on others). Acts once, within a
// few seconds of the opening, then removes itself.
class GiveActivationBack : public QObject {
public:
    GiveActivationBack(QWidget* opened, QWidget* previous, QWidget* focus)
        : QObject(opened), previous_(previous), focus_(focus) {
        clock_.start();
        opened->installEventFilter(this);
    }
    void restore() {
        if (!previous_) return;
        previous_->activateWindow();
        if (focus_) focus_->setFocus(Qt::ActiveWindowFocusReason);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) {
            if (clock_.elapsed() < 3000) restore();
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> previous_;
    QPointer<QWidget> focus_;
    QElapsedTimer clock_;
};

// The quotation window, reached by the gathering: created (visible) on first
// use. A window created here leaves the keyboard focus where it was.
QtxWindow* quotationWindow() {
    if (QtxWindow* q = QtxWindow::instance(false)) return q;
    QWidget* active = QApplication::activeWindow();
    QWidget* focus = QApplication::focusWidget();
    QtxWindow* q = QtxWindow::instance(true);
    if (active && active != q) {
        auto* back = new GiveActivationBack(q, active, focus);
        back->restore();
    }
    return q;
}

// What the gathering hands to the windows.
class QuotationWindowTarget : public QuotationTarget {
public:
    void showWait() override { WaitDialog::Show(); }
    void hideWait() override { WaitDialog::Hide(); }
    bool edElStyle() override {
        QtxWindow* q = quotationWindow();
        return q->EdElStyleCB && q->EdElStyleCB->isChecked();
    }
    void deliver(const std::string& body, const std::string& summary) override {
        QtxWindow* q = quotationWindow();
        q->SetText(body);
        q->SetInfo(QString::fromUtf8(summary.data(), qsizetype(summary.size())));
    }
};

// The text references of every row of the page's word list, in order.
// With cancellable, the cancel request is polled after each row; returns
// false when it came.
bool listedReferences(const MainPage* pg, bool cancellable, std::vector<std::string>& refs) {
    const int rows = pg->wordListRowCount();
    refs.reserve(std::size_t(std::max(0, rows)));
    for (int row = 0; row < rows; ++row) {
        refs.push_back(pg->wordListReference(row));
        backgroundTask();
        if (cancellable && cancelRequested()) return false;
    }
    return true;
}

} // namespace

void MainWindow::connectResultButtons(MainPage* pg) {
    connect(pg->TextListAllBV, &QToolButton::clicked, this, [this, pg] { TextListAllBV_Action(pg); });
    connect(pg->ListAllBV, &QToolButton::clicked, this, [this, pg] { ListAllBV_Action(pg); });
    connect(pg->AndBV, &QToolButton::clicked, this, [this, pg] { AndBV_Action(pg); });
}

void MainWindow::mGetAllQtx() {
    MainPage* pg = page(currentPage());
    if (!pg) return;
    const std::string area = pg->resultAreaText();
    LongRun run(this);
    // A cancel that ended the reading of the text lines has done its work;
    // the gathering polls afresh.
    LongRun::clearCancel();
    QuotationWindowTarget target;
    gatherQuotations(searchState(), searchFolders(), area, pg->lineBVValue(), utf8(pg->SearchTF->text()),
                     utf8(pg->DicNameTF->text()), target);
}

void MainWindow::TextListAllBV_Action(MainPage* pg) {
    LongRun run(this);
    WaitShown wait;
    pg->setResultAreaText(std::string());
    std::vector<std::string> refs;
    listedReferences(pg, false, refs);
    pg->insertResultText(mSrcMod_GetText(searchState(), searchFolders(), refs));
    mGetAllQtx();
}

void MainWindow::ListAllBV_Action(MainPage* pg) {
    LongRun run(this);
    WaitShown wait;
    pg->setResultAreaText(std::string());
    std::vector<std::string> refs;
    if (!listedReferences(pg, true, refs)) {
        wait.hide();
        showMessage(kGatherCancelledMessage);
        return;
    }
    pg->insertResultText(mSrcMod_GetText(searchState(), searchFolders(), refs));
}

void MainWindow::QtxWinBV_Action() { TextWindow::instance(true)->Show(); }

} // namespace tarsivel::ui
