#pragma once
// The quotation window: a single window with tab pages ("Page-1", then
// "Panel-" + (i + 1)), each holding an HTML viewer TextView(i) and a summary
// label InfoST(i). The page contents come with the quotation features.
#include "readers/resultwindowframe.h"

#include <string>

class QCheckBox;

namespace tarsivel::ui {

class QtxWindow : public ResultWindowFrame {
    Q_OBJECT
public:
    // The open quotation window, or a new one when none is open (create =
    // false: the open one or nullptr).
    static QtxWindow* instance(bool create = true);

    // Renders a result page from body (UTF-8) with the current style
    // settings into the current page.
    void SetText(const std::string& body);
    // The current page's summary line (plain text).
    void SetInfo(const QString& info);
    // The EdEl style box, read by the quotation gathering.
    QCheckBox* EdElStyleCB = nullptr;
    // The result page last loaded into each page ("" for an empty page).
    std::vector<std::string> pHtmlData;

private:
    QtxWindow();
    ~QtxWindow() override;
};

} // namespace tarsivel::ui
