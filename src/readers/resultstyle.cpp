#include "readers/resultstyle.h"

#include "gui/folders.h"
#include "gui/windowsize.h"
#include "core/search/search.h"
#include "core/util/nfc.h"
#include "core/util/prefs.h"
#include "core/util/services.h"
#include "pageview/faces.h"
#include "pageview/resultviewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

namespace tarsivel::ui::pages {

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

QComboBox* popup(QWidget* parent, const char* name, const QStringList& rows, int selected,
                 const QRect& place) {
    auto* pu = new QComboBox(parent);
    pu->setObjectName(QLatin1String(name));
    pu->addItems(rows);
    pu->setCurrentIndex(selected);
    pu->setGeometry(place);
    return pu;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption, bool on,
                    const QRect& place) {
    auto* cb = new QCheckBox(caption, parent);
    cb->setObjectName(QLatin1String(name));
    cb->setChecked(on);
    cb->setGeometry(place);
    return cb;
}

// The installed font families by the names a style sheet can give them.
// Qt tells apart a family that several foundries make by adding the foundry
// ("Nimbus Sans [urw]", "Nimbus Sans [UKWN]"); a page's font-family of that
// form names no font for a browser, and the view would take one foundry's
// file alone. Each family is listed once, under its own name, in the
// platform's order.
QStringList installedFontNames() {
    static const QRegularExpression foundry(QStringLiteral(" \\[[^\\[\\]]*\\]$"));
    QStringList names;
    QSet<QString> seen;
    for (QString family : QFontDatabase::families()) {
        family.remove(foundry);
        if (!seen.contains(family)) {
            seen.insert(family);
            names.append(family);
        }
    }
    return names;
}

void selectRow(QComboBox* pu, int32_t row) {
    if (pu && row >= 0 && row < pu->count()) pu->setCurrentIndex(row);
}

} // namespace

void makeStyleControls(StyleControls& c, QWidget* parent, const StyleLayout& layout) {
    // The installed fonts follow "Helvetica", which stays first and selected
    // (so it may be listed twice).
    c.FontPU = popup(parent, "FontPU", QStringList{QStringLiteral("Helvetica")} + installedFontNames(),
                     0, layout.font);
    c.SizePU = popup(parent, "SizePU",
                     {"9", "10", "12", "14", "16", "18", "20", "22", "24", "26", "28", "30"}, 3,
                     layout.size);
    c.EmphColPU = popup(parent, "EmphColPU",
                        {"red", "brown", "orange", "yellow", "darkorange", "olive", "green",
                         "darkgreen", "blue", "navy", "indigo", "violet", "crimson", "gray",
                         "black"},
                        0, layout.colour);
    c.BoldCB = checkBox(parent, "BoldCB", QStringLiteral("bold"), true, layout.bold);
    c.ItalicCB = checkBox(parent, "ItalicCB", QStringLiteral("italic"), true, layout.italic);
}

QCheckBox* makeEdElStyleBox(QWidget* parent, const QString& caption, const QRect& place) {
    return checkBox(parent, "EdElStyleCB", caption, false, place);
}

resultpage::PageStyle currentStyle(const StyleControls& c) {
    resultpage::PageStyle s;
    // Qt's rows for fontconfig's generic families name no font: their pages
    // name the CSS generic family, drawn alike in the view and a browser.
    s.font = utf8(pageFamily(c.FontPU->currentText()));
    s.size = utf8(c.SizePU->currentText());
    s.colour = utf8(c.EmphColPU->currentText());
    s.bold = c.BoldCB->isChecked();
    s.italic = c.ItalicCB->isChecked();
    s.edel = c.EdElStyleCB && c.EdElStyleCB->isChecked();
    return s;
}

std::string pageHead(const resultpage::PageStyle& s) {
    return mSrcMod_GetHtmlHead(s.font, s.size, s.colour, resultpage::targetStyle(s.italic, s.bold),
                               s.edel);
}

std::vector<int32_t> prefValues(const QMainWindow* w, const StyleControls& c) {
    const QRect g = w->geometry();
    return {g.x(),
            g.y(),
            g.width(),
            g.height() - menuBarHeight(w),
            c.FontPU->currentIndex(),
            c.SizePU->currentIndex(),
            c.EmphColPU->currentIndex(),
            prefs::boolToSign(c.BoldCB->isChecked()),
            prefs::boolToSign(c.ItalicCB->isChecked())};
}

void applyPrefValues(QMainWindow* w, const StyleControls& c, const std::vector<int32_t>& v) {
    const auto has = [&v](std::size_t line) { return v.size() > line; };
    // The stored place is applied as it is, even off the screen; the stored
    // size is limited to the screen's available area (never below the
    // window's minimum).
    QRect g = w->geometry();
    g.setHeight(g.height() - menuBarHeight(w));
    const QPoint at(has(0) ? v[0] : g.x(), has(1) ? v[1] : g.y());
    const QSize size = fittedPrefSize(w, at, QSize(has(2) ? v[2] : g.width(), has(3) ? v[3] : g.height()));
    w->setGeometry(at.x(), at.y(), size.width(), size.height() + menuBarHeight(w));
    if (has(4)) selectRow(c.FontPU, v[4]);
    if (has(5)) selectRow(c.SizePU, v[5]);
    if (has(6)) selectRow(c.EmphColPU, v[6]);
    if (has(7)) c.BoldCB->setChecked(prefs::signToBool(v[7]));
    if (has(8)) c.ItalicCB->setChecked(prefs::signToBool(v[8]));
}

void writeWindowPref(const std::string& fileName, const std::vector<int32_t>& values) {
    const std::filesystem::path folder = folderRefs().supportFolder;
    if (folder.empty()) return;  // the start-up has reported the missing folder
    std::string error;
    if (!prefs::writeIntLines(folder / fileName, values, error))
        services().showMessage("The preferences could not be saved. " + error);
}

bool readWindowPref(const std::string& fileName, std::size_t maxLines,
                    std::vector<int32_t>& values) {
    values.clear();
    const std::filesystem::path folder = folderRefs().supportFolder;
    if (folder.empty()) return false;
    std::string error;
    switch (prefs::readIntLines(folder / fileName, maxLines, values, error)) {
    case prefs::ReadResult::Read:
        return true;
    case prefs::ReadResult::Failed:
        services().showMessage("The preferences could not be read. " + error);
        return false;
    case prefs::ReadResult::Absent:
        return false;
    }
    return false;
}

void findInPage(ResultViewer* viewer, QLineEdit* field) {
    const QString text = field->text();
    field->selectAll();
    if (!viewer) return;
    // The page holds composed text; the message keeps the text as typed.
    const QString find = QString::fromStdString(tarsivel::utf8::composed(utf8(text)));
    viewer->findText(find, [text](bool found) {
        if (!found) services().showMessage(utf8(text) + " is not found !");
    });
}

} // namespace tarsivel::ui::pages
