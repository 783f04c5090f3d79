#pragma once
// The text window: a single window with tab pages ("Page-1", then
// "Panel-" + (i + 1)), each holding an HTML viewer TextView(i) and a hidden
// label InfoST(i). Loading, quoting and searching text come later.
#include "readers/resultwindowframe.h"

namespace tarsivel::ui {

class TextWindow : public ResultWindowFrame {
    Q_OBJECT
public:
    // The open text window, or a new one when none is open (create = false:
    // the open one or nullptr).
    static TextWindow* instance(bool create = true);

private:
    TextWindow();
    ~TextWindow() override;
};

} // namespace tarsivel::ui
