#pragma once
// The wait notice shown around searches and long listings: a borderless box
// with "Wait a moment." and the cancel hint. It starts and stops no work.
#include <QPointer>
#include <QWidget>

class QLabel;

namespace tarsivel::ui {

class WaitDialog : public QWidget {
    Q_OBJECT
public:
    // The open notice, or a new one when none exists (create = false: the
    // existing one or nullptr).
    static WaitDialog* instance(bool create = true);

    // Shows the one notice (creating it when needed) without blocking and
    // lets it be painted before the caller's work starts.
    static void Show();
    // Hides it; the next Show shows the same notice again.
    static void Hide();
    // Removes it; the next Show creates a new one.
    static void Close();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

protected:
    bool event(QEvent* event) override;

private:
    WaitDialog();
    ~WaitDialog() override;

    // The window that was active when the notice was last shown.
    QPointer<QWidget> keyWindow_;
};

} // namespace tarsivel::ui
