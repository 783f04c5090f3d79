// Quotation gathering: the result blocks of a page's result area become a
// quotation page in the quotation window; "L/T ☞" and "List ☞" fill the area
// with the text lines of every listed word.
#include "mainwindow/mainwindow.h"

#include "gui/qtservices.h"
#include "gui/session.h"
#include "core/results/results.h"
#include "core/util/services.h"
#include "gui/waitdialog.h"
#include "readers/qtxwindow.h"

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

// Gives the activation back to the main window (which then focuses its
// last focused control again) when the window system activates a window
// that a quotation has just opened: at once on some platforms, after mapping
// it on others. Acts on the activations of the first seconds, then removes
// itself.
class GiveActivationBack : public QObject {
public:
    GiveActivationBack(QWidget* opened, QWidget* main) : QObject(opened), main_(main) {
        clock_.start();
        opened->installEventFilter(this);
    }
    void restore() {
        if (main_ && main_->isVisible()) main_->activateWindow();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) {
            if (clock_.elapsed() < kWindowMs) restore();
            else deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr qint64 kWindowMs = 2000;
    QPointer<QWidget> main_;
    QElapsedTimer clock_;
};

// The quotation window, reached by the gathering: created (visible) on first
// use, without taking the keyboard from the main window.
QtxWindow* quotationWindow(QWidget* main) {
    const auto& link = MainWindow::links().quotationWindow;
    if (!link) return nullptr;
    if (QtxWindow* q = link(false)) return q;
    QtxWindow* q = link(true);
    if (q) (new GiveActivationBack(q, main))->restore();
    return q;
}

// What the gathering hands to the windows.
class QuotationWindowTarget : public QuotationTarget {
public:
    explicit QuotationWindowTarget(QWidget* main) : main_(main) {}
    void showWait() override { WaitDialog::Show(); }
    void hideWait() override { WaitDialog::Hide(); }
    bool edElStyle() override {
        QtxWindow* q = quotationWindow(main_);
        return q && q->EdElStyleCB && q->EdElStyleCB->isChecked();
    }
    void deliver(const std::string& body, const std::string& summary) override {
        QtxWindow* q = quotationWindow(main_);
        if (!q) return;
        q->SetText(body);
        q->SetInfo(QString::fromUtf8(summary.data(), qsizetype(summary.size())));
    }

private:
    QWidget* main_;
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
    QuotationWindowTarget target(this);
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

void MainWindow::QtxWinBV_Action() {
    if (links().showTextWindow) links().showTextWindow();
}

} // namespace tarsivel::ui
