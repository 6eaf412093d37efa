/*
 * Implements an in-memory table of string records. Fields are defined while the table is closed;
 * records are appended, looked up, sorted and navigated while it is open. Changes to the record
 * set go through Data_Changed, which the Disable_Controls/Enable_Controls counter can hold back.
 * The current record is a row index that Set_Rec_No clamps and announces through OnRecord_Changed.
 * Sorting reorders the rows themselves and stores the sort fields, which TOXT_Mem_Data joins back
 * into a ';' list.
 */
#include "components/OXT_Mem_Data_Model.h"

#include <algorithm>
#include <numeric>

#include "base/Ini_File_Unit.h"

namespace qrn {

namespace {

// Only 'A'..'Z' are lowered; every other byte, non-ASCII ones included, passes unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

int Compare_Text(const std::string& a, const std::string& b, bool case_insensitive) {
  if (!case_insensitive) return a.compare(b);
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = Lower(a[i]), y = Lower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When the common prefix is equal, the shorter text sorts first, so "ab" comes before "abc".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::vector<std::string> Split_Field_List(const std::string& names) {
  std::vector<std::string> out;
  size_t start = 0;
  // The '<=' gives the segment after the last ';' a pass of its own. Empty and all-space names are
  // dropped, and only spaces are trimmed, so " a ;;b" yields "a" and "b".
  while (start <= names.size()) {
    size_t end = names.find(';', start);
    if (end == std::string::npos) end = names.size();
    std::string name = names.substr(start, end - start);
    const size_t b = name.find_first_not_of(' ');
    if (b != std::string::npos) out.push_back(name.substr(b, name.find_last_not_of(' ') - b + 1));
    start = end + 1;
  }
  return out;
}

}  // namespace

void TMem_Table::Add_Field(const std::string& name, size_t size, const std::string& title, bool visible) {
  if (active_) throw EDatabaseError("Cannot perform this operation on an open dataset");
  fields_.push_back({name, size, title.empty() ? name : title, visible});
}

void TMem_Table::Clear_Fields() {
  if (active_) throw EDatabaseError("Cannot perform this operation on an open dataset");
  fields_.clear();
  sort_fields_.clear();
}

int TMem_Table::Field_Index(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (Same_Text_Ignoring_Case(fields_[i].Name, name)) return int(i);
  return -1;
}

size_t TMem_Table::Field_By_Name(std::string_view name) const {
  const int i = Field_Index(name);
  if (i < 0) throw EDatabaseError("Field '" + std::string(name) + "' not found");
  return size_t(i);
}

void TMem_Table::Enable_Controls() {
  // Calls made while the counter is already zero are ignored. Reaching zero fires OnData_Changed
  // once, whether or not anything changed meanwhile.
  if (disabled_ > 0 && --disabled_ == 0) Data_Changed();
}

void TMem_Table::Open() { active_ = true; }

void TMem_Table::Close() {
  // Closing drops the records but keeps the field definitions, so the table can be reopened with
  // the same fields.
  active_ = false;
  rows_.clear();
  current_ = -1;
  Data_Changed();
}

void TMem_Table::Check_Active() const {
  if (!active_) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TMem_Table::Empty_Table() {
  Check_Active();
  rows_.clear();
  current_ = -1;
  Data_Changed();
}

void TMem_Table::Append_Record(const std::vector<std::string>& values) {
  Check_Active();
  std::vector<std::string> row(fields_.size());
  // Missing values stay empty. Each value is cut with substr, so a field of size 3 stores "abcdef"
  // as "abc".
  for (size_t i = 0; i < row.size() && i < values.size(); ++i) row[i] = values[i].substr(0, fields_[i].Size);
  rows_.push_back(std::move(row));
  current_ = int64_t(rows_.size()) - 1;
  Data_Changed();
}

const std::string& TMem_Table::Value(size_t row, size_t field) const { return rows_.at(row).at(field); }

const std::string& TMem_Table::Value(size_t row, std::string_view field_name) const {
  return Value(row, Field_By_Name(field_name));
}

int64_t TMem_Table::Find(std::string_view field_name, std::string_view value) const {
  const size_t f = Field_By_Name(field_name);
  for (size_t r = 0; r < rows_.size(); ++r)
    if (rows_[r][f] == value) return int64_t(r);
  return -1;
}

bool TMem_Table::Locate(std::string_view field_name, std::string_view value) {
  const int64_t r = Find(field_name, value);
  if (r < 0) return false;
  Set_Rec_No(r);
  return true;
}

void TMem_Table::Set_Rec_No(int64_t row) {
  // With 3 rows, 7 becomes 2 and -5 becomes 0; an empty table always ends at -1.
  if (rows_.empty())
    row = -1;
  else
    row = std::clamp<int64_t>(row, 0, int64_t(rows_.size()) - 1);
  // An unchanged position sends no notice. This path fires only OnRecord_Changed, never
  // OnData_Changed.
  if (row == current_) return;
  current_ = row;
  if (OnRecord_Changed) OnRecord_Changed();
}

void TMem_Table::Sort_On_Fields(const std::string& field_names, bool case_insensitive, bool descending) {
  Check_Active();
  const std::vector<std::string> names = Split_Field_List(field_names);
  std::vector<size_t> keys;
  // Every name is resolved before any reordering, so an unknown name throws with the rows
  // untouched.
  for (const std::string& n : names) keys.push_back(Field_By_Name(n));
  std::vector<size_t> order(rows_.size());
  std::iota(order.begin(), order.end(), size_t(0));
  // Sorts a permutation of row indices instead of moving rows during comparison. With no keys the
  // comparator always returns false, and the stable sort keeps the order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    for (size_t k : keys) {
      const int c = Compare_Text(rows_[a][k], rows_[b][k], case_insensitive);
      // The first key that differs decides; descending flips the result for every key.
      if (c != 0) return descending ? c > 0 : c < 0;
    }
    return false;
  });
  std::vector<std::vector<std::string>> sorted;
  sorted.reserve(rows_.size());
  int64_t current = -1;
  for (size_t i = 0; i < order.size(); ++i) {
    // Carries the current row to its new position: a current row 0 that sorts last among 3 rows
    // becomes 2.
    if (int64_t(order[i]) == current_) current = int64_t(i);
    sorted.push_back(std::move(rows_[order[i]]));
  }
  rows_ = std::move(sorted);
  current_ = current;
  sort_fields_.clear();
  // Stores the fields' defined names, not the caller's spelling.
  for (size_t k : keys) sort_fields_.push_back(fields_[k].Name);
  sort_descending_ = descending;
  Data_Changed();
}

std::string TOXT_Mem_Data::Sort_Field_Names() const {
  std::string out;
  for (const std::string& name : Last_Sort_Fields()) {
    // The names are joined as "Name;City"; with no sort the result is empty.
    if (!out.empty()) out += ';';
    out += name;
  }
  return out;
}

}  // namespace qrn
