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
  TScratch_Folder dir{"qrn_query"};
  QString connection;
  QSqlDatabase db;
  TOXT_IB_Query q;

  void SetUp() override {
    connection = QString::fromStdString(dir.Path().filename().string());
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(QString::fromStdString(dir / "elements.sqlite"));
    ASSERT_TRUE(db.open());
    Run("create table ELEMENTS (GRP text, ELEM text, NAME text, VALUE text, primary key (GRP, ELEM))");
    Run("create index BY_NAME on ELEMENTS (NAME desc)");
    Run("insert into ELEMENTS values ('0010','0010','Patient''s Name','Doe^John'),"
        "('0008','0060','Modality','CT'),('0028','0010','Rows','512'),('0008','0020','Study Date','20031224')");
    q.Set_Database(db);
    q.Set_SQL({"select GRP, ELEM, NAME, VALUE from ELEMENTS", "where %WHERE", "order by %ORDER"});
  }
  void TearDown() override {
    q.Close();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection);
  }
  void Run(const char* sql) {
    QSqlQuery s(db);
    ASSERT_TRUE(s.exec(QString::fromLatin1(sql))) << sql;
  }
  // Checked through a second connection to the same file.
  int Rows_In_File() {
    const QString name = connection + QStringLiteral("_check");
    int n = -1;
    {
      QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
      other.setDatabaseName(db.databaseName());
      other.open();
      QSqlQuery s(other);
      if (s.exec(QStringLiteral("select count(*) from ELEMENTS")) && s.next()) n = s.value(0).toInt();
      other.close();
    }
    QSqlDatabase::removeDatabase(name);
    return n;
  }
  std::vector<std::string> Column(const char* field) {
    std::vector<std::string> out;
    TMem_Table& r = q.Records();
    for (size_t i = 0; i < r.Record_Count(); ++i) out.push_back(r.Value(i, field));
    return out;
  }
};

}  // namespace

TEST_F(IB_Query_Test, OrderMacroSortsByAColumnNumber) {
  ASSERT_EQ(q.Macro_Count(), 2);
  EXPECT_EQ(q.Macro_By_Name("ORDER")->Value, "0=0");
  q.Macro_By_Name("ORDER")->Value = "2";
  EXPECT_EQ(q.RealSQL(), "select GRP, ELEM, NAME, VALUE from ELEMENTS\nwhere 0=0\norder by 2");
  q.Open();
  EXPECT_EQ(Column("ELEM"), (std::vector<std::string>{"0010", "0010", "0020", "0060"}));
  q.Macro_By_Name("ORDER")->Value = "3";
  q.Open();
  EXPECT_EQ(Column("NAME"), (std::vector<std::string>{"Modality", "Patient's Name", "Rows", "Study Date"}));
  EXPECT_EQ(q.Records().Rec_No(), 0);
}

TEST_F(IB_Query_Test, FieldNamesAreSplicedAsIdentifiers) {
  EXPECT_EQ(q.Field_Defs(), (std::vector<std::string>{"GRP", "ELEM", "NAME", "VALUE"}));
  EXPECT_EQ(q.Field_Number("value"), 4);
  EXPECT_EQ(q.Field_Number("nope"), 0);
  q.Macro_By_Name("ORDER")->Value = "value";
  EXPECT_EQ(q.RealSQL().substr(q.RealSQL().rfind('\n') + 1), "order by \"VALUE\"");
  q.Open();
  EXPECT_EQ(Column("VALUE"), (std::vector<std::string>{"20031224", "512", "CT", "Doe^John"}));
}

TEST_F(IB_Query_Test, HostileValuesStayData) {
  const int before = Rows_In_File();
  ASSERT_EQ(before, 4);
  q.Macro_By_Name("WHERE")->Value = "0=0 union select name, sql, 1, 1 from sqlite_master";
  q.Open();
  EXPECT_EQ(q.Records().Record_Count(), 0u);  // spliced, the union would have added the catalogue
  const char* hostile[] = {
      "0=0 union select name, sql, 1, 1 from sqlite_master",
      "1=1; drop table ELEMENTS",
      "x' or '1'='1",
      "0=0) or (1=1",
  };
  for (const char* value : hostile) {
    q.Macro_By_Name("WHERE")->Value = value;
    q.Macro_By_Name("ORDER")->Value = "1; drop table ELEMENTS";
    EXPECT_EQ(q.RealSQL(), "select GRP, ELEM, NAME, VALUE from ELEMENTS\nwhere :qrn_macro_0\norder by :qrn_macro_1")
        << value;
    q.Open();  // the condition is a text, a truth value by its leading number: all rows or none
    const size_t n = q.Records().Record_Count();
    EXPECT_TRUE(n == 0 || n == 4) << value;
    for (const std::string& grp : Column("GRP")) EXPECT_EQ(grp.size(), 4u) << value;  // no catalogue rows
    EXPECT_EQ(Rows_In_File(), before) << value;
  }
  // A column number out of range is a value too.
  q.Macro_By_Name("WHERE")->Value = "0=0";
  q.Macro_By_Name("ORDER")->Value = "5";
  EXPECT_EQ(q.RealSQL(), "select GRP, ELEM, NAME, VALUE from ELEMENTS\nwhere 0=0\norder by :qrn_macro_1");
  q.Open();
  EXPECT_EQ(q.Records().Record_Count(), 4u);
}

TEST_F(IB_Query_Test, AValueReachesTheStatementAsABoundParameter) {
  q.Set_SQL({"select NAME from ELEMENTS where VALUE = %V"});
  q.Macro_By_Name("V")->Value = "Doe^John";
  q.Open();
  EXPECT_EQ(Column("NAME"), (std::vector<std::string>{"Patient's Name"}));
  q.Set_SQL({"delete from ELEMENTS where NAME = %N"});
  q.Macro_By_Name("N")->Value = "Modality' or '1'='1";
  q.ExecSQL();
  EXPECT_EQ(Rows_In_File(), 4);
  q.Macro_By_Name("N")->Value = "Modality";
  q.ExecSQL();
  EXPECT_EQ(Rows_In_File(), 3);
}

TEST_F(IB_Query_Test, PatternChangesKeepValuesOfMacrosStillNamed) {
  q.Macro_By_Name("ORDER")->Value = "2";
  q.Set_RealSQL("select * from ELEMENTS\norder by %ORDER, %SECOND");
  EXPECT_EQ(q.SQL(), (std::vector<std::string>{"select * from ELEMENTS", "order by %ORDER, %SECOND"}));
  ASSERT_EQ(q.Macro_Count(), 2);
  EXPECT_EQ(q.Macro_By_Name("ORDER")->Value, "2");
  EXPECT_EQ(q.Macro_By_Name("SECOND")->Value, "0=0");
  EXPECT_EQ(q.Macro_By_Name("WHERE"), nullptr);
  TMacro_List other = {{"SECOND", "3"}, {"UNKNOWN", "4"}};
  q.Set_Macros(other);
  EXPECT_EQ(q.Macro_By_Name("SECOND")->Value, "3");
  EXPECT_EQ(q.Macro_Count(), 2);
}

TEST_F(IB_Query_Test, IndexDefsAndPrimaryKeyFromTheTable) {
  q.Set_TableName(" elements ");
  EXPECT_EQ(q.Primary_Key(), "GRP;ELEM");
  ASSERT_EQ(q.IndexDefs().size(), 2u);
  const TIndex_Def* pk = nullptr;
  const TIndex_Def* by_name = nullptr;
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
  EXPECT_EQ(Catalogue_Name("  elements "), "ELEMENTS");
  EXPECT_EQ(Catalogue_Name("\"Mixed \"\"Case\"\"\""), "Mixed \"Case\"");
  EXPECT_EQ(Catalogue_Name("   "), "");
}

TEST_F(IB_Query_Test, ErrorsPropagate) {
  q.Set_SQL({"select * from NO_SUCH_TABLE"});
  EXPECT_THROW(q.Open(), EDatabaseError);
  EXPECT_FALSE(q.Active());
  EXPECT_TRUE(q.Field_Defs().empty());
}
