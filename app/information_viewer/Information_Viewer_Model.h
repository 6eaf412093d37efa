#pragma once
// Toolkit-free content of the information viewer: the element table and the summary text built from a
// study's header text (one element a line: "GGGG,EEEE,Name=Value", lines ended by a carriage return).

#include <array>
#include <string>
#include <vector>

#include "components/OXT_Mem_Data_Model.h"

namespace qrn {

// The table's fields and sizes: ID (not shown), GROUP, ELEMENT, NAME, VALUE.
void Define_Information_Fields(TMem_Table& table);

// One line of the summary text and its style.
struct TInformation_Line {
  bool Heading = false;  // navy, bold, underlined, 12 point; otherwise black, plain, 8 point
  std::string Text;      // one byte a character; a tab separates name and value
};

struct TSummary_Section {
  const char* Name;
  std::array<const char*, 12> IDs;  // unused slots hold nine blanks and never match
};
extern const std::array<TSummary_Section, 4> Summary_Table;

// "YYYYMMDD" as "DD.MM.YYYY" (characters 7-8, 5-6 and 1-4; missing characters are left out). An empty or
// blank value stays empty, and so in Format_DICOM_Time.
std::string Format_DICOM_Date(const std::string& text);
// "HHMMSS[.fraction]" as "HH:MM:SS".
std::string Format_DICOM_Time(const std::string& text);

// Fills `table` (opened and emptied first) and `text` from the header text. Without data the text is an
// empty line and "No data available" (heading style) and the table stays empty. Element lines become
// records (the first occurrence of an element wins), sorted on ID; other lines are free text, shown up to
// Info_Text_Limit characters (line ends included; the line the limit falls in is cut there) and then
// one line "Only showing the first 50000 characters of this LARGE header"; then the summary sections
// with the elements found. The table's current record is the first.
void Fill_Information(bool data_loaded, const std::string& header_text, TMem_Table& table,
                      std::vector<TInformation_Line>& text);

}  // namespace qrn
