#pragma once
// The quotation window: a single window with tab pages ("Page-1", then
// "Panel-" + (i + 1)), each holding an HTML viewer TextView(i) and a summary
// label InfoST(i). The page contents come with the quotation features.
#include "readers/resultwindowframe.h"

namespace tarsivel::ui {

class QtxWindow : public ResultWindowFrame {
    Q_OBJECT
public:
    // The open quotation window, or a new one when none is open (create =
    // false: the open one or nullptr).
    static QtxWindow* instance(bool create = true);

private:
    QtxWindow();
    ~QtxWindow() override;
};

} // namespace tarsivel::ui
