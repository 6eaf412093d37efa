#include "components/OXT_IB_Query_Unit.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <cstdint>
#include <limits>

#include "base/Ini_File_Unit.h"
#include "base/Text_Case_Unit.h"

namespace qrn {

namespace {

using TBinds = std::vector<std::pair<std::string, std::string>>;

// Strips one trailing CR from each line. A text ending in LF gives a last empty line, so
// "a\r\nb\n" gives {"a", "b", ""}, and empty text gives one empty line.
std::vector<std::string> Split_Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t lf = text.find('\n', start);
    std::string line = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return lines;
}

// Adds `item` to a ";"-separated list.
void Append_Item(std::string& list, const std::string& item) {
  if (!list.empty()) list += ';';
  list += item;
}

std::string Error_Text(const QSqlQuery& q) { return q.lastError().text().toStdString(); }

}  // namespace

// Only spaces are trimmed. An unquoted name is returned in ASCII upper case.
std::string Catalogue_Name(std::string_view name) {
  const size_t b = name.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  std::string n(name.substr(b, name.find_last_not_of(' ') - b + 1));
  if (n.size() >= 2 && n.front() == '"' && n.back() == '"') {
    std::string out;
    for (size_t i = 1; i + 1 < n.size(); ++i) {
      out += n[i];
      // Skips the second quote of a doubled pair, so "a""b" (with its outer quotes) gives a"b. The
      // i + 2 bound keeps the closing quote from being read as part of a pair.
      if (n[i] == '"' && i + 2 < n.size() && n[i + 1] == '"') ++i;
    }
    return out;
  }
  return Ascii_Upper(n);
}

TOXT_IB_Query::TOXT_IB_Query() = default;

TOXT_IB_Query::~TOXT_IB_Query() { Close(); }

// Closing first keeps rows fetched from the old database from staying active. The field names are
// marked stale so the next Field_Defs reads them again.
void TOXT_IB_Query::Set_Database(const QSqlDatabase& database) {
  Close();
  database_ = database;
  field_defs_known_ = false;
}

void TOXT_IB_Query::Check_Database() const {
  if (!database_.isValid() || !database_.isOpen()) throw EDatabaseError("Database not assigned or not open");
}

void TOXT_IB_Query::Set_MacroChar(char c) {
  if (c == macro_char_) return;
  macro_char_ = c;
  std::string text;
  for (const std::string& line : pattern_) text += line + "\n";
  Recreate_Macros(macros_, text, macro_char_);
}

// Closes the query, rebuilds the macro list from the new lines and marks the field names stale, as
// Set_Database does.
void TOXT_IB_Query::Set_SQL(const std::vector<std::string>& lines) {
  Close();
  pattern_ = lines;
  std::string text;
  for (const std::string& line : pattern_) text += line + "\n";
  Recreate_Macros(macros_, text, macro_char_);
  field_defs_known_ = false;
}

void TOXT_IB_Query::Set_SQL_Text(const std::string& text) { Set_SQL(Split_Lines(text)); }

// Only macros already present by name are updated. Names in `others` with no match are ignored.
void TOXT_IB_Query::Set_Macros(const TMacro_List& others) {
  for (const TMacro& o : others)
    if (TMacro* m = Macro_By_Name(o.Name)) {
      m->Value = o.Value;
      m->Parameter = o.Parameter;
    }
}

TMacro* TOXT_IB_Query::Macro_By_Name(std::string_view name) {
  const int i = Find_Macro(macros_, name);
  return i < 0 ? nullptr : &macros_[size_t(i)];
}

bool TOXT_IB_Query::Set_Macro_Parameter(std::string_view name, const std::string& value) {
  TMacro* m = Macro_By_Name(name);
  if (!m) return false;
  m->Value = value;
  m->Parameter = true;
  return true;
}

// A parameter macro k is replaced by ":qrn_macro_k" and gets one bind entry, even if the macro
// appears more than once. So macro 2 used twice puts the placeholder in the text twice with a
// single binding.
std::string TOXT_IB_Query::Expand(TBinds& binds) {
  return Expand_Macros(pattern_, macros_, macro_char_, [&](size_t k) -> std::string {
    const TMacro& m = macros_[k];
    if (!m.Parameter) return m.Value;
    const std::string name = ":qrn_macro_" + std::to_string(k);
    bool known = false;
    for (const auto& b : binds) known = known || b.first == name;
    if (!known) binds.emplace_back(name, m.Value);
    return name;
  });
}

std::string TOXT_IB_Query::RealSQL() {
  try {
    TBinds binds;
    return Expand(binds);
  } catch (const std::exception&) {
    // Any expansion error falls back to "0=0" for every macro. Normally, parameter macros show
    // their placeholder, not their value.
    return Expand_Macros(pattern_, macros_, macro_char_, [](size_t) { return std::string("0=0"); });
  }
}

// Every value is bound as a string. A failed prepare throws EDatabaseError with the driver's text.
void TOXT_IB_Query::Prepare(QSqlQuery& query, const std::string& text, const TBinds& binds) const {
  if (!query.prepare(QString::fromStdString(text))) throw EDatabaseError(Error_Text(query));
  for (const auto& [name, value] : binds) query.bindValue(QString::fromStdString(name), QString::fromStdString(value));
}

const std::vector<std::string>& TOXT_IB_Query::Field_Defs() {
  // Reads the names only when they are not known, no result is open and the database is open.
  // Otherwise it returns the cached list, which may be empty, without throwing.
  if (!field_defs_known_ && !active_ && database_.isValid() && database_.isOpen()) Update_Field_Defs();
  return field_defs_;
}

void TOXT_IB_Query::Update_Field_Defs() {
  field_defs_.clear();
  // The flag is set before the database check. A throw or a failed prepare leaves an empty list
  // marked known until Set_SQL or Set_Database.
  field_defs_known_ = true;
  Check_Database();
  // The statement with every macro at "0=0", wrapped so that only a query's columns come back and nothing
  // runs: a statement that is not a query fails to prepare and has no fields.
  std::string text = Expand_Macros(pattern_, macros_, macro_char_, [](size_t) { return std::string("0=0"); });
  // A trailing ";" inside the parentheses would not parse, so trailing semicolons and blanks are
  // cut.
  while (!text.empty() && (text.back() == ';' || text.back() == ' ' || text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  QSqlQuery q(database_);
  // The line feed before ")" keeps a trailing "--" comment in the pattern from swallowing the
  // closing parenthesis.
  if (!q.prepare(QStringLiteral("select * from (%1\n) limit 0").arg(QString::fromStdString(text)))) return;
  if (!q.exec()) return;
  const QSqlRecord r = q.record();
  for (int i = 0; i < r.count(); ++i) field_defs_.push_back(r.fieldName(i).toStdString());
}

int TOXT_IB_Query::Field_Number(std::string_view name) {
  const std::vector<std::string>& fields = Field_Defs();
  for (size_t i = 0; i < fields.size(); ++i)
    if (Same_Text_Ignoring_Case(fields[i], name)) return int(i) + 1;
  return 0;
}

// Everything that can fail before rows are read happens before the table is touched, so a failure
// leaves the query closed.
void TOXT_IB_Query::Open() {
  Close();
  Check_Database();
  TBinds binds;
  const std::string text = Expand(binds);
  QSqlQuery q(database_);
  q.setForwardOnly(true);
  Prepare(q, text, binds);
  if (!q.exec()) throw EDatabaseError(Error_Text(q));
  const QSqlRecord r = q.record();
  records_.Disable_Controls();
  struct TEnable {
    TMem_Table& t;
    ~TEnable() { t.Enable_Controls(); }
  } enable{records_};
  records_.Clear_Fields();
  field_defs_.clear();
  for (int i = 0; i < r.count(); ++i) {
    field_defs_.push_back(r.fieldName(i).toStdString());
    records_.Add_Field(field_defs_.back(), std::numeric_limits<size_t>::max());
  }
  field_defs_known_ = true;
  records_.Open();
  std::vector<std::string> row(size_t(r.count()));
  while (q.next()) {
    for (int i = 0; i < r.count(); ++i) row[size_t(i)] = q.value(i).toString().toStdString();
    records_.Append_Record(row);
  }
  records_.First();
  // active_ is set only after all rows are fetched, so a failure while fetching leaves the query
  // inactive.
  active_ = true;
}

void TOXT_IB_Query::Close() {
  active_ = false;
  if (records_.Active()) records_.Close();
}

// Leaves records_ and the active state untouched.
void TOXT_IB_Query::ExecSQL() {
  Check_Database();
  TBinds binds;
  const std::string text = Expand(binds);
  QSqlQuery q(database_);
  Prepare(q, text, binds);
  if (!q.exec()) throw EDatabaseError(Error_Text(q));
}

void TOXT_IB_Query::Set_TableName(const std::string& name) {
  table_name_ = name;
  // May throw after table_name_ has already changed.
  UpdateIndexDefs();
}

void TOXT_IB_Query::UpdateIndexDefs() {
  if (!active_) Field_Defs();
  index_defs_.clear();
  primary_key_.clear();
  // An empty table name clears both lists without touching the database.
  if (table_name_.empty()) return;
  Check_Database();
  // Table and index names are bound, never pasted into the statements.
  const QString table = QString::fromStdString(Catalogue_Name(table_name_));
  QSqlQuery list(database_);
  Prepare(list, "select name, \"unique\", origin from pragma_index_list(:t) order by seq", {});
  list.bindValue(QStringLiteral(":t"), table);
  if (!list.exec()) throw EDatabaseError(Error_Text(list));
  while (list.next()) {
    TIndex_Def def;
    def.Name = list.value(0).toString().toStdString();
    def.Unique = list.value(1).toInt() == 1;
    def.Primary = list.value(2).toString() == QStringLiteral("pk");
    QSqlQuery cols(database_);
    // key = 1 keeps only the index's key columns. A column with desc = 1 is also listed in
    // Descending_Fields, so an index on (x, y desc) gives Fields "x;y" and Descending_Fields "y".
    Prepare(cols, "select name, \"desc\" from pragma_index_xinfo(:i) where key = 1 order by seqno", {});
    cols.bindValue(QStringLiteral(":i"), QString::fromStdString(def.Name));
    if (!cols.exec()) throw EDatabaseError(Error_Text(cols));
    while (cols.next()) {
      const std::string field = cols.value(0).toString().toStdString();
      Append_Item(def.Fields, field);
      if (cols.value(1).toInt() == 1) {
        def.Descending = true;
        Append_Item(def.Descending_Fields, field);
      }
    }
    // The index whose origin is "pk" supplies the primary key. The table_info fallback below runs
    // only when no such index exists.
    if (def.Primary) primary_key_ = def.Fields;
    index_defs_.push_back(def);
  }
  if (primary_key_.empty()) {
    // An INTEGER PRIMARY KEY is the row id and has no index of its own.
    QSqlQuery pk(database_);
    Prepare(pk, "select name from pragma_table_info(:t) where pk > 0 order by pk", {});
    pk.bindValue(QStringLiteral(":t"), table);
    if (!pk.exec()) throw EDatabaseError(Error_Text(pk));
    while (pk.next()) Append_Item(primary_key_, pk.value(0).toString().toStdString());
  }
}

}  // namespace qrn
