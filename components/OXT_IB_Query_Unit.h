#pragma once
// The SQL query with text macros on Qt SQL (SQLite). The pattern holds macros (MacroChar and a name);
// before the statement is prepared each macro is replaced: a value the program wrote (a condition, an
// ORDER BY list) is spliced as SQL text, a value marked as a parameter (it came from a file or a user) is
// bound and never becomes SQL text. The result rows are fetched into a memory table that the data grid
// shows.

#include <QSqlDatabase>
#include <string>
#include <string_view>
#include <vector>

#include "components/OXT_IB_Query_Model.h"
#include "components/OXT_Mem_Data_Model.h"

class QSqlQuery;

namespace qrn {

struct TIndex_Def {
  std::string Name;
  std::string Fields;  // ";"-separated, in position order
  std::string Descending_Fields;
  bool Primary = false;
  bool Unique = false;
  bool Descending = false;
};

class TOXT_IB_Query {
 public:
  TOXT_IB_Query();
  ~TOXT_IB_Query();

  QSqlDatabase Database() const { return database_; }
  void Set_Database(const QSqlDatabase& database);

  char MacroChar() const { return macro_char_; }
  void Set_MacroChar(char c);
  // The pattern, as written (with macros).
  const std::vector<std::string>& SQL() const { return pattern_; }
  void Set_SQL(const std::vector<std::string>& lines);
  // The pattern given as one text (lines separated by line feeds).
  void Set_SQL_Text(const std::string& text);
  // The statement that is prepared: the pattern with the macros replaced (expansion errors ignored).
  std::string RealSQL();
  // Writing the real statement makes it the pattern.
  void Set_RealSQL(const std::string& text) { Set_SQL_Text(text); }

  const TMacro_List& Macros() const { return macros_; }
  // Copies the values (and their kind) of the same-named macros of `others`.
  void Set_Macros(const TMacro_List& others);
  int Macro_Count() const { return int(macros_.size()); }
  TMacro* Macro_By_Name(std::string_view name);
  // Gives the macro a value from a file or a user: bound as a parameter. False when there is no such macro.
  bool Set_Macro_Parameter(std::string_view name, const std::string& value);

  const std::string& TableName() const { return table_name_; }
  // Sets the table and reads its indexes (UpdateIndexDefs).
  void Set_TableName(const std::string& name);
  const std::vector<TIndex_Def>& IndexDefs() const { return index_defs_; }
  void Set_IndexDefs(const std::vector<TIndex_Def>& defs) { index_defs_ = defs; }
  const std::string& Primary_Key() const { return primary_key_; }
  void UpdateIndexDefs();

  // Runs the statement and fetches its rows into Records(); the first row becomes current.
  void Open();
  void Close();
  bool Active() const { return active_; }
  // Runs a statement that returns no rows.
  void ExecSQL();

  // The names of the result columns: from the last Open, or read from the statement (never run) when the
  // query is closed.
  const std::vector<std::string>& Field_Defs();
  void Update_Field_Defs();
  // The 1-based number of the field named `name` (ASCII case ignored), 0 when there is none.
  int Field_Number(std::string_view name);

  TMem_Table& Records() { return records_; }

 private:
  // The statement with the program's macro texts spliced; parameter values go into `binds` (name, value).
  std::string Expand(std::vector<std::pair<std::string, std::string>>& binds);
  void Prepare(QSqlQuery& query, const std::string& text,
               const std::vector<std::pair<std::string, std::string>>& binds) const;
  void Check_Database() const;

  QSqlDatabase database_;
  char macro_char_ = '%';
  std::vector<std::string> pattern_;
  TMacro_List macros_;
  std::string table_name_;
  std::vector<TIndex_Def> index_defs_;
  std::string primary_key_;
  std::vector<std::string> field_defs_;
  bool field_defs_known_ = false;
  bool active_ = false;
  TMem_Table records_;
};

// The catalogue form of a table or index name: blanks trimmed; a name in double quotes loses them and
// each doubled double quote inside becomes one.
std::string Catalogue_Name(std::string_view name);

}  // namespace qrn
