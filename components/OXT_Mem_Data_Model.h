#pragma once
// The in-memory table (string fields of fixed size in one-byte characters, records in a row order, a current record, the sort on
// fields) and TOXT_Mem_Data, which reads back the sort the table applied last. Toolkit-free; the grid
// shows a table through TOXT_Mem_Data_Model (OXT_Mem_Data_Unit.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Exception_Unit.h"

namespace qrn {

// A field that does not exist, or an operation on a closed table.
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

struct TMem_Field {
  std::string Name;
  size_t Size = 20;     // longer values are cut to this many bytes
  std::string Title;    // column title; the name when empty
  bool Visible = true;  // shown as a grid column
};

class TMem_Table {
 public:
  virtual ~TMem_Table() = default;

  // ---- field definitions (only while the table is closed) ----
  void Add_Field(const std::string& name, size_t size, const std::string& title = {}, bool visible = true);
  void Clear_Fields();
  size_t Field_Count() const { return fields_.size(); }
  const TMem_Field& Field(size_t index) const { return fields_.at(index); }
  // Index of the field named `name` (ASCII case ignored), or -1.
  int Field_Index(std::string_view name) const;
  // As Field_Index, but raises EDatabaseError for an unknown name.
  size_t Field_By_Name(std::string_view name) const;

  // ---- state ----
  void Open();
  void Close();
  bool Active() const { return active_; }
  // Removes every record (the fields stay); the current record becomes none.
  void Empty_Table();
  size_t Record_Count() const { return rows_.size(); }
  bool Is_Empty() const { return rows_.empty(); }

  // ---- records, in the current row order ----
  // Appends a record and makes it current; values beyond the field count are ignored, missing ones are
  // empty, and each value is cut to its field's size.
  void Append_Record(const std::vector<std::string>& values);
  const std::string& Value(size_t row, size_t field) const;
  const std::string& Value(size_t row, std::string_view field_name) const;
  // The first row whose field holds exactly `value`, or -1.
  int64_t Find(std::string_view field_name, std::string_view value) const;
  // Find, and make the row current when found.
  bool Locate(std::string_view field_name, std::string_view value);

  // The current record (-1 when the table is empty).
  int64_t Rec_No() const { return current_; }
  void Set_Rec_No(int64_t row);
  void First() { Set_Rec_No(rows_.empty() ? -1 : 0); }

  // Sorts the records on the fields named in `field_names` (separated by ";"), comparing ASCII letters
  // without case when `case_insensitive`; equal keys keep their order. The current record stays current.
  // Raises EDatabaseError for an unknown field name.
  void Sort_On_Fields(const std::string& field_names, bool case_insensitive, bool descending);

  // ---- notification ----
  // While disabled (nested), OnData_Changed stays silent; the last Enable_Controls fires it once.
  void Disable_Controls() { ++disabled_; }
  void Enable_Controls();
  // Called after records were added, removed or reordered, and after the current record moved.
  std::function<void()> OnData_Changed;
  std::function<void()> OnRecord_Changed;

 protected:
  // What the last Sort_On_Fields applied (kept until the next sort).
  const std::vector<std::string>& Last_Sort_Fields() const { return sort_fields_; }
  bool Last_Sort_Descending() const { return sort_descending_; }

 private:
  void Check_Active() const;
  void Data_Changed() const {
    if (disabled_ == 0 && OnData_Changed) OnData_Changed();
  }
  int disabled_ = 0;
  std::vector<TMem_Field> fields_;
  std::vector<std::vector<std::string>> rows_;
  int64_t current_ = -1;
  bool active_ = false;
  std::vector<std::string> sort_fields_;
  bool sort_descending_ = false;
};

// The memory data set of the component library: the table and two readers of its last sort.
class TOXT_Mem_Data : public TMem_Table {
 public:
  // The fields of the last sort joined by ";", empty when the table was never sorted.
  std::string Sort_Field_Names() const;
  bool Sort_Descending() const { return Last_Sort_Descending(); }
};

}  // namespace qrn
