#pragma once
// The regular-expression test window: two columns, each a pattern field
// TF(i), a sample text TA(i), a label ST(i) and a button Bt(i). A column's
// button shows the first match of its pattern in its sample as the label's
// text and as the selection. Column 0 ("MBS" below it) uses the shared
// matcher, column 1 the framework's regular-expression class. Reads and
// writes no file; keeps nothing between presses.
#include <QMainWindow>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarsivel::ui {

class Window1 : public QMainWindow {
    Q_OBJECT
public:
    // The one window, created on first use (create = false: the existing one
    // or nullptr). Closing it ends it; the next use starts afresh.
    static Window1* instance(bool create = true);
    ~Window1() override;

    QLineEdit* TF[2] = {};
    QPlainTextEdit* TA[2] = {};
    QLabel* ST[2] = {};
    QPushButton* Bt[2] = {};
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

    // The button of column index was pressed.
    void Bt_Action(int index);

private:
    Window1();
};

} // namespace tarsivel::ui
