#pragma once
// What the quotation and text windows share besides their pages: the style
// controls that shape the next page (FontPU, SizePU, EmphColPU, BoldCB,
// ItalicCB, EdElStyleCB), the page head built from them, the window's
// preference lines, and find in page.
#include "core/util/resultpage.h"

#include <QRect>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMainWindow;
class QWidget;

namespace tarsivel::ui {
class ResultViewer;
}

namespace tarsivel::ui::pages {

// The style controls of a result window. Each window makes them on its own
// parents at its own places; SetText reads them, nothing else reacts to them.
struct StyleControls {
    QComboBox* FontPU = nullptr;     // "Helvetica", then the installed fonts; row 0
    QComboBox* SizePU = nullptr;     // "9" ... "30"; row 3 ("14")
    QComboBox* EmphColPU = nullptr;  // "red" ... "black"; row 0 ("red")
    QCheckBox* BoldCB = nullptr;     // "bold", on
    QCheckBox* ItalicCB = nullptr;   // "italic", on
    QCheckBox* EdElStyleCB = nullptr;
};

// Places (in the parent's coordinates) of the five controls made together.
struct StyleLayout {
    QRect font, size, colour, bold, italic;
};

// Makes FontPU, SizePU, EmphColPU, BoldCB and ItalicCB on parent.
void makeStyleControls(StyleControls& controls, QWidget* parent, const StyleLayout& layout);
// Makes the EdEl style box (off) on parent; the caption is the window's.
QCheckBox* makeEdElStyleBox(QWidget* parent, const QString& caption, const QRect& place);

// The settings the controls hold now (EdElStyleCB may be missing: off). The
// font is FontPU's row, but for Qt's rows "Serif", "Sans Serif" and
// "Monospace", which no font is named by: "serif", "sans-serif" and
// "monospace" (pageFamily).
resultpage::PageStyle currentStyle(const StyleControls& controls);
// The page head for those settings (mSrcMod_GetHtmlHead with the target
// style of the bold and italic boxes).
std::string pageHead(const resultpage::PageStyle& style);

// Preference files. Every result window keeps nine lines: its left, top,
// width and height (the area below the menu bar), the rows of FontPU, SizePU
// and EmphColPU and BoldCB and ItalicCB as 1 / -1; a window may add lines of
// its own after them.
inline constexpr std::size_t kStylePrefLines = 9;
std::vector<int32_t> prefValues(const QMainWindow* window, const StyleControls& controls);
// Applies the values it is given, in that order, and keeps the window's
// current value for every line missing at the end. The place is applied as
// stored, even off the screen; the size is limited to the screen's available
// area, never below the window's minimum (fittedPrefSize). A row index
// outside a popup's rows is ignored (the popup keeps its row); a box is on
// only for 1.
void applyPrefValues(QMainWindow* window, const StyleControls& controls,
                     const std::vector<int32_t>& values);
// Writes fileName in the support folder (nothing without one); a failure is
// shown in a message and leaves the old file.
void writeWindowPref(const std::string& fileName, const std::vector<int32_t>& values);
// Reads at most maxLines lines of fileName in the support folder. False when
// there is nothing to apply: no support folder, no file, or a file that
// cannot be read (shown in a message).
bool readWindowPref(const std::string& fileName, std::size_t maxLines,
                    std::vector<int32_t>& values);

// Find in page: looks for the field's text, in composed form, in the
// viewer's page (forward, ignoring case, wrapping), selects the field's whole
// text, and shows "<text> is not found !" (the text as typed) when the
// viewer finds nothing.
void findInPage(ResultViewer* viewer, QLineEdit* field);

} // namespace tarsivel::ui::pages
