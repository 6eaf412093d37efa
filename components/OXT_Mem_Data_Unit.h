#pragma once
// The item model that shows a memory table in a view: one column per visible field (its title in the
// header), one row per record, values as plain text. The data source's enabled switch: while disabled,
// the model ignores the table's changes and shows nothing new; enabling it shows the table as it is then.

#include <QAbstractTableModel>
#include <vector>

#include "components/OXT_Mem_Data_Model.h"

namespace qrn {

class TOXT_Mem_Data_Model : public QAbstractTableModel {
 public:
  // The model installs itself as the table's change handler; the table must outlive it.
  explicit TOXT_Mem_Data_Model(TMem_Table* table, QObject* parent = nullptr);
  ~TOXT_Mem_Data_Model() override;

  TMem_Table* Table() const { return table_; }
  // The field shown in `column`.
  size_t Field_Of_Column(int column) const { return columns_.at(size_t(column)); }
  // The column of field `field`, or -1 when it is not shown.
  int Column_Of_Field(size_t field) const;

  // Values are Latin-1 text (one byte a character) unless set to UTF-8.
  void Set_Utf8(bool utf8) { utf8_ = utf8; }

  bool Enabled() const { return enabled_; }
  void Set_Enabled(bool enabled);
  // Re-reads the field list (after fields were added) and the records.
  void Refresh();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  void Table_Changed();
  TMem_Table* table_;
  std::vector<size_t> columns_;
  bool enabled_ = true;
  bool utf8_ = false;
  size_t shown_rows_ = 0;
};

}  // namespace qrn
