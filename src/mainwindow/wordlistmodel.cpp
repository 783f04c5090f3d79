/*
 * Serves a page's word list rows to a view as a flat three-column table, answering only the
 * display role and turning a cell's UTF-8 into a QString when asked. setRows swaps in the whole
 * vector inside one reset.
 */
#include "mainwindow/wordlistmodel.h"

namespace tarsivel::ui {

WordListModel::WordListModel(QObject* parent) : QAbstractTableModel(parent) {}

int WordListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, which has no children, so the table stays one level deep.
    return parent.isValid() ? 0 : int(rows_.size());
}

int WordListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant WordListModel::data(const QModelIndex& index, int role) const {
    // Other roles, and a row past the end, give an empty QVariant.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(rows_.size())) return {};
    const Row& r = rows_[std::size_t(index.row())];
    const std::string* cell = nullptr;
    switch (index.column()) {
    case 0: cell = &r.headword; break;
    case 1: cell = &r.display; break;
    case kReferenceColumn: cell = &r.reference; break;
    default: return {};
    }
    return QString::fromUtf8(cell->data(), qsizetype(cell->size()));
}

QVariant WordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    switch (section) {
    case 0: return QStringLiteral("Word");
    case 1: return QStringLiteral("Info");
    default: return QString();
    }
}

void WordListModel::setRows(std::vector<Row> rows) {
    // The reset brackets the move, so views let go of old indexes before rows_ changes.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

std::string WordListModel::reference(int row) const {
    if (row < 0 || row >= int(rows_.size())) return {};
    return rows_[std::size_t(row)].reference;
}

} // namespace tarsivel::ui
