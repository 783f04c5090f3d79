#pragma once
// The "Narrow-down" dialog: a term, a search type and "Search", which
// narrows the result area of the main window's page shown; its progress bar
// follows the run.
#include "gui/links.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace tarsivel::ui {

// What the dialog reaches outside itself (handed in by the program's wiring:
// gui/links.h).
struct AddDlgLinks {
    // The window the dialog opens over (its parent); may give nullptr.
    std::function<QWidget*()> owner;
    // Narrows by a term and a search type ("Search").
    std::function<void(const QString& term, int searchType)> narrow;
};

class AddDlg : public QDialog, public Linked<AddDlgLinks> {
    Q_OBJECT
public:
    // The open dialog, or a new one in its initial state when none is open
    // (create = false: the open one or nullptr).
    static AddDlg* instance(bool create = true);
    // Opens the dialog (modal) over its owner.
    void Show();
    // Closes it; the next use creates it anew.
    void Close();

    QToolButton* ModeVBIntegral = nullptr;
    QToolButton* ModeVBStart = nullptr;
    QToolButton* ModeVBContain = nullptr;
    QToolButton* ModeVBEnd = nullptr;
    QToolButton* ModeVBRegEx = nullptr;
    QLabel* SearchTypeST = nullptr;
    QLineEdit* SearchTF = nullptr;
    QPushButton* SearchBT = nullptr;
    QProgressBar* PB = nullptr;
    QLabel* ST = nullptr;
    QPushButton* CloseBT = nullptr;

    // Releases the five mode buttons and presses button.
    void mResetMode(QToolButton* button);
    // "Search": narrows by the field's text and the shown search type (an
    // empty field does nothing).
    void SearchBT_Action();

public slots:
    // Escape closes the dialog like "Close".
    void reject() override;

protected:
    // The close box during a narrowing is its cancel request.
    void closeEvent(QCloseEvent* event) override;

private:
    AddDlg(QWidget* parent);
    ~AddDlg() override;
};

} // namespace tarsivel::ui
