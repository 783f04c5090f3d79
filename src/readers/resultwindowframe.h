#pragma once
// The frame the quotation and text windows share: a window with tab pages
// ("Page-1", then "Panel-" + (i + 1)) in the tab panel TB, each holding an
// HTML viewer TextView(i) and a label InfoST(i), the "New Page" button, the
// "New tab" and "Switch tab" commands, and placement beside the main window.
// The page contents belong to each window.
#include "gui/links.h"
#include "gui/menubar.h"

#include <QMainWindow>
#include <QPointer>
#include <QVector>

#include <functional>

class QLabel;
class QPushButton;
class QTabWidget;

namespace tarsivel::ui {

class ResultViewer;

// What the quotation and text windows reach outside themselves (handed in by
// the program's wiring: gui/links.h).
struct ResultWindowLinks {
    // The window a new result window opens beside (the main window); may give
    // nullptr.
    std::function<QWidget*()> placeBeside;
};

class ResultWindowFrame : public QMainWindow, public MenuWindow, public Linked<ResultWindowLinks> {
    Q_OBJECT
public:
    void Show();  // shows the window and brings it to the front

    int pTabPanelCount = 0;
    QTabWidget* TB = nullptr;
    QVector<ResultViewer*> TextView;  // the pages' viewers (resultviewer.h)
    QVector<QLabel*> InfoST;
    QPushButton* NewPageBV = nullptr;

    void MakeNewPage();  // adds an empty page at the end; does not select it
    // The current page (TB's value) and its viewer.
    int currentPage() const;
    ResultViewer* currentViewer() const;
    bool WindowNewtab_Action();
    bool WindowSwitchtab_Action();

    bool menuAction(const QString& itemName) override;
    void enableMenuItems() override;

protected:
    // Builds the frame with its first page, selected, and places the window
    // 5 px right of the main window (ResultWindowLinks), level with its top. title is the window
    // title, tbTop the top of the tab panel; infoVisible says whether the
    // pages' labels show.
    ResultWindowFrame(const QString& objectName, const QString& title, int tbTop,
                      bool infoVisible);

    // The one open window of kind W: the open one, or (create) a new one from
    // make(), visible from its creation; nullptr when none is open and create
    // is false.
    template <typename W, typename Make>
    static W* singleWindow(bool create, Make make) {
        QPointer<W>& open = openWindow<W>();
        if (!open && create) {
            open = make();
            open->show();
        }
        return open;
    }
    // From W's destructor: window is no longer the open one of its kind.
    template <typename W>
    static void forgetWindow(W* window) {
        if (openWindow<W>() == window) openWindow<W>() = nullptr;
    }

    // Runs after MakeNewPage has added page index (the window's own per-page
    // data grows here).
    virtual void pageAdded(int index) { (void)index; }

    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    template <typename W>
    static QPointer<W>& openWindow() {
        static QPointer<W> w;
        return w;
    }

    bool infoVisible_;
};

} // namespace tarsivel::ui
