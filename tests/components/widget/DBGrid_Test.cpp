/*
 * Drives TOXT_DBGrid over three kinds of data set: a plain memory table, TOXT_Mem_Data, and a
 * TOXT_IB_Query on SQLite. The tests check title-click sorting and the tint and image of the
 * sorted title, cell colours by focus, cursor and selection, and the key map. They also check
 * Space selection, the record view dialog, drag scrolling, and a query reopened in a new column
 * order. The grid's current row and the data set's Rec_No follow each other, so tests set one and
 * read the other.
 */
#include "components/OXT_DBGrid_Unit.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <filesystem>

#include <gtest/gtest.h>

#include "components/OXT_IB_Query_Unit.h"
#include "components/OXT_Mem_Data_Model.h"
#include "components/OXT_Mem_Data_Unit.h"
#include "support/Scratch_Folder.h"
#include "support/Wait_Limit.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

// ID is added with the last flag false, and the grid shows only NAME and VALUE. NAME cycles six
// words and VALUE counts down from 100, so record 2 is Columns, 98.
void Fill(TMem_Table& t, int rows = 4) {
  t.Add_Field("ID", 9, "", false);
  t.Add_Field("NAME", 40, "Name");
  t.Add_Field("VALUE", 128, "Value");
  t.Open();
  const char* names[] = {"Rows", "modality", "Columns", "Study Date", "Bits Stored", "Manufacturer"};
  for (int i = 0; i < rows; ++i) t.Append_Record({std::to_string(i), names[i % 6], std::to_string(100 - i)});
  t.First();
}

// Reads a field down the records in their current order, so a sort shows in the result.
std::vector<std::string> Column(const TMem_Table& t, const char* field) {
  std::vector<std::string> out;
  for (size_t r = 0; r < t.Record_Count(); ++r) out.push_back(t.Value(r, field));
  return out;
}

// The colour the title of `column` is painted with, read from the screen picture of the header.
QColor Title_Pixel(TOXT_DBGrid& g, int column) {
  // Samples 2 pixels into the column's section and 3 above the header's bottom, the point the
  // tests compare with the title tint.
  const QImage shot = g.horizontalHeader()->grab().toImage();
  return shot.pixelColor(g.horizontalHeader()->sectionViewportPosition(column) + 2, shot.height() - 3);
}

// The data sets come before the grid: it shows them until it goes.
struct Grid : ::testing::Test {
  TMem_Table t;
  TOXT_Mem_Data md;
  TOXT_DBGrid grid;
  // Shows the grid at 400 by 200 so grabs, viewport positions and key clicks act on a laid-out
  // grid.
  void SetUp() override {
    grid.resize(400, 200);
    grid.show();
  }
  // Sends one press and release of the key to the grid.
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&grid, Qt::Key(key), mods); }
};

}  // namespace

TEST_F(Grid, MemDataTitlesFollowTheLastSort) {
  TOXT_Mem_Data& t = md;
  Fill(t);
  grid.Set_Data_Set(&t);
  const std::vector<std::string> unsorted = Column(t, "NAME");
  // Never sorted: a title click changes nothing and no title is tinted.
  grid.Title_Button_Click(0);
  EXPECT_EQ(Column(t, "NAME"), unsorted);
  for (int c = 0; c < 2; ++c) {
    EXPECT_FALSE(grid.Column_Sorted(c));
    EXPECT_EQ(grid.Title_Image(c), -1);
    EXPECT_EQ(Title_Pixel(grid, c), To_QColor(0xAFA0A0));
  }
  // Sorted descending on NAME by the program: NAME tinted, "BUTTON_UP".
  t.Sort_On_Fields("NAME", true, true);
  EXPECT_TRUE(grid.Column_Sorted(0));
  // Image 0 marks a descending sort, and 1 an ascending one.
  EXPECT_EQ(grid.Title_Image(0), 0);
  EXPECT_EQ(Title_Pixel(grid, 0), To_QColor(Sorted_Title_Color));
  EXPECT_EQ(Title_Pixel(grid, 1), To_QColor(0xAFA0A0));
  // The sort ignores case, so descending NAME runs Study Date, Rows, modality, Columns.
  EXPECT_EQ(grid.model()->index(0, 0).data().toString(), QStringLiteral("Study Date"));
  // A click on another title leaves it; a click on NAME re-sorts ascending: "BUTTON_DOWN".
  grid.Title_Button_Click(1);
  EXPECT_EQ(t.Sort_Field_Names(), "NAME");
  EXPECT_TRUE(t.Sort_Descending());
  // A real mouse click on the NAME section reaches the same handler and flips the direction.
  QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                    QPoint(grid.horizontalHeader()->sectionViewportPosition(0) + 10, 5));
  EXPECT_FALSE(t.Sort_Descending());
  EXPECT_EQ(grid.Title_Image(0), 1);
  EXPECT_EQ(Column(t, "NAME"), (std::vector<std::string>{"Columns", "modality", "Rows", "Study Date"}));
  EXPECT_EQ(grid.model()->index(0, 0).data().toString(), QStringLiteral("Columns"));
}

TEST_F(Grid, APlatformTableIsNeverSortedByATitle) {
  Fill(t);
  grid.Set_Data_Set(&t);
  t.Sort_On_Fields("NAME", true, false);
  const std::vector<std::string> before = Column(t, "VALUE");
  // Sorting a plain TMem_Table marks no title, and a title click leaves its order alone.
  EXPECT_FALSE(grid.Column_Sorted(0));
  grid.Title_Button_Click(1);
  EXPECT_EQ(Column(t, "VALUE"), before);
  ASSERT_EQ(grid.model()->columnCount(), 2);  // ID is not shown
  EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
}

TEST_F(Grid, CurrentRowColoursByFocusAndSelection) {
  Fill(t);
  grid.Set_Data_Set(&t);
  grid.Set_Options(dgRowSelect | dgMultiSelect);
  t.Set_Rec_No(1);
  const TOXT_Grid_Colors c;
  const struct {
    bool focus;
    int row;
    bool selected;
    TColor brush;
    bool bold;
  } cases[] = {
      {false, 0, false, c.Brush, false},
      {false, 1, false, c.Cursor_Brush, true},
      {false, 0, true, c.Selected_Brush, false},
      {false, 1, true, c.Cursor_Selected_Brush, true},
      {true, 0, false, c.Focus_Brush, false},
      {true, 1, false, c.Focus_Cursor_Brush, true},
      {true, 0, true, c.Focus_Selected_Brush, false},
      {true, 1, true, c.Focus_Cursor_Selected_Brush, true},
  };
  for (const auto& k : cases) {
    // Focus is switched here through dgAlwaysShowEditor. Record 1 is the cursor row and is always
    // bold, and the text colour never changes.
    grid.Set_Options(k.focus ? (dgRowSelect | dgMultiSelect | dgAlwaysShowEditor) : (dgRowSelect | dgMultiSelect));
    grid.selectionModel()->clearSelection();
    if (k.selected)
      grid.selectionModel()->select(grid.model()->index(k.row, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QFont font;
    QColor text, brush;
    grid.Cell_Colors(k.row, "NAME", font, text, brush);
    EXPECT_EQ(brush, To_QColor(k.brush)) << k.focus << k.row << k.selected;
    EXPECT_EQ(font.bold(), k.bold);
    EXPECT_EQ(text, To_QColor(clWindowText));
  }
  // The painted rows show it.
  grid.Set_Options(dgRowSelect);
  grid.selectionModel()->clearSelection();
  const QImage shot = grid.viewport()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(2, grid.rowViewportPosition(1) + 2), To_QColor(c.Cursor_Brush));
  EXPECT_EQ(shot.pixelColor(2, grid.rowViewportPosition(2) + 2), To_QColor(c.Brush));
  // A handler has the last word on both colours.
  grid.OnCalcCellColors = [](TOXT_DBGrid*, const std::string& field, bool highlight, QFont&, QColor& f, QColor& b) {
    if (field == "VALUE" && highlight) {
      f = Qt::red;
      b = Qt::green;
    }
  };
  QFont font;
  QColor text, brush;
  grid.Cell_Colors(1, "VALUE", font, text, brush);
  EXPECT_EQ(text, QColor(Qt::red));
  EXPECT_EQ(brush, QColor(Qt::green));
  grid.Cell_Colors(1, "NAME", font, text, brush);
  EXPECT_EQ(brush, To_QColor(c.Cursor_Brush));
}

TEST_F(Grid, KeyMap) {
  Fill(t, 40);
  grid.Set_Data_Set(&t);
  grid.setFocus();
  int double_clicks = 0, key_downs = 0;
  grid.OnDblClick = [&] { ++double_clicks; };
  grid.OnKeyDown = [&](int, Qt::KeyboardModifiers) { ++key_downs; };
  t.Set_Rec_No(20);
  Key(Qt::Key_PageUp, Qt::ControlModifier);  // as Ctrl+Home: the first record
  EXPECT_EQ(t.Rec_No(), 0);
  Key(Qt::Key_PageDown, Qt::ControlModifier);  // as Ctrl+End: the last record
  EXPECT_EQ(t.Rec_No(), 39);
  Key(Qt::Key_Home, Qt::ControlModifier);  // as Ctrl+Page Up: one page up, not the first record
  EXPECT_GT(t.Rec_No(), 0);
  EXPECT_LT(t.Rec_No(), 39);
  // Of the three Ctrl keys, only one reaches OnKeyDown.
  EXPECT_EQ(key_downs, 1);
  // Home and End without Ctrl: first and last column.
  Key(Qt::Key_End);
  // End goes to column 1, the last of the two shown columns.
  EXPECT_EQ(grid.currentIndex().column(), 1);
  Key(Qt::Key_Home);
  EXPECT_EQ(grid.currentIndex().column(), 0);
  // F4 always, Enter with row select: the double click.
  Key(Qt::Key_F4);
  Key(Qt::Key_Return);
  // Return without row select is no double click, so only F4 has counted.
  EXPECT_EQ(double_clicks, 1);
  grid.Set_Options(dgRowSelect);
  Key(Qt::Key_Return);
  EXPECT_EQ(double_clicks, 2);
  // F9 with row select or on a read-only grid changes nothing; otherwise it toggles editing.
  Key(Qt::Key_F9);
  EXPECT_FALSE(grid.Options() & dgEditing);
  grid.Set_Options(0);
  grid.Set_ReadOnly(true);
  Key(Qt::Key_F9);
  EXPECT_FALSE(grid.Options() & dgEditing);
  grid.Set_ReadOnly(false);
  Key(Qt::Key_F9);
  EXPECT_TRUE(grid.Options() & dgEditing);
  Key(Qt::Key_F9);
  EXPECT_FALSE(grid.Options() & dgEditing);
}

TEST_F(Grid, SpaceSelectsRecordsInAMultiSelectGrid) {
  Fill(t);
  grid.Set_Data_Set(&t);
  grid.Set_Options(dgMultiSelect | dgRowSelect);
  auto selected = [&](int row) { return grid.selectionModel()->isRowSelected(row, QModelIndex()); };
  t.Set_Rec_No(0);
  // Ctrl+Space toggles the current record and moves on, so records 0 and 1 end up selected with
  // the cursor on 2.
  Key(Qt::Key_Space, Qt::ControlModifier);  // toggle and move on
  Key(Qt::Key_Space, Qt::ControlModifier);
  EXPECT_TRUE(selected(0) && selected(1));
  EXPECT_EQ(t.Rec_No(), 2);
  // Plain Space clears the other selections and selects only the current record, or leaves nothing
  // selected when that record was already selected.
  Key(Qt::Key_Space);  // only the current one
  EXPECT_FALSE(selected(0) || selected(1));
  EXPECT_TRUE(selected(2));
  Key(Qt::Key_Space);  // it was selected: nothing is
  EXPECT_FALSE(selected(2));
}

TEST_F(Grid, RecordViewShowsTheCurrentRecord) {
  Fill(t);
  grid.Set_Data_Set(&t);
  int shown = 0;
  QStringList values;
  // The grid hands the record dialog to Show_Modal, where the test reads its title, labels and
  // edits.
  grid.Show_Modal = [&](QDialog& d) {
    ++shown;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Element"));
    for (QLabel* l : d.findChildren<QLabel*>()) EXPECT_EQ(l->textFormat(), Qt::PlainText);
    for (QLineEdit* e : d.findChildren<QLineEdit*>()) {
      EXPECT_TRUE(e->isReadOnly());
      values << e->text();
    }
  };
  grid.Double_Click();
  EXPECT_EQ(shown, 0);  // not enabled
  grid.Set_Record_View({true, "Element"});
  t.Set_Rec_No(2);
  grid.Double_Click();
  EXPECT_EQ(shown, 1);
  // Record 2 gives NAME Columns and VALUE 100 - 2; ID is hidden and has no edit.
  EXPECT_EQ(values, (QStringList{QStringLiteral("Columns"), QStringLiteral("98")}));
}

TEST_F(Grid, DraggingToTheBottomEdgeScrollsARecordATick) {
  Fill(t, 20);
  grid.Set_Data_Set(&t);
  grid.Set_DragSelf(true);
  QWidget* vp = grid.viewport();
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, vp->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
  };
  const QPoint start(10, grid.rowViewportPosition(0) + 3);
  send(QEvent::MouseButtonPress, start, Qt::LeftButton);
  // Moving two rows down from row 0 starts the drag and carries the current record along to row 2.
  send(QEvent::MouseMove, start + QPoint(0, 2 * grid.rowHeight(0)), Qt::LeftButton);  // onto the third row
  EXPECT_TRUE(grid.Drag_Active());
  EXPECT_EQ(t.Rec_No(), 2);
  send(QEvent::MouseMove, QPoint(10, vp->height() + 5), Qt::LeftButton);  // below the grid
  const int64_t first = t.Rec_No();
  // Leaving the viewport below moves one record at once, from 2 to 3.
  EXPECT_EQ(first, 3);
  // The mouse rests: the timer goes on a record at each tick.
  EXPECT_TRUE(QTest::qWaitFor([&] { return t.Rec_No() > first + 1; }, qrn::test::Wait_Limit_Ms));
  // The timer keeps stepping until the last of the 20 records.
  QTRY_COMPARE_WITH_TIMEOUT(t.Rec_No(), int64_t(19), qrn::test::Wait_Limit_Ms);
  send(QEvent::MouseButtonRelease, QPoint(10, vp->height() + 5), Qt::NoButton);
  EXPECT_FALSE(grid.Drag_Active());
  // Dragging over the titles scrolls back.
  send(QEvent::MouseButtonPress, start, Qt::LeftButton);
  send(QEvent::MouseMove, start + QPoint(0, 20), Qt::LeftButton);
  const int64_t at = t.Rec_No();
  send(QEvent::MouseMove, QPoint(10, -5), Qt::LeftButton);
  // Above the viewport, over the titles, it moves back one record.
  EXPECT_EQ(t.Rec_No(), at - 1);
  send(QEvent::MouseButtonRelease, QPoint(10, -5), Qt::NoButton);
}

TEST_F(Grid, QueryReopensOrderedByTheClickedColumnAndKeepsTheRecord) {
  TScratch_Folder dir("qrn_grid");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("grid"));
    db.setDatabaseName(QString::fromStdString(dir / "g.sqlite"));
    ASSERT_TRUE(db.open());
    QSqlQuery s(db);
    ASSERT_TRUE(s.exec(QStringLiteral("create table T (ID integer primary key, A text, B text, C text)")));
    ASSERT_TRUE(
        s.exec(QStringLiteral("insert into T values (1,'d','x','3'),(2,'c','y','1'),(3,'b','w','4'),(4,'a','z','2')")));
    TOXT_IB_Query q;
    q.Set_Database(db);
    q.Set_SQL({"select ID, A, B, C from T order by %ORDER"});
    q.Set_TableName("T");
    EXPECT_EQ(q.Primary_Key(), "ID");
    // ORDER holds a 1-based select column: 2 orders by A, giving IDs 4, 3, 2, 1, so ID 3 is row 1.
    q.Macro_By_Name("ORDER")->Value = "2";
    q.Open();
    grid.Set_Data_Set(&q);
    for (int c = 0; c < 4; ++c) grid.setColumnWidth(c, 80);  // every title in view
    EXPECT_TRUE(grid.Column_Sorted(1));
    EXPECT_EQ(Title_Pixel(grid, 1), To_QColor(Sorted_Title_Color));
    // Image 1 is shown, as for an ascending sort.
    EXPECT_EQ(grid.Title_Image(1), 1);
    q.Records().Locate("ID", "3");
    EXPECT_EQ(grid.currentIndex().row(), 1);
    QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid.horizontalHeader()->sectionViewportPosition(3) + 10, 5));
    // Clicking grid column 3 sets ORDER to 4 and reopens by C, giving IDs 2, 4, 1, 3, while ID 3
    // stays current and moves to row 3.
    EXPECT_EQ(q.Macro_By_Name("ORDER")->Value, "4");
    EXPECT_EQ(Column(q.Records(), "C"), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(q.Records().Value(size_t(q.Records().Rec_No()), "ID"), "3");  // the same record
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_TRUE(grid.Column_Sorted(3));
    EXPECT_FALSE(grid.Column_Sorted(1));
    EXPECT_EQ(Title_Pixel(grid, 3), To_QColor(Sorted_Title_Color));
    // The grid lets go of the query before the query closes.
    grid.Set_Data_Set(static_cast<TOXT_IB_Query*>(nullptr));
    q.Close();
    db.close();
  }
  // Called outside the block so the QSqlDatabase handle is already gone when the connection is
  // removed.
  QSqlDatabase::removeDatabase(QStringLiteral("grid"));
}
