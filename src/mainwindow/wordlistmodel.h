#pragma once
// The word list of a main-window page as a model: the rows of a search
// (headword, display text, hidden text reference) kept as the core gives
// them, in UTF-8, and shown by a QTableView. A search replaces all rows with
// one reset, so a list of hundreds of thousands of rows costs one move of
// the vector; cells become QStrings only when the view paints them.
#include "core/search/search.h"

#include <QAbstractTableModel>

#include <string>
#include <vector>

namespace tarsivel::ui {

class WordListModel : public QAbstractTableModel {
public:
    using Row = tarsivel::WordListRows::Row;
    // The hidden third column that holds the text reference.
    static constexpr int kReferenceColumn = 2;

    explicit WordListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Replaces every row (one model reset).
    void setRows(std::vector<Row> rows);
    void clear() { setRows({}); }

    const std::vector<Row>& rows() const { return rows_; }
    // The text reference of a row; "" outside the list.
    std::string reference(int row) const;

private:
    std::vector<Row> rows_;
};

} // namespace tarsivel::ui
