#include "app/information_viewer/Information_Viewer_Model.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "readers/dicom_record.h"

namespace qrn {

namespace {

constexpr const char* kNone = "         ";  // an empty slot: nine blanks

// Characters `from` to `from + count - 1` (1-based) of `text`, as far as they exist.
std::string Copy(const std::string& text, size_t from, size_t count) {
  if (from < 1 || from > text.size()) return {};
  return text.substr(from - 1, count);
}

// The position of `c` in `line` at or after `start`; a search that finds nothing ends at the end.
size_t Find_Or_End(std::string_view line, char c, size_t start) {
  if (start >= line.size()) return line.size();
  const size_t p = line.find(c, start);
  return p == std::string_view::npos ? line.size() : p;
}

// The line that ends free text cut at the limit.
std::string Free_Text_Note() {
  return "Only showing the first " + std::to_string(Info_Text_Limit) + " characters of this LARGE header";
}

// An empty value, or one of blanks only (a padded empty element).
bool Is_Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

const std::array<TSummary_Section, 4> Summary_Table = {{
    {"Equipment",
     {"0008,0060", "0008,0070", "0008,1090", "0018,1020", "0008,0080", "0008,1010", "0008,1040", kNone, kNone, kNone,
      kNone, kNone}},
    {"Study",
     {"0008,0020", "0008,0030", "0008,0090", "0008,1030", kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
    {"Patient",
     {"0010,0010", "0010,0020", "0010,0030", "0010,0040", kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
    {"Image details",
     {"0028,0010", "0028,0011", "0028,0008", "0028,0100", "0028,0101", "0028,0102", "0028,0002", "0028,0004",
      "0028,0030", "0018,0050", "0028,1050", "0028,1051"}},
}};

void Define_Information_Fields(TMem_Table& table) {
  table.Add_Field("ID", 9, "", false);
  table.Add_Field("GROUP", 4, "Group");
  table.Add_Field("ELEMENT", 4, "Element");
  table.Add_Field("NAME", 40, "Name");
  table.Add_Field("VALUE", 128, "Value");
}

std::string Format_DICOM_Date(const std::string& text) {
  if (Is_Blank(text)) return {};
  return Copy(text, 7, 2) + "." + Copy(text, 5, 2) + "." + Copy(text, 1, 4);
}

std::string Format_DICOM_Time(const std::string& text) {
  if (Is_Blank(text)) return {};
  return Copy(text, 1, 2) + ":" + Copy(text, 3, 2) + ":" + Copy(text, 5, 2);
}

void Fill_Information(bool data_loaded, const std::string& header_text, TMem_Table& table,
                      std::vector<TInformation_Line>& text) {
  // 1.
  text.assign({{true, ""}, {true, "No data available"}});
  if (!table.Active()) table.Open();
  table.Empty_Table();
  if (!data_loaded || header_text.empty()) return;
  // 2. The table is filled without notifying its views.
  text.clear();
  table.Disable_Controls();
  struct TEnable {
    TMem_Table& t;
    ~TEnable() { t.Enable_Controls(); }
  } enable{table};
  // 3. Free text is shown up to the information text's limit, a line cut where the limit falls, then one
  // note: a text box past a few hundred thousand lines lays itself out for minutes.
  size_t free_room = size_t(Info_Text_Limit);
  bool free_cut = false;
  std::unordered_set<std::string> seen;
  const std::string_view all(header_text);
  size_t start = 0;
  for (size_t cr = all.find('\r'); cr != std::string_view::npos; cr = all.find('\r', start)) {
    const std::string_view line = all.substr(start, cr - start);
    start = cr + 1;
    const size_t c1 = Find_Or_End(line, ',', 0);
    const size_t c2 = Find_Or_End(line, ',', c1 + 1);
    const size_t eq = Find_Or_End(line, '=', c2 + 1);
    const std::string_view group = line.substr(0, c1);
    const std::string_view element = c1 < line.size() ? line.substr(c1 + 1, c2 - c1 - 1) : std::string_view();
    if (group.size() == 4 && element.size() == 4) {
      std::string id = std::string(group) + "," + std::string(element);
      if (!seen.insert(id).second) continue;
      const std::string_view name = c2 < line.size() ? line.substr(c2 + 1, eq - c2 - 1) : std::string_view();
      const std::string_view value = eq < line.size() ? line.substr(eq + 1) : std::string_view();
      table.Append_Record(
          {std::move(id), std::string(group), std::string(element), std::string(name), std::string(value)});
    } else if (!free_cut) {
      if (text.empty()) text.push_back({false, ""});
      if (line.size() < free_room) {
        text.push_back({false, std::string(line)});
        free_room -= line.size() + 1;  // and its line end
      } else {
        if (free_room > 1) text.push_back({false, std::string(line.substr(0, free_room - 1))});
        text.push_back({false, Free_Text_Note()});
        free_cut = true;
      }
    }
  }
  // 4.
  table.Sort_On_Fields("ID", true, false);
  // 5.
  std::unordered_map<std::string, size_t> row_of;
  const size_t id = table.Field_By_Name("ID"), name = table.Field_By_Name("NAME");
  const size_t value = table.Field_By_Name("VALUE");
  for (size_t r = 0; r < table.Record_Count(); ++r) row_of.emplace(table.Value(r, id), r);
  for (const TSummary_Section& section : Summary_Table) {
    bool heading = false;
    for (const char* element : section.IDs) {
      const auto found = row_of.find(element);
      if (found == row_of.end()) continue;
      if (!heading) {
        text.push_back({true, ""});
        text.push_back({true, section.Name});
        heading = true;
      }
      std::string v = table.Value(found->second, value);
      const std::string_view e(element);
      if (e == "0008,0020" || e == "0010,0030")
        v = Format_DICOM_Date(v);
      else if (e == "0008,0030")
        v = Format_DICOM_Time(v);
      text.push_back({false, table.Value(found->second, name) + "\t : " + v});
    }
  }
  // 6.
  table.First();
}

}  // namespace qrn
