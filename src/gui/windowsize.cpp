/*
 * Converts stored window sizes, which leave out the menu bar, to and from whole-window sizes,
 * fitting them with prefs::fittedWindowSize to the screen and the window's minimum.
 */
#include "gui/windowsize.h"

#include "core/util/prefs.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include <algorithm>
#include <cstdint>

namespace tarsivel::ui {

int menuBarHeight(const QMainWindow* window) {
    const QWidget* bar = window->menuWidget();
    return bar ? bar->sizeHint().height() : 0;
}

QSize fittedPrefSize(const QMainWindow* window, const QPoint& at, const QSize& stored) {
    const int bar = menuBarHeight(window);
    QSize minimum = window->minimumSize();
    // The central widget's minimum covers only the area below the bar, so the bar is added before
    // it is compared with the window's own minimum.
    if (const QWidget* central = window->centralWidget())
        minimum = minimum.expandedTo(central->minimumSize() + QSize(0, bar));
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // The stored height may be as large as an int holds: add the bar without
    // overflowing.
    const auto withBar = int32_t(std::min<int64_t>(int64_t(stored.height()) + bar, INT32_MAX));
    const prefs::WindowSize fitted = prefs::fittedWindowSize(
        {stored.width(), withBar}, {minimum.width(), minimum.height()},
        {available.width(), available.height()});
    // The fitted size includes the bar; taking the bar off again gives the size back in the stored
    // terms.
    return QSize(fitted.width, fitted.height - bar);
}

} // namespace tarsivel::ui
