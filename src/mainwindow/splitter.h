#pragma once
// The splitter strip `Rect` of a main-window page: a flat strip in the gap
// between the word list and the result area, stacked beneath both. Its mouse
// events go to the window's handlers (splitter.cpp), which share the page's
// height anew between the two while the strip is dragged.
#include <QFrame>

namespace tarsivel::ui {

class MainPage;
class MainWindow;

class SplitterStrip : public QFrame {
public:
    SplitterStrip(MainWindow* window, MainPage* page);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    MainWindow* window_;
    MainPage* page_;
    bool dragging_ = false;  // a press was taken: moves are drags until the release
};

} // namespace tarsivel::ui
