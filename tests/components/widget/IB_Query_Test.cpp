/*
 * Tests TOXT_IB_Query against a real SQLite file. The fixture builds a four-row ELEMENTS table
 * with a two-column primary key and one descending index, then gives the query its connection and
 * a three-line pattern with %WHERE and %ORDER macros. Tests either set a macro's Value, which is
 * spliced into the statement as SQL text, or call Set_Macro_Parameter, which puts a :qrn_macro_N
 * placeholder in the text and binds the value. After that they read RealSQL, run Open or ExecSQL,
 * and read the rows through Records(). Row counts are taken over a second connection, so a delete
 * is seen in the file itself, and TearDown closes the query before the database and then releases
 * the connection name.
 */
#include "components/OXT_IB_Query_Unit.h"
#include "support/Scratch_Folder.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <filesystem>

#include <gtest/gtest.h>

using namespace qrn;
namespace fs = std::filesystem;

namespace {

// A real SQLite file in a temporary folder with a table of header elements.
struct IB_Query_Test : ::testing::Test {
  // The folder's name also becomes the Qt connection name in SetUp.
  TScratch_Folder dir{"qrn_query"};
  QString connection;
  QSqlDatabase db;
  TOXT_IB_Query q;

  void SetUp() override {
    // Qt keeps connections by name, so each fixture adds its own name here and TearDown removes
    // it.
    connection = QString::fromStdString(dir.Path().filename().string());
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(QString::fromStdString(dir / "elements.sqlite"));
    ASSERT_TRUE(db.open());
    // The two-column key and BY_NAME (NAME desc) are what IndexDefsAndPrimaryKeyFromTheTable reads
    // back.
    Run("create table ELEMENTS (GRP text, ELEM text, NAME text, VALUE text, primary key (GRP, ELEM))");
    Run("create index BY_NAME on ELEMENTS (NAME desc)");
    // The doubled quote is SQL escaping and is stored as Patient's Name. Two rows share ELEM
    // '0010', so sorts on ELEM have a tie.
    Run("insert into ELEMENTS values ('0010','0010','Patient''s Name','Doe^John'),"
        "('0008','0060','Modality','CT'),('0028','0010','Rows','512'),('0008','0020','Study Date','20031224')");
    q.Set_Database(db);
    // RealSQL joins these lines with '\n', and each macro found starts as "0=0", so the bare
    // pattern selects every row in table order.
    q.Set_SQL({"select GRP, ELEM, NAME, VALUE from ELEMENTS", "where %WHERE", "order by %ORDER"});
  }
  void TearDown() override {
    // The query is closed while its connection is still open.
    q.Close();
    db.close();
    // The handle is dropped first so that no QSqlDatabase object still refers to the connection
    // when it is removed.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection);
  }
  void Run(const char* sql) {
    QSqlQuery s(db);
    ASSERT_TRUE(s.exec(QString::fromLatin1(sql))) << sql;
  }
  // Checked through a second connection to the same file.
  int Rows_In_File() {
    // The suffix keeps the check from replacing the fixture's own connection of the same name.
    const QString name = connection + QStringLiteral("_check");
    // Stays -1 if the count query fails.
    int n = -1;
    {
      QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
      other.setDatabaseName(db.databaseName());
      other.open();
      QSqlQuery s(other);
      if (s.exec(QStringLiteral("select count(*) from ELEMENTS")) && s.next()) n = s.value(0).toInt();
      other.close();
    }
    // Removed only after the inner scope has destroyed `other` and `s`.
    QSqlDatabase::removeDatabase(name);
    return n;
  }
  std::vector<std::string> Column(const char* field) {
    std::vector<std::string> out;
    TMem_Table& r = q.Records();
    // Reads the field from every record in result order, so the vector shows the sort.
    for (size_t i = 0; i < r.Record_Count(); ++i) out.push_back(r.Value(i, field));
    return out;
  }
};

}  // namespace

TEST_F(IB_Query_Test, OrderMacroSortsByAColumnNumber) {
  // The two macros are WHERE and ORDER, taken from the pattern set in SetUp.
  ASSERT_EQ(q.Macro_Count(), 2);
  EXPECT_EQ(q.Macro_By_Name("ORDER")->Value, "0=0");
  // "2" sorts by the second selected column, ELEM: 0010, 0010, 0020, 0060.
  q.Macro_By_Name("ORDER")->Value = "2";
  EXPECT_EQ(q.RealSQL(), "select GRP, ELEM, NAME, VALUE from ELEMENTS\nwhere 0=0\norder by 2");
  q.Open();
  EXPECT_EQ(Column("ELEM"), (std::vector<std::string>{"0010", "0010", "0020", "0060"}));
  q.Macro_By_Name("ORDER")->Value = "3";
  q.Open();
  EXPECT_EQ(Column("NAME"), (std::vector<std::string>{"Modality", "Patient's Name", "Rows", "Study Date"}));
  // Reopening puts the record position back on the first row.
  EXPECT_EQ(q.Records().Rec_No(), 0);
}

// The program's own macro texts are SQL: a condition selects, an ORDER list with a direction sorts.
TEST_F(IB_Query_Test, ProgramMacroTextsAreSplicedAsSql) {
  const struct {
    const char* where;
    const char* order;
    const char* field;
    std::vector<std::string> column;
  } cases[] = {
      {"NAME='Rows'", "0=0", "VALUE", {"512"}},
      {"0=0", "2 desc, 1", "ELEM", {"0060", "0020", "0010", "0010"}},
      {"0=0", "VALUE", "VALUE", {"20031224", "512", "CT", "Doe^John"}},
      {"GRP = '0008'", "NAME desc", "NAME", {"Study Date", "Modality"}},
  };
  // Each case's texts appear verbatim in RealSQL; for example "2 desc, 1" sorts ELEM downward with
  // GRP breaking the 0010 tie.
  for (const auto& c : cases) {
    q.Macro_By_Name("WHERE")->Value = c.where;
    q.Macro_By_Name("ORDER")->Value = c.order;
    EXPECT_EQ(q.RealSQL(), std::string("select GRP, ELEM, NAME, VALUE from ELEMENTS\nwhere ") + c.where +
                               "\norder by " + c.order);
    q.Open();
    EXPECT_EQ(Column(c.field), c.column) << c.where << " / " << c.order;
  }
  // Field_Number is 1-based and ignores case ("value" gives 4), and it gives 0 for an unknown
  // name.
  EXPECT_EQ(q.Field_Defs(), (std::vector<std::string>{"GRP", "ELEM", "NAME", "VALUE"}));
  EXPECT_EQ(q.Field_Number("value"), 4);
  EXPECT_EQ(q.Field_Number("nope"), 0);
}

// A value from a file or a user is bound: whatever it holds, it never becomes SQL text.
TEST_F(IB_Query_Test, HostileParameterValuesStayData) {
  const int before = Rows_In_File();
  ASSERT_EQ(before, 4);
  // One macro, N, whose value is bound in each loop pass.
  q.Set_SQL({"select GRP, ELEM, NAME, VALUE from ELEMENTS", "where NAME = %N", "order by 1"});
  const char* hostile[] = {
      "0=0 union select name, sql, 1, 1 from sqlite_master",
      "1=1; drop table ELEMENTS",
      "x' or '1'='1",
      "Rows' or NAME <> '",
      "0=0) or (1=1",
  };
  for (const char* value : hostile) {
    ASSERT_TRUE(q.Set_Macro_Parameter("N", value));
    // The text holds only the placeholder, whatever the value contains.
    EXPECT_EQ(q.RealSQL(), "select GRP, ELEM, NAME, VALUE from ELEMENTS\nwhere NAME = :qrn_macro_0\norder by 1")
        << value;
    q.Open();
    // The bound value is compared whole against NAME, and no element has such a name.
    EXPECT_EQ(q.Records().Record_Count(), 0u) << value;  // no element has such a name
    EXPECT_EQ(Rows_In_File(), before) << value;
  }
  // False when the pattern names no such macro.
  EXPECT_FALSE(q.Set_Macro_Parameter("NO_SUCH_MACRO", "x"));
}

TEST_F(IB_Query_Test, AValueReachesTheStatementAsABoundParameter) {
  q.Set_SQL({"select NAME from ELEMENTS where VALUE = %V"});
  ASSERT_TRUE(q.Set_Macro_Parameter("V", "Doe^John"));
  q.Open();
  EXPECT_EQ(Column("NAME"), (std::vector<std::string>{"Patient's Name"}));
  q.Set_SQL({"delete from ELEMENTS where NAME = %N"});
  // Bound as a single string, the quote trick matches no NAME, so nothing is deleted and 4 rows
  // remain.
  ASSERT_TRUE(q.Set_Macro_Parameter("N", "Modality' or '1'='1"));
  q.ExecSQL();
  EXPECT_EQ(Rows_In_File(), 4);
  ASSERT_TRUE(q.Set_Macro_Parameter("N", "Modality"));
  // The plain name matches one row: 4 becomes 3.
  q.ExecSQL();
  EXPECT_EQ(Rows_In_File(), 3);
}

TEST_F(IB_Query_Test, PatternChangesKeepValuesOfMacrosStillNamed) {
  q.Macro_By_Name("ORDER")->Value = "2";
  // Splits at '\n' into SQL() lines. ORDER keeps its "2", SECOND is new and starts at "0=0", and
  // WHERE is dropped because the pattern no longer names it.
  q.Set_RealSQL("select * from ELEMENTS\norder by %ORDER, %SECOND");
  EXPECT_EQ(q.SQL(), (std::vector<std::string>{"select * from ELEMENTS", "order by %ORDER, %SECOND"}));
  ASSERT_EQ(q.Macro_Count(), 2);
  EXPECT_EQ(q.Macro_By_Name("ORDER")->Value, "2");
  EXPECT_EQ(q.Macro_By_Name("SECOND")->Value, "0=0");
  EXPECT_EQ(q.Macro_By_Name("WHERE"), nullptr);
  // A parameter stays a parameter while its macro is still named.
  ASSERT_TRUE(q.Set_Macro_Parameter("SECOND", "x"));
  // SECOND keeps its Parameter flag across the pattern change, and ORDER stays plain text.
  q.Set_RealSQL("select * from ELEMENTS\nwhere VALUE <> %SECOND order by %ORDER");
  EXPECT_TRUE(q.Macro_By_Name("SECOND")->Parameter);
  EXPECT_FALSE(q.Macro_By_Name("ORDER")->Parameter);
  q.Set_RealSQL("select * from ELEMENTS\norder by %ORDER, %SECOND");
  TMacro_List other = {{"SECOND", "3"}, {"UNKNOWN", "4"}};
  // Set_Macros copies values only to macros the pattern names, so UNKNOWN is ignored and the count
  // stays 2.
  q.Set_Macros(other);
  EXPECT_EQ(q.Macro_By_Name("SECOND")->Value, "3");
  EXPECT_EQ(q.Macro_Count(), 2);
}

TEST_F(IB_Query_Test, IndexDefsAndPrimaryKeyFromTheTable) {
  // Surrounding blanks and lower case still find ELEMENTS, matching the Catalogue_Name form tested
  // below.
  q.Set_TableName(" elements ");
  // The key's fields, joined by ';' in key order.
  EXPECT_EQ(q.Primary_Key(), "GRP;ELEM");
  ASSERT_EQ(q.IndexDefs().size(), 2u);
  const TIndex_Def* pk = nullptr;
  const TIndex_Def* by_name = nullptr;
  // Sorts the two definitions by their Primary flag.
  for (const TIndex_Def& d : q.IndexDefs()) (d.Primary ? pk : by_name) = &d;
  ASSERT_TRUE(pk && by_name);
  EXPECT_EQ(pk->Fields, "GRP;ELEM");
  EXPECT_TRUE(pk->Unique);
  EXPECT_EQ(by_name->Name, "BY_NAME");
  EXPECT_TRUE(by_name->Descending);
  EXPECT_EQ(by_name->Descending_Fields, "NAME");
  // A hostile table name is a value: no index, no error, the table intact.
  q.Set_TableName("ELEMENTS'); drop table ELEMENTS; --");
  EXPECT_TRUE(q.IndexDefs().empty());
  EXPECT_EQ(Rows_In_File(), 4);
}

TEST(IBQueryNames, CatalogueForm) {
  // Unquoted names are trimmed and upper-cased. Quoted names keep their case and lose the doubled
  // inner quotes. A blank name gives "".
  EXPECT_EQ(Catalogue_Name("  elements "), "ELEMENTS");
  EXPECT_EQ(Catalogue_Name("\"Mixed \"\"Case\"\"\""), "Mixed \"Case\"");
  EXPECT_EQ(Catalogue_Name("   "), "");
}

TEST_F(IB_Query_Test, ErrorsPropagate) {
  q.Set_SQL({"select * from NO_SUCH_TABLE"});
  // A failed Open throws and leaves the query inactive with no field definitions.
  EXPECT_THROW(q.Open(), EDatabaseError);
  EXPECT_FALSE(q.Active());
  EXPECT_TRUE(q.Field_Defs().empty());
}
