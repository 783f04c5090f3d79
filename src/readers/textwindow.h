#pragma once
// The text window: a single window with tab pages ("Page-1", then
// "Panel-" + (i + 1)), each holding an HTML viewer TextView(i) and a hidden
// label InfoST(i). Loading, quoting and searching text come later.
#include "app/menubar.h"

#include <QMainWindow>
#include <QVector>

class QLabel;
class QPushButton;
class QTabWidget;
class QWebEngineView;

namespace tarsivel::ui {

class TextWindow : public QMainWindow, public MenuWindow {
    Q_OBJECT
public:
    // The open window, or a new one when none is open (create = false: the
    // open one or nullptr). A new window is visible from its creation and
    // stands 5 px right of the main window, level with its top; Show also
    // brings it to the front.
    static TextWindow* instance(bool create = true);

    void Show();  // shows the window and brings it to the front

    int pTabPanelCount = 0;
    QTabWidget* TB = nullptr;
    QVector<QWebEngineView*> TextView;
    QVector<QLabel*> InfoST;
    QPushButton* NewPageBV = nullptr;

    void MakeNewPage();  // adds an empty page at the end; does not select it
    bool WindowNewtab_Action();
    bool WindowSwitchtab_Action();

    bool menuAction(const QString& itemName) override;
    void enableMenuItems() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TextWindow();
    ~TextWindow() override;
};

} // namespace tarsivel::ui
