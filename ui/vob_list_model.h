// The rows of the main list: each row owns its source record, so removing a
// row or clearing the list releases the record on every road.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include <QAbstractTableModel>
#include <QString>

#include "convert/source_record.h"

class VobListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kFileName = 0, kTarget = 1, kDuration = 2, kDestination = 3, kColumnCount = 4 };

    explicit VobListModel(QObject* parent = nullptr);
    ~VobListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Appends a row; returns its index. A null record makes a row without one.
    int add_row(std::unique_ptr<_VOB_INFO> record, const std::array<QString, kColumnCount>& cells);
    void remove_row(int row);
    // Releases every record, in row order.
    void clear();
    // The row's record, or null.
    _VOB_INFO* record(int row) const;
    void set_cell(int row, Column column, const QString& text);
    bool checked(int row) const;

private:
    struct Row {
        std::unique_ptr<_VOB_INFO> record;
        std::array<QString, kColumnCount> cells;
        bool checked = true;
    };
    std::vector<Row> rows_;
};
