// The file selection window on the offscreen platform: actions and shortcuts, the counter, OK and Cancel,
// the stored layout, the thumbnail cache, and the main window's Ctrl+O.

#include "app/file_selection/File_Selection_Form_Unit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QHeaderView>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/file_selection/DICOM_Loader_Unit.h"
#include "app/file_selection/File_Selection_Thumbnails.h"
#include "app/main_window/Main_Form_Unit.h"
#include "app/study/File_Interface_Unit.h"
#include "base/Ini_File_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "components/OXT_Control_Panel_Unit.h"
#include "components/OXT_Edit_Unit.h"
#include "components/OXT_Speed_Button_Unit.h"
#include "platform/Xdg_Paths.h"
#include "support/Active_Window.h"
#include "support/Kept_File_Witness.h"
#include "support/Scratch_Folder.h"
#include "support/Wait_Limit.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

struct File_Selection_Fixture : ::testing::Test {
  TScratch_Folder scratch{"qrn_filesel"};
  std::string series;  // five CT slices, a text file named .dcm, a PNG picture and a note
  std::vector<std::string> files;
  std::string folder = "/";
  TFile_Selection_Target target{files, folder};
  TScripted_Message_Sink sink;

  void SetUp() override {
    scratch.Use_As_Xdg_Homes();
    Set_Message_Sink(&sink);
    series = scratch / "series";
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + std::string(QRN_SOURCE_DIR) +
                           "/tests/app/fixtures/make_ct_phantom.py' '" + series + "' 5 64 >/dev/null")
                              .c_str()),
              0);
    std::ofstream(series + "/broken.dcm") << "not an image\n";
    std::ofstream(series + "/notes.txt") << "notes\n";
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(series + "/picture.png")));
    folder = series;
  }
  void TearDown() override { Set_Message_Sink(nullptr); }

  // Shows the window and waits until the folder is listed and its thumbnails are made.
  static void Show_And_Wait(TFile_Selection_Form& form, int rows = 8, int thumbnails = 6) {
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.File_N_E->text() == QStringLiteral("0/%1").arg(rows); },
                                qrn::test::Wait_Limit_Ms))
        << form.File_N_E->text().toStdString();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form.Thumbnails()->Made() == thumbnails && form.Thumbnails()->Pending() == 0; },
                        qrn::test::Wait_Limit_Ms))
        << form.Thumbnails()->Made();
  }

  static void Key(TFile_Selection_Form& form, Qt::Key key) {
    QTest::keyClick(form.File_LV->Thumbnails, key, Qt::ControlModifier);
  }

  // Selects the files whose names end with `suffix`.
  static void Select(TFile_Selection_Form& form, const QString& suffix) {
    QAbstractItemView* view = form.File_LV->Thumbnails;
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < view->model()->rowCount(root); ++r) {
      const QModelIndex i = view->model()->index(r, 0, root);
      if (i.data().toString().endsWith(suffix))
        view->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }

  std::vector<std::string> Slices() const {
    std::vector<std::string> s;
    for (int i = 1; i <= 5; ++i) s.push_back(series + "/ct_00" + std::to_string(i) + ".dcm");
    return s;
  }
};

}  // namespace

TEST_F(File_Selection_Fixture, ActionsShortcutsAndCounter) {
  TFile_Selection_Form form(target);
  Show_And_Wait(form);
  EXPECT_EQ(form.Current_Folder().toStdString(), series);
  EXPECT_TRUE(form.Show_Images_B->Down());
  EXPECT_TRUE(form.Thumb_Size_Medium_B->Down());
  EXPECT_TRUE(form.Show_Overlay_B->Down());
  // The thumbnails are the window's: the DICOM files and the picture; the broken file and the note have none.
  EXPECT_EQ(form.Thumbnails()->Thumbnail(QString::fromStdString(series + "/ct_003.dcm")),
            Make_Thumbnail(series + "/ct_003.dcm", 128, true));
  EXPECT_TRUE(form.Thumbnails()->Failed(QString::fromStdString(series + "/broken.dcm")));

  struct Shortcut_Case {
    Qt::Key key;
    TOXT_Speed_Button* down;
    TFile_List_View::TView_Style style;
    int edge;
  };
  const Shortcut_Case cases[] = {
      {Qt::Key_T, form.Show_List_B, TFile_List_View::vsReport, 128},
      {Qt::Key_I, form.Show_Images_B, TFile_List_View::vsThumbnail, 128},
      {Qt::Key_L, form.Thumb_Size_Large_B, TFile_List_View::vsThumbnail, 256},
      {Qt::Key_S, form.Thumb_Size_Small_B, TFile_List_View::vsThumbnail, 64},
      {Qt::Key_M, form.Thumb_Size_Medium_B, TFile_List_View::vsThumbnail, 128},
  };
  for (const Shortcut_Case& c : cases) {
    Key(form, c.key);
    EXPECT_TRUE(c.down->Down()) << c.key;
    EXPECT_EQ(form.File_LV->ViewStyle(), c.style) << c.key;
    EXPECT_EQ(form.File_LV->Tag, c.edge) << c.key;
    EXPECT_EQ(form.Thumbnails()->Edge(), c.edge) << c.key;
    EXPECT_EQ(Thumbnail_Options().Size, c.edge) << c.key;
    EXPECT_EQ(form.File_LV->Thumbnails->iconSize(), QSize(c.edge, c.edge)) << c.key;
  }
  EXPECT_FALSE(form.Show_List_B->Down());  // exclusive groups
  EXPECT_FALSE(form.Thumb_Size_Large_B->Down());

  // Ctrl+O switches the overlay off: the thumbnails are made again without the text.
  Key(form, Qt::Key_O);
  EXPECT_FALSE(form.Show_Overlay_B->Down());
  EXPECT_FALSE(Thumbnail_Options().Overlay);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.Thumbnails()->Made() == 6; }, qrn::test::Wait_Limit_Ms));
  EXPECT_EQ(form.Thumbnails()->Thumbnail(QString::fromStdString(series + "/ct_003.dcm")),
            Make_Thumbnail(series + "/ct_003.dcm", 128, false));
  // A click on the button switches it on again.
  QTest::mouseClick(form.Show_Overlay_B, Qt::LeftButton);
  EXPECT_TRUE(form.Show_Overlay_B->Down());
  EXPECT_TRUE(form.Thumbnails()->Overlay());

  form.Select_All_A->trigger();
  EXPECT_EQ(form.File_N_E->text().toStdString(), "8/8");
  form.File_LV->Thumbnails->clearSelection();
  Select(form, ".dcm");
  EXPECT_EQ(form.File_N_E->text().toStdString(), "6/8");
  EXPECT_EQ(form.Select_All_A->toolTip().toStdString(), "Select all");
  EXPECT_EQ(form.Show_Overlay_A->toolTip().toStdString(), "Show overlay information");
}

TEST_F(File_Selection_Fixture, OkGivesTheSelectedFilesCancelNoneBothKeepTheFolder) {
  files = {"/old/list"};
  {
    TFile_Selection_Form form(target);
    EXPECT_TRUE(files.empty());  // cleared when the window is made
    Show_And_Wait(form);
    Select(form, "ct_002.dcm");
    Select(form, "ct_004.dcm");
    form.OK_B->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{series + "/ct_002.dcm", series + "/ct_004.dcm"}));
  {
    TFile_Selection_Form form(target);
    Show_And_Wait(form);
    Select(form, ".dcm");
    // Browsing to another folder there, then Cancel: no files, and that folder is next time's start.
    form.Browse_To(QString::fromStdString(scratch.Path().string()));
    EXPECT_EQ(form.File_N_E->text().left(2).toStdString(), "0/");
    form.Cancel_B->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
  }
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(folder, scratch.Path().string());
  {
    TFile_Selection_Form form(target);
    form.show();
    EXPECT_EQ(form.Current_Folder().toStdString(), scratch.Path().string());
    form.OK_B->click();  // nothing selected: an empty list
  }
  EXPECT_TRUE(files.empty());
}

TEST_F(File_Selection_Fixture, StoredPropertiesRoundTrip) {
  {
    TFile_Selection_Form form(target);
    Show_And_Wait(form);
    form.Show_List_A->trigger();
    form.Small_Thumbs_A->trigger();
    form.Show_Overlay_A->trigger();
    form.reject();
  }
  const TIni_File ini(Settings_File_Name());
  EXPECT_EQ(ini.Read_String("TFile_Selection_Form", "File_LV_Tag"), "64");
  EXPECT_EQ(ini.Read_String("TFile_Selection_Form", "File_LV_ViewStyle"), "vsReport");
  EXPECT_EQ(ini.Read_String("TFile_Selection_Form", "Show_Overlay_B_Down"), "False");
  {
    TFile_Selection_Form form(target);
    form.show();
    EXPECT_TRUE(form.Show_List_B->Down());
    EXPECT_FALSE(form.Show_Images_B->Down());
    EXPECT_TRUE(form.Thumb_Size_Small_B->Down());
    EXPECT_FALSE(form.Thumb_Size_Medium_B->Down());
    EXPECT_FALSE(form.Show_Overlay_B->Down());
    EXPECT_EQ(form.File_LV->ViewStyle(), TFile_List_View::vsReport);
    EXPECT_EQ(form.File_LV->Tag, 64);
    EXPECT_EQ(form.Thumbnails()->Edge(), 64);
    EXPECT_FALSE(form.Thumbnails()->Overlay());
    form.reject();
  }
  // A stored edge of 32 is raised to 64.
  TIni_File edit(Settings_File_Name());
  edit.Write_String("TFile_Selection_Form", "File_LV_Tag", "32");
  edit.Save();
  TFile_Selection_Form form(target);
  form.show();
  EXPECT_EQ(form.File_LV->Tag, 64);
  EXPECT_EQ(form.File_LV->Thumbnails->iconSize(), QSize(64, 64));
}

TEST_F(File_Selection_Fixture, StoredValuesOutsideTheirChoicesGiveDefaults) {
  fs::create_directories(scratch / "config/qrn");
  const struct {
    const char* tag;
    int edge;
  } cases[] = {{"2147483647", 128}, {"257", 128}, {"100", 128}, {"256", 256}, {"-2147483648", 64}};
  for (const auto& c : cases) {
    // A size button and a view that disagree with the stored tag and view style, and a folder panel wider
    // than the window.
    std::ofstream(Settings_File_Name()) << "[TFile_Selection_Form]\nNormPos=20,20,820,620\nDir_P_Width=100000\n"
                                           "Thumb_Size_Small_B_Down=True\nShow_List_B_Down=True\nFile_LV_Tag="
                                        << c.tag << "\n";
    TFile_Selection_Form form(target);
    Show_And_Wait(form);
    EXPECT_EQ(form.File_LV->Tag, c.edge) << c.tag;
    EXPECT_EQ(form.File_LV->Thumbnails->iconSize(), QSize(c.edge, c.edge)) << c.tag;
    EXPECT_EQ(form.Thumb_Size_Small_B->Down(), c.edge == 64) << c.tag;
    EXPECT_EQ(form.Thumb_Size_Medium_B->Down(), c.edge == 128) << c.tag;
    EXPECT_TRUE(form.Show_Images_B->Down());
    EXPECT_EQ(form.Dir_P->width(), 260);
    EXPECT_GT(form.File_LV->Thumbnails->viewport()->width(), 300);
    form.reject();
  }
}

TEST_F(File_Selection_Fixture, ThumbnailCacheIsKeyedByFileAndRewrittenWhenDamaged) {
  const QString slice = QString::fromStdString(series + "/ct_001.dcm");
  const QString cache = QString::fromStdString(TThumbnail_Provider::Cache_File(slice, 128, true));
  EXPECT_TRUE(cache.startsWith(QString::fromStdString(Thumbnail_Cache_Dir()) + "/"));
  {
    TFile_Selection_Form form(target);
    Show_And_Wait(form);
  }
  ASSERT_TRUE(QFileInfo::exists(cache));
  EXPECT_EQ(QImage(cache), Make_Thumbnail(slice.toStdString(), 128, true));
  // Only the cache was written: the folder holds what it held.
  EXPECT_EQ(QDir(QString::fromStdString(series)).entryList(QDir::Files).size(), 8);
  // A damaged cache file is ignored and written again.
  std::ofstream(cache.toStdString(), std::ios::trunc) << "damaged";
  {
    TFile_Selection_Form form(target);
    Show_And_Wait(form);
    EXPECT_EQ(form.Thumbnails()->Thumbnail(slice), Make_Thumbnail(slice.toStdString(), 128, true));
  }
  EXPECT_FALSE(QImage(cache).isNull());
  // A changed file has another key.
  fs::last_write_time(slice.toStdString(), fs::last_write_time(slice.toStdString()) - std::chrono::hours(1));
  EXPECT_NE(QString::fromStdString(TThumbnail_Provider::Cache_File(slice, 128, true)), cache);
  EXPECT_NE(TThumbnail_Provider::Cache_File(slice, 64, true), TThumbnail_Provider::Cache_File(slice, 128, true));
  EXPECT_TRUE(sink.shown.empty());
}

// A folder of far more files than the view shows: thumbnails are made for the files shown and a bounded
// look-ahead, then for those a scroll shows; every one made is in the cache, and leaving the folder empties
// the queue of what it still asked for.
TEST_F(File_Selection_Fixture, BigFolderMakesThumbnailsForTheFilesShownOnly) {
  constexpr int kFiles = 2000;
  const fs::path big = scratch.Path() / "big";
  fs::create_directories(big);
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "s%05d.dcm", i);
    fs::create_hard_link(series + "/ct_001.dcm", big / name);
  }
  folder = big.string();
  TFile_Selection_Form form(target);
  form.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.File_N_E->text() == QStringLiteral("0/%1").arg(kFiles); },
                              qrn::test::Wait_Limit_Ms))
      << form.File_N_E->text().toStdString();
  TThumbnail_Provider& provider = *form.Thumbnails();
  QListView* view = form.File_LV->Thumbnails;
  // The files whose cells meet the visible part of the list.
  const auto shown_rows = [&] {
    QModelIndexList rows;
    const QModelIndex root = view->rootIndex();
    for (int r = 0, n = view->model()->rowCount(root); r < n; ++r) {
      const QModelIndex i = view->model()->index(r, 0, root);
      if (view->visualRect(i).intersects(view->viewport()->rect())) rows << i;
    }
    return rows;
  };
  const auto shown = [&] {
    QStringList paths;
    for (const QModelIndex& i : shown_rows()) paths << i.data(QFileSystemModel::FilePathRole).toString();
    return paths;
  };
  // Every file shown has the thumbnail the list shows (or gives none), and nothing more is asked for.
  const auto all_shown_made = [&] {
    return QTest::qWaitFor(
        [&] {
          for (const QModelIndex& i : shown_rows()) {
            const QString path = i.data(QFileSystemModel::FilePathRole).toString();
            if (Thumbnail_Kind_Of(path.toStdString()) != TThumbnail_Kind::None &&
                i.data(Qt::DecorationRole).value<QImage>().isNull() && !provider.Failed(path))
              return false;
          }
          return provider.Idle();
        },
        qrn::test::Wait_Limit_Ms);
  };
  const auto cached = [&] { return int(test::Entry_Names(Thumbnail_Cache_Dir()).size()); };

  ASSERT_TRUE(all_shown_made());
  const int top = int(shown().size());
  ASSERT_GT(top, 4);
  ASSERT_LT(top + TFile_Selection_Form::kLook_Ahead, kFiles / 10);
  EXPECT_GE(provider.Delivered(), top);
  EXPECT_LE(provider.Delivered(), top + TFile_Selection_Form::kLook_Ahead);
  EXPECT_EQ(cached(), provider.Delivered());

  // The end of the list: its files and their look-ahead (none past the end), nothing in between.
  view->scrollToBottom();
  ASSERT_TRUE(all_shown_made());
  const int bottom = int(shown().size());
  EXPECT_TRUE(shown().contains(QString::fromStdString((big / "s01999.dcm").string())));
  EXPECT_LE(provider.Delivered(), top + bottom + 2 * TFile_Selection_Form::kLook_Ahead);
  EXPECT_EQ(cached(), provider.Delivered());

  // The middle, then straight to another folder: nothing of the big folder waits, and what is made
  // afterwards is the other folder's thumbnails and those that were being made.
  ASSERT_TRUE(QTest::qWaitFor([&] { return provider.Idle(); }, qrn::test::Wait_Limit_Ms));
  std::vector<std::string> big_entries;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "s%05d.dcm", i);
    big_entries.push_back(TThumbnail_Provider::Cache_File(QString::fromStdString((big / name).string()), 128, true));
  }
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
  view->viewport()->repaint();
  // Left as soon as the look-ahead of the files shown is asked for: far more then waits than the workers
  // can be making.
  const int workers = QThread::idealThreadCount();
  QCoreApplication::processEvents();
  // Asked for and not waiting any more: delivered, being made, or made and on their way.
  const int taken = provider.Delivered() + provider.Asked() - provider.Pending();
  form.Browse_To(QString::fromStdString(series));
  EXPECT_EQ(provider.Pending(), 0);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return form.File_N_E->text() == QStringLiteral("0/8"); }, qrn::test::Wait_Limit_Ms));
  ASSERT_TRUE(all_shown_made());
  // What still waited is never made (a worker may have taken one more between the count and the leave).
  const int big_made =
      int(std::count_if(big_entries.begin(), big_entries.end(), [](const std::string& e) { return fs::exists(e); }));
  EXPECT_LE(big_made, taken + workers);
  // Back in the big folder, its files shown get their thumbnails again.
  form.Browse_To(QString::fromStdString(big.string()));
  ASSERT_TRUE(all_shown_made());
  EXPECT_GT(shown().size(), 4);
  EXPECT_TRUE(sink.shown.empty());
}

// Ctrl+O in the main window shows this window; OK with the five slices opens them as one study.
TEST_F(File_Selection_Fixture, MainWindowOpensTheChosenSeriesAsOneStudy) {
  sink.default_result = mrNo;
  TMain_Form main_form({}, "/opt/qrn/qrn");
  main_form.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return main_form.Started(); }, qrn::test::Wait_Limit_Ms));
  // The key goes to the main window, not the program information window.
  ASSERT_TRUE(qrn::test::Make_Active_Window(main_form)) << "the active window is " << qrn::test::Active_Window_Name();
  bool seen = false;
  // Drives the file selection window once, as soon as it is up, however long it takes to come.
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* window = dynamic_cast<TFile_Selection_Form*>(QApplication::activeModalWidget());
    if (!window || seen) return;
    seen = true;
    poll.stop();
    window->Browse_To(QString::fromStdString(series));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window->File_N_E->text() == QStringLiteral("0/8"); }, qrn::test::Wait_Limit_Ms));
    for (int i = 1; i <= 5; ++i) Select(*window, QStringLiteral("ct_00%1.dcm").arg(i));
    window->OK_B->click();
  });
  poll.start();
  QTest::keyClick(&main_form, Qt::Key_O, Qt::ControlModifier);
  poll.stop();
  ASSERT_TRUE(seen);
  EXPECT_TRUE(main_form.Data_Loaded);
  EXPECT_EQ(main_form.DICOM_Data->Dimension_Z, 5);
  std::vector<std::string> opened = main_form.DICOM_Data->File_List;
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, Slices());
}

// Bad input: empty and vanished files, broken links (not listed). Nothing blocks, no message is shown.
TEST_F(File_Selection_Fixture, BadFilesAndFoldersGiveNoThumbnailAndNoMessage) {
  const std::string bad = scratch / "bad";
  fs::create_directory(bad);
  std::ofstream(bad + "/empty.dcm");
  fs::create_symlink(bad + "/nowhere.dcm", bad + "/link.dcm");
  folder = bad;
  TFile_Selection_Form form(target);
  form.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.File_N_E->text() == QStringLiteral("0/1"); }, qrn::test::Wait_Limit_Ms))
      << form.File_N_E->text().toStdString();
  // A file that is gone when its thumbnail is made.
  for (const char* name : {"empty.dcm", "link.dcm", "vanishing.dcm"}) {
    const QString path = QString::fromStdString(bad + "/" + name);
    form.Thumbnails()->Thumbnail(path);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Thumbnails()->Failed(path); }, qrn::test::Wait_Limit_Ms)) << name;
  }
  EXPECT_TRUE(sink.shown.empty());
}

// A folder of DICOM files named without an extension, as scanners write them: each gets its thumbnail;
// a note without an extension gets none.
TEST_F(File_Selection_Fixture, DicomFilesWithoutExtensionShowThumbnails) {
  const std::string plain = scratch / "plain";
  fs::create_directory(plain);
  fs::copy_file(series + "/ct_002.dcm", plain + "/IM0002");
  fs::copy_file(series + "/ct_004.dcm", plain + "/IM0004");
  std::ofstream(plain + "/README") << std::string(300, '-') << "\n";
  folder = plain;
  TFile_Selection_Form form(target);
  Show_And_Wait(form, 3, 2);
  for (const char* name : {"IM0002", "IM0004"}) {
    const QString path = QString::fromStdString(plain + "/" + name);
    const QImage shown = form.Thumbnails()->Thumbnail(path);
    ASSERT_FALSE(shown.isNull()) << name;
    EXPECT_EQ(shown, Make_Thumbnail(series + "/ct_00" + std::string(name).substr(5) + ".dcm", 128, true)) << name;
  }
  EXPECT_TRUE(form.Thumbnails()->Failed(QString::fromStdString(plain + "/README")));
}

// The tool buttons are flat glyph buttons: each shows its own picture and no caption.
TEST_F(File_Selection_Fixture, ToolButtonsShowGlyphsWithoutCaptions) {
  TFile_Selection_Form form(target);
  form.show();
  const std::vector<TOXT_Speed_Button*> buttons = {
      form.Select_All_B,        form.Show_Images_B,      form.Show_List_B,   form.Thumb_Size_Small_B,
      form.Thumb_Size_Medium_B, form.Thumb_Size_Large_B, form.Show_Overlay_B};
  for (size_t i = 0; i < buttons.size(); ++i) {
    TOXT_Speed_Button* b = buttons[i];
    const std::string name = b->objectName().toStdString();
    EXPECT_FALSE(b->Show_Caption()) << name;
    EXPECT_TRUE(b->Flat()) << name;
    EXPECT_EQ(b->Margin_X(), 1) << name;
    ASSERT_FALSE(b->Glyph().isNull()) << name;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(b->Glyph(), buttons[j]->Glyph()) << name;
    // The painted button holds the glyph's dark pixels.
    const QImage shown = b->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) dark += qGray(shown.pixel(x, y)) < 60;
    EXPECT_GE(dark, 8) << name;
  }
}

// Files picked with the mouse in the thumbnail view are counted and opened.
TEST_F(File_Selection_Fixture, ClickedThumbnailsAreTheSelection) {
  TFile_Selection_Form form(target);
  Show_And_Wait(form);
  QListView* view = form.File_LV->Thumbnails;
  const auto at = [&](const char* name) {
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < view->model()->rowCount(root); ++r) {
      const QModelIndex i = view->model()->index(r, 0, root);
      if (i.data().toString() == QLatin1String(name)) return view->visualRect(i).center();
    }
    ADD_FAILURE() << name;
    return QPoint();
  };
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at("ct_002.dcm"));
  EXPECT_EQ(form.File_N_E->text().toStdString(), "1/8");
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, at("ct_004.dcm"));
  EXPECT_EQ(form.File_N_E->text().toStdString(), "2/8");
  QTest::mouseClick(form.OK_B, Qt::LeftButton);
  EXPECT_EQ(files, (std::vector<std::string>{series + "/ct_002.dcm", series + "/ct_004.dcm"}));
}

// The details view lists the files in rows of text height: a thumbnail there is a small icon, so the
// names stay in view.
TEST_F(File_Selection_Fixture, DetailsViewShowsThumbnailsAsSmallIcons) {
  TFile_Selection_Form form(target);
  Show_And_Wait(form);
  Key(form, Qt::Key_T);
  ASSERT_EQ(form.File_LV->ViewStyle(), TFile_List_View::vsReport);
  QTreeView* view = form.File_LV->Details;
  const QModelIndex root = view->rootIndex();
  int checked = 0;
  for (int r = 0; r < view->model()->rowCount(root); ++r) {
    const QModelIndex i = view->model()->index(r, 0, root);
    if (!i.data(Qt::DecorationRole).canConvert<QImage>()) continue;
    if (i.data(Qt::DecorationRole).value<QImage>().isNull()) continue;
    // The cell the view's delegate asks for (the view may share one row height among all rows).
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.decorationSize = view->iconSize();
    option.features = QStyleOptionViewItem::HasDisplay;
    EXPECT_LE(view->itemDelegateForIndex(i)->sizeHint(option, i).height(), 24) << i.data().toString().toStdString();
    ++checked;
  }
  EXPECT_EQ(checked, 6);  // five slices and the picture
}

// The details view gives the names the room the other columns leave: a long name shows whole and no
// room stands empty beside the columns.
TEST_F(File_Selection_Fixture, DetailsViewShowsLongNamesWhole) {
  const QString name = QStringLiteral("a_long_name_of_a_slice_file_0001.txt");
  std::ofstream(series + "/" + name.toStdString()) << "notes\n";
  TFile_Selection_Form form(target);
  Show_And_Wait(form, 9);
  form.resize(832, 606);  // the first size, which the test screen is too small for
  Key(form, Qt::Key_T);
  ASSERT_EQ(form.File_LV->ViewStyle(), TFile_List_View::vsReport);
  QTreeView* view = form.File_LV->Details;
  QApplication::processEvents();
  const QHeaderView* header = view->header();
  int total = 0;
  for (int c = 0; c < header->count(); ++c)
    if (!header->isSectionHidden(c)) total += header->sectionSize(c);
  EXPECT_EQ(total, view->viewport()->width());
  const int needed = view->fontMetrics().horizontalAdvance(name) + view->iconSize().width() + 12;
  EXPECT_GE(header->sectionSize(0), needed);
  // The other columns show their texts whole.
  const QModelIndex root = view->rootIndex();
  for (int c = 1; c < header->count(); ++c) {
    if (header->isSectionHidden(c)) continue;
    for (int r = 0; r < view->model()->rowCount(root); ++r) {
      const QString text = view->model()->index(r, c, root).data().toString();
      EXPECT_GE(header->sectionSize(c), view->fontMetrics().horizontalAdvance(text)) << text.toStdString();
    }
  }
}

// A first start with an empty configuration on a screen smaller than the window's first size: the window
// is cut to the screen's available area and lies inside it, so OK and Cancel can be reached.
TEST_F(File_Selection_Fixture, FirstOpenFitsASmallScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TFile_Selection_Form form(target);
  ASSERT_TRUE(form.width() > area.width() || form.height() > area.height()) << "the widget tests' screen is no small one";
  form.show();
  EXPECT_TRUE(area.contains(form.frameGeometry()))
      << form.frameGeometry().x() << "," << form.frameGeometry().y() << " " << form.frameGeometry().width() << "x"
      << form.frameGeometry().height();
  EXPECT_TRUE(area.contains(form.OK_B->mapToGlobal(form.OK_B->rect().bottomRight())));
  EXPECT_TRUE(area.contains(form.Cancel_B->mapToGlobal(form.Cancel_B->rect().bottomRight())));
}
