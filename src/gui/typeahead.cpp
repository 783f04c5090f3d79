/*
 * Filters a combo box's rows by a typed prefix, keeping the index of the chosen row correct as
 * rows go.
 */
#include "gui/typeahead.h"

#include "core/util/paths.h"
#include "core/util/services.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QString>

namespace tarsivel::ui {

void keepRowsBeginningWith(QComboBox* popup, const QString& text) {
    const std::string prefix = text.toStdString();
    QSignalBlocker block(popup);
    int selected = popup->currentIndex();
    // Going backwards, a removal only shifts rows already checked, so i stays valid; removing a
    // row above the choice moves it up, e.g. selected 3 with row 1 removed becomes 2.
    for (int i = popup->count() - 1; i >= 0; --i) {
        if (!paths::nameStartsWithIgnoringCase(popup->itemText(i).toStdString(), prefix)) {
            popup->removeItem(i);
            if (i == selected) selected = -1;
            else if (i < selected) --selected;
        }
        backgroundTask();
    }
    popup->setCurrentIndex(selected);
}

} // namespace tarsivel::ui
