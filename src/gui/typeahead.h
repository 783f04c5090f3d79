#pragma once
// The type-ahead of the dictionary and group popups (main window, text
// window).
class QComboBox;
class QString;

namespace tarsivel::ui {

// Removes, from the last row to the first, every row of popup that does not
// begin with text (ignoring letter case; a name stored decomposed begins
// with the letters typed composed), with its signals blocked. The popup's
// choice is not touched: a row that stays selected stays selected,
// otherwise no row is.
void keepRowsBeginningWith(QComboBox* popup, const QString& text);

} // namespace tarsivel::ui
