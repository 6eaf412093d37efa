/*
 * Adapts a TMem_Table to a flat Qt table model. Columns map to the table's visible fields and rows
 * to its records. Every table change arrives through OnData_Changed and triggers a full model
 * reset, but only while the model is enabled.
 */
#include "components/OXT_Mem_Data_Unit.h"

namespace qrn {

TOXT_Mem_Data_Model::TOXT_Mem_Data_Model(TMem_Table* table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
  // Takes over OnData_Changed, replacing any handler already installed; the destructor clears it
  // so the table never calls into a destroyed model.
  table_->OnData_Changed = [this] { Table_Changed(); };
  Refresh();
}

TOXT_Mem_Data_Model::~TOXT_Mem_Data_Model() { table_->OnData_Changed = nullptr; }

int TOXT_Mem_Data_Model::Column_Of_Field(size_t field) const {
  for (size_t c = 0; c < columns_.size(); ++c)
    if (columns_[c] == field) return int(c);
  return -1;
}

void TOXT_Mem_Data_Model::Set_Enabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Turning the model back on catches up with all changes missed while it was off.
  if (enabled_) Refresh();
}

void TOXT_Mem_Data_Model::Refresh() {
  beginResetModel();
  columns_.clear();
  for (size_t f = 0; f < table_->Field_Count(); ++f)
    if (table_->Field(f).Visible) columns_.push_back(f);
  // A snapshot, so the row count stays fixed while the model is disabled.
  shown_rows_ = table_->Record_Count();
  endResetModel();
}

void TOXT_Mem_Data_Model::Table_Changed() {
  if (enabled_) Refresh();
}

int TOXT_Mem_Data_Model::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shown_rows_); }

int TOXT_Mem_Data_Model::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TOXT_Mem_Data_Model::data(const QModelIndex& index, int role) const {
  // Checks the live record count, because shown_rows_ can exceed it after records were removed
  // while the model was disabled.
  if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= table_->Record_Count()) return {};
  const std::string& v = table_->Value(size_t(index.row()), columns_.at(size_t(index.column())));
  return utf8_ ? QString::fromStdString(v) : QString::fromLatin1(v);
}

QVariant TOXT_Mem_Data_Model::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || size_t(section) >= columns_.size())
    return {};
  return QString::fromStdString(table_->Field(columns_[size_t(section)]).Title);
}

}  // namespace qrn
