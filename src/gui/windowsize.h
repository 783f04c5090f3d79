#pragma once
// Window sizes as the preference files keep them: the width, and the height
// of the area below the menu bar.
#include <QPoint>
#include <QSize>

class QMainWindow;

namespace tarsivel::ui {

// The height of the window's menu bar; 0 without one.
int menuBarHeight(const QMainWindow* window);

// A stored size (width, height below the menu bar) limited to the available
// area of the screen at `at` (the primary screen where no screen is), menu
// bar included, and never below the window's minimum size (its own or its
// central widget's); given back in the same terms. A very large stored size
// would otherwise have the window system allocate a window that big.
QSize fittedPrefSize(const QMainWindow* window, const QPoint& at, const QSize& stored);

} // namespace tarsivel::ui
