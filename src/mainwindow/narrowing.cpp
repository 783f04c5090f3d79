// Narrowing of results: the result blocks of a page's result area keep only
// the lines that a regular expression accepts.
#include "mainwindow/mainwindow.h"

#include "gui/qtservices.h"
#include "gui/session.h"
#include "core/results/results.h"
#include "core/util/services.h"
#include "dialogs/adddlg.h"

#include <QPointer>
#include <QProgressBar>

#include <algorithm>

namespace tarsivel::ui {

namespace {

// The dialog's progress bar, while it exists.
class BarProgress : public NarrowProgress {
public:
    explicit BarProgress(QProgressBar* bar) : bar_(bar) {}
    void setMaximum(int maximum) override {
        // A range of 0..0 would turn the bar into a busy indicator.
        if (bar_) bar_->setRange(0, std::max(1, maximum));
    }
    void setValue(int value) override {
        if (!bar_) return;
        bar_->setValue(value);  // redraws at once when the change shows
    }

private:
    QPointer<QProgressBar> bar_;
};

} // namespace

void MainWindow::AndBV_Action(MainPage* pg) {
    if (pg->resultAreaText().empty()) {
        showMessage("To use this button, you have to select an item of the list.");
        return;
    }
    if (AddDlg* dialog = links().narrowDialog ? links().narrowDialog(true) : nullptr) dialog->Show();
}

void MainWindow::mNarrowDown(const QString& term, int searchType) {
    MainPage* pg = page(currentPage());
    if (!pg) return;
    const std::string area = pg->resultAreaText();
    QPointer<AddDlg> dialog = links().narrowDialog ? links().narrowDialog(false) : nullptr;
    NarrowResult result;
    {
        LongRun run(dialog ? static_cast<QWidget*>(dialog) : this);
        BarProgress progress(dialog ? dialog->PB : nullptr);
        result = narrowResultArea(searchState(), searchFolders(), area, term.toUtf8().toStdString(), searchType,
                                  &progress);
    }
    switch (result.outcome) {
    case NarrowOutcome::Narrowed:
        pg->setResultAreaText(result.text);
        if (dialog) dialog->Close();
        break;
    case NarrowOutcome::Cancelled:  // the area stays as it was
        if (dialog) dialog->Close();
        break;
    case NarrowOutcome::NoPieces:
    case NarrowOutcome::Refused:  // reported; the dialog stays open for another term
        break;
    }
}

} // namespace tarsivel::ui
