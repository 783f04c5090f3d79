#include "readers/textwindow.h"

namespace tarsivel::ui {

TextWindow* TextWindow::instance(bool create) {
    return singleWindow<TextWindow>(create, [] { return new TextWindow; });
}

// Titled "Text Widnow"; the tab panel starts 154 px down; the labels are hidden.
TextWindow::TextWindow()
    : ResultWindowFrame(QStringLiteral("TextWindow"), QStringLiteral("Text Widnow"), 154, false) {}

TextWindow::~TextWindow() { forgetWindow(this); }

} // namespace tarsivel::ui
