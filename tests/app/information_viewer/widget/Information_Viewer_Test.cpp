#include "app/information_viewer/Information_Viewer_Frame_Unit.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/study/File_Interface_Unit.h"
#include "base/Ini_File_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "components/OXT_Control_Panel_Unit.h"
#include "components/OXT_DBGrid_Unit.h"
#include "platform/Interface_Font.h"
#include "platform/Splitter_Unit.h"
#include "support/Scratch_Folder.h"
#include "support/Unreadable_File.h"
#include <fstream>
#include <iterator>

using namespace qrn;
namespace fs = std::filesystem;

namespace {

const std::string kHeader =
    "0010,0010,Patient's Name=<b>x</b>\r"
    "0008,0060,Modality=<i>CT</i>&amp;\r"
    "0008,0020,Study Date=20031224\r";

struct Info_Viewer : ::testing::Test {
  TScratch_Folder scratch{"qrn_info"};
  fs::path dir = fs::path(scratch / "config");
  TScripted_Message_Sink sink;
  T_DICOM_Data study;
  // Shows `header` as the header text of a loaded study.
  void Show(TInformation_Viewer_Frame& f, const std::string& header) {
    study.Header_Text = header;
    f.Set_Study(&study);
    f.Show_Data();
  }
  void SetUp() override {
    scratch.Use_As_Xdg_Homes();
    Set_Message_Sink(&sink);
  }
  void TearDown() override { Set_Message_Sink(nullptr); }
};

QString Cell(TInformation_Viewer_Frame& f, int row, int column) {
  return f.Mem_Grid->model()->index(row, column).data().toString();
}

}  // namespace

TEST_F(Info_Viewer, NoDataAvailable) {
  TInformation_Viewer_Frame f;
  study.Header_Text = kHeader;
  f.Show_Data();  // no study
  EXPECT_EQ(f.Text_RE->toPlainText(), QStringLiteral("\nNo data available"));
  EXPECT_EQ(f.Mem_Grid->model()->rowCount(), 0);
  const QTextCharFormat heading = f.Text_RE->document()->lastBlock().begin().fragment().charFormat();
  EXPECT_EQ(heading.foreground().color(), QColor(0, 0, 128));
  EXPECT_TRUE(heading.fontUnderline());
  EXPECT_EQ(heading.fontWeight(), int(QFont::Bold));
  EXPECT_EQ(heading.fontPointSize(), 12.0);
}

TEST_F(Info_Viewer, MarkupInValuesIsShownLiterally) {
  TInformation_Viewer_Frame f;
  f.resize(900, 500);
  f.show();
  Show(f, kHeader);
  const QString text = f.Text_RE->toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("Patient's Name\t : <b>x</b>"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Modality\t : <i>CT</i>&amp;")));
  EXPECT_TRUE(text.contains(QStringLiteral("Study Date\t : 24.12.2003")));
  // The body of the value line is plain: no bold or italic came from the value.
  for (QTextBlock b = f.Text_RE->document()->begin(); b.isValid(); b = b.next()) {
    if (!b.text().contains(QStringLiteral("<b>x</b>"))) continue;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      EXPECT_EQ(it.fragment().charFormat().fontWeight(), int(QFont::Normal));
      EXPECT_FALSE(it.fragment().charFormat().fontItalic());
      EXPECT_EQ(it.fragment().charFormat().fontPointSize(), 8.0);
    }
  }
  ASSERT_EQ(f.Mem_Grid->model()->rowCount(), 3);
  EXPECT_EQ(f.Mem_Grid->model()->columnCount(), 4);
  EXPECT_EQ(f.Mem_Grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Name"));
  EXPECT_EQ(Cell(f, 2, 3), QStringLiteral("<b>x</b>"));
  EXPECT_EQ(Cell(f, 1, 3), QStringLiteral("<i>CT</i>&amp;"));
}

TEST_F(Info_Viewer, ATitleClickSortsNothing) {
  TInformation_Viewer_Frame f;
  f.show();
  Show(f, kHeader);
  QTest::mouseClick(f.Mem_Grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                    QPoint(f.Mem_Grid->horizontalHeader()->sectionViewportPosition(2) + 5, 5));
  EXPECT_EQ(Cell(f, 0, 0), QStringLiteral("0008"));
  EXPECT_EQ(Cell(f, 0, 1), QStringLiteral("0020"));
  for (int c = 0; c < 4; ++c) EXPECT_EQ(f.Mem_Grid->Title_Image(c), -1);
}

TEST_F(Info_Viewer, SplitterResizesTheTextPanel) {
  TInformation_Viewer_Frame f;
  f.resize(1000, 500);
  f.show();
  EXPECT_EQ(f.Text_Width(), 400);
  f.Set_Text_Width(300);
  EXPECT_EQ(f.Text_Width(), 300);
  EXPECT_EQ(f.Control_Splitter->x(), 300);
  EXPECT_EQ(f.Mem_Grid_P->x(), 306);
  EXPECT_EQ(f.Mem_Grid_P->width(), 694);
  // Dragged 50 pixels to the right, live.
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, f.Control_Splitter->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(f.Control_Splitter, &e);
  };
  send(QEvent::MouseButtonPress, {3, 100}, Qt::LeftButton);
  send(QEvent::MouseMove, {53, 100}, Qt::LeftButton);
  EXPECT_EQ(f.Text_Width(), 350);
  send(QEvent::MouseMove, {5000, 100}, Qt::LeftButton);  // the grid keeps its minimum
  EXPECT_EQ(f.Text_Width(), 1000 - 6 - 30);
  send(QEvent::MouseButtonRelease, {5000, 100}, Qt::NoButton);
}

// In the main window's default size the frame is about 775 pixels wide: the summary gives way until the
// values are readable, and takes its width again when the frame widens. The width asked for is what is
// stored.
TEST_F(Info_Viewer, ANarrowFrameLeavesTheValuesReadable) {
  TInformation_Viewer_Frame f;
  f.setFont(Interface_Font());  // the program's font, for its column widths
  f.resize(775, 600);
  f.show();
  Show(f, kHeader);
  QApplication::processEvents();
  const int value_room = 24 * f.Mem_Grid->fontMetrics().averageCharWidth();
  EXPECT_GE(f.Mem_Grid->columnWidth(3), value_room) << "summary " << f.Text_P->width();
  EXPECT_LT(f.Text_P->width(), 400);
  EXPECT_GE(f.Text_P->width(), 775 / 3);
  EXPECT_EQ(f.Text_Width(), 400);
  EXPECT_EQ(f.Mem_Grid_P->x(), f.Text_P->width() + 6);

  f.resize(1300, 600);
  QApplication::processEvents();
  EXPECT_EQ(f.Text_P->width(), 400);
  f.Set_Text_Width(520);  // a stored or dragged width
  EXPECT_EQ(f.Text_P->width(), 520);

  f.resize(500, 600);  // too narrow for both: the summary keeps a third
  QApplication::processEvents();
  EXPECT_EQ(f.Text_P->width(), 500 / 3);
  EXPECT_EQ(f.Text_Width(), 520);
  f.resize(1300, 600);
  QApplication::processEvents();
  EXPECT_EQ(f.Text_P->width(), 520);
}

// The grid's layout goes into a settings file that could not be read: the file keeps its keys, the
// failure is reported.
TEST_F(Info_Viewer, ColumnLayoutNeverReplacesAnUnreadableFile) {
  fs::create_directories(dir / "qrn");
  const std::string ini = (dir / "qrn" / "qrn.ini").string();
  const std::string text = "[TFile_Selection_Form]\nDir_P_Width=300\n[TMain_Form]\nFiles_ID=a.dcm\n";
  std::ofstream(ini) << text;
  {
    TUnreadable_File unreadable(ini);
    TInformation_Viewer_Frame f;
    f.show();
    Show(f, kHeader);
    f.Mem_Grid->setColumnWidth(2, 177);
  }
  std::ifstream in(ini);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_NE(sink.shown[0].text.find(ini), std::string::npos);
}

TEST_F(Info_Viewer, ColumnLayoutIsKeptInItsSection) {
  {
    TInformation_Viewer_Frame f;
    f.show();
    Show(f, kHeader);
    f.Mem_Grid->setColumnWidth(2, 177);
    Show(f, kHeader);  // a refill keeps it
    EXPECT_EQ(f.Mem_Grid->columnWidth(2), 177);
  }
  EXPECT_EQ(TIni_File((dir / "qrn" / "qrn.ini").string()).Read_String("Mem_Grid", "NAME"), "177");
  TInformation_Viewer_Frame again;
  EXPECT_EQ(again.Mem_Grid->columnWidth(2), 177);
}

// The Value column takes the room the other columns leave, at any size and after another column changes;
// once the user sets its width, that width is kept, stored and read back. The room it only took is not
// stored.
TEST_F(Info_Viewer, ValueColumnTakesTheRoomLeftUntilTheUserSetsIt) {
  const std::string ini = (dir / "qrn" / "qrn.ini").string();
  auto room_left = [](TInformation_Viewer_Frame& f) {
    TOXT_DBGrid* g = f.Mem_Grid;
    return g->viewport()->width() - g->columnWidth(0) - g->columnWidth(1) - g->columnWidth(2);
  };
  {
    TInformation_Viewer_Frame f;
    f.resize(1000, 500);
    f.show();
    Show(f, kHeader);
    QApplication::processEvents();
    TOXT_DBGrid* g = f.Mem_Grid;
    EXPECT_TRUE(g->Filling());
    ASSERT_GT(room_left(f), 200);
    EXPECT_EQ(g->columnWidth(3), room_left(f));
    f.resize(1200, 500);
    QApplication::processEvents();
    EXPECT_EQ(g->columnWidth(3), room_left(f));
    g->horizontalHeader()->resizeSection(2, g->columnWidth(2) - 40);  // the user narrows the names
    EXPECT_EQ(g->columnWidth(3), room_left(f));
    Show(f, kHeader);  // a refill
    EXPECT_EQ(g->columnWidth(3), room_left(f));
  }
  EXPECT_FALSE(TIni_File(ini).Value_Exists("Mem_Grid", "VALUE"));
  EXPECT_TRUE(TIni_File(ini).Value_Exists("Mem_Grid", "NAME"));
  {
    TInformation_Viewer_Frame f;
    f.resize(1000, 500);
    f.show();
    Show(f, kHeader);
    f.Mem_Grid->horizontalHeader()->resizeSection(3, 321);  // the user's width
    EXPECT_FALSE(f.Mem_Grid->Filling());
    f.resize(1300, 500);
    QApplication::processEvents();
    EXPECT_EQ(f.Mem_Grid->columnWidth(3), 321);
  }
  EXPECT_EQ(TIni_File(ini).Read_String("Mem_Grid", "VALUE"), "321");
  TInformation_Viewer_Frame again;
  again.resize(1000, 500);
  again.show();
  Show(again, kHeader);
  QApplication::processEvents();
  EXPECT_FALSE(again.Mem_Grid->Filling());
  EXPECT_EQ(again.Mem_Grid->columnWidth(3), 321);
}

// The text box of a header of 800,000 comment lines holds the lines up to the information text's limit
// and the note, not 800,000 blocks (which it laid out for many minutes, the window not repainting).
TEST_F(Info_Viewer, ALongTextHeaderFillsTheTextBoxUpToTheLimit) {
  std::string header = "!INTERFILE :=\r";
  for (int i = 0; i < 800000; ++i) header += ";c\r";
  TInformation_Viewer_Frame f;
  Show(f, header);
  const QString text = f.Text_RE->toPlainText();
  EXPECT_LE(text.size(), 50000 + 100);
  EXPECT_LE(f.Text_RE->document()->blockCount(), 50000 / 3 + 3);
  EXPECT_TRUE(text.endsWith(QStringLiteral("Only showing the first 50000 characters of this LARGE header")));
  EXPECT_TRUE(text.startsWith(QStringLiteral("\n!INTERFILE :=\n;c\n;c\n")));
}
