/*
 * A flat table model over a vector of rows, each owning its source record, four display strings
 * and a check flag that starts set. Views read text, check boxes and path tooltips through data;
 * the only edit they can make is the file-name check box, through setData. Program code appends,
 * removes and clears rows, rewrites single cells, and reads records and check states. Each change
 * is wrapped in the matching begin/end call or dataChanged, so attached views stay in step.
 */
#include "ui/vob_list_model.h"

#include "platform/qt_long_text.h"
#include "ui/ui_texts.h"

VobListModel::VobListModel(QObject* parent) : QAbstractTableModel(parent) {}

// The destructor releases the records the same way clear does.
VobListModel::~VobListModel() { clear(); }

int VobListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent asks for children, and rows have none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int VobListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant VobListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole)
        return row.cells[static_cast<std::size_t>(index.column())];
    if (role == Qt::CheckStateRole && index.column() == kFileName)
        return row.checked ? Qt::Checked : Qt::Unchecked;
    // Title sets of different folders (or discs) show the same file name,
    // and outputs of different folders the same destination: the whole
    // path tells the rows apart.
    // A path of any length fits the screen.
    if (role == Qt::ToolTipRole && row.record) {
        if (index.column() == kFileName)
            return WrappedToolTip(QString::fromStdString(row.record->source_path));
        if (index.column() == kDestination && !row.record->job.output_path.empty())
            return WrappedToolTip(QString::fromStdString(row.record->job.output_path));
    }
    return {};
}

bool VobListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::CheckStateRole || index.column() != kFileName)
        return false;
    // Only Qt::Checked sets the flag; a partial state counts as unchecked.
    rows_[static_cast<std::size_t>(index.row())].checked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant VobListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
        return {};
    return QString(ui_text::kColumns[section]);
}

Qt::ItemFlags VobListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // There is no ItemIsEditable, so cell text changes only through set_cell.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == kFileName)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

int VobListModel::add_row(std::unique_ptr<_VOB_INFO> record, const std::array<QString, kColumnCount>& cells)
{
    // The new row goes at the end, so with 3 rows it becomes, and returns, row 3.
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    rows_.push_back(Row{std::move(record), cells, true});
    endInsertRows();
    return row;
}

void VobListModel::remove_row(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // Erasing the Row destroys its unique_ptr and so its record; a pointer that record() returned
    // for it must not be used afterwards.
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

void VobListModel::clear()
{
    // An empty list emits no reset.
    if (rows_.empty())
        return;
    beginResetModel();
    for (Row& row : rows_)
        row.record.reset();
    rows_.clear();
    endResetModel();
}

_VOB_INFO* VobListModel::record(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    // This returns a pointer without ownership; the row keeps the record.
    return rows_[static_cast<std::size_t>(row)].record.get();
}

void VobListModel::set_cell(int row, Column column, const QString& text)
{
    if (row < 0 || row >= rowCount())
        return;
    rows_[static_cast<std::size_t>(row)].cells[column] = text;
    emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
}

bool VobListModel::checked(int row) const
{
    return row >= 0 && row < rowCount() && rows_[static_cast<std::size_t>(row)].checked;
}
