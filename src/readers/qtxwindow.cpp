#include "readers/qtxwindow.h"

#include "app/application.h"
#include "core/search/search.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QWebEngineView>

namespace tarsivel::ui {

QtxWindow* QtxWindow::instance(bool create) {
    return singleWindow<QtxWindow>(create, [] { return new QtxWindow; });
}

// No title; the tab panel starts 87 px down; the summary labels show.
QtxWindow::QtxWindow() : ResultWindowFrame(QStringLiteral("QtxWindow"), QString(), 87, true) {
    EdElStyleCB = new QCheckBox(QStringLiteral("Use EdEl style."), this);
    EdElStyleCB->setVisible(false);
    pHtmlData.assign(1, std::string());
}

QtxWindow::~QtxWindow() { forgetWindow(this); }

void QtxWindow::SetText(const std::string& body) {
    const int p = TB->currentIndex();
    pHtmlData.resize(size_t(pTabPanelCount));
    const std::string page = mSrcMod_GetHtmlHead("Helvetica", "14", "red",
                                                 "font-style: Italic; font-weight: bold; ", false) +
                             body + "</body>\r</html>\r";
    if (p >= 0 && size_t(p) < pHtmlData.size()) pHtmlData[size_t(p)] = page;
    if (p >= 0 && p < TextView.size()) TextView[p]->setHtml(QString::fromUtf8(page.data(), qsizetype(page.size())));
}

void QtxWindow::SetInfo(const QString& info) {
    const int p = TB->currentIndex();
    if (p >= 0 && p < InfoST.size()) InfoST[p]->setText(info);
}

} // namespace tarsivel::ui
