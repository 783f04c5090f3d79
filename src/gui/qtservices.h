#pragma once
// The Qt implementation of the core's services: modal message boxes, the
// OK/Cancel question, the cancel request and the background-task hook.
#include "core/util/services.h"

#include <QPointer>
#include <QWidget>

namespace tarsivel::ui {

class QtServices : public tarsivel::Services {
public:
    // A modal QMessageBox with one OK button.
    void showMessage(const std::string& text) override;
    // A modal question with OK and Cancel and the critical (stop) icon.
    bool askOkCancel(const std::string& text) override;
    // True once Escape or Ctrl+. was pressed during the current long run.
    bool cancelRequested() override;
    // Processes events at most every ~30 ms. During a long run user input
    // other than the cancel keys (and input to message boxes and dialogs
    // opened during the run) is dropped; outside one, user input waits.
    void backgroundTask() override;
    void beep() override;
};

// Marks a long run for its lifetime: user input is dropped (nothing
// re-enters), the cancel keys are watched and the cancel request starts
// cleared. Close requests reach only the owner window (which decides what a
// close during its run means); those of other windows are ignored. Nested
// runs share the outer run's state.
class LongRun {
public:
    explicit LongRun(QWidget* owner = nullptr);
    ~LongRun();
    LongRun(const LongRun&) = delete;
    LongRun& operator=(const LongRun&) = delete;

    static bool active();
    // The cancel request of the current run (false outside a run).
    static bool cancelPressed();
    // Sets the cancel request of the current run (e.g. a close request).
    static void requestCancel();
    // Forgets the cancel request of the current run (a step that a cancel
    // ended has taken it; the next step polls afresh).
    static void clearCancel();
};

} // namespace tarsivel::ui
