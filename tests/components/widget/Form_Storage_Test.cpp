/*
 * Tests a settings store that writes a window's placement and chosen properties into one section
 * of an INI file when the form closes, and reads them back when it is shown. The test form stores
 * three entries: a child widget's width by dotted path, a name served by a registered getter and
 * setter, and a path naming no child. The fixture moves the settings folder into a scratch
 * directory and sends messages to a scripted sink. Each test writes the INI text first, then
 * drives show and Form_Close, then reads the keys back.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/Ini_File_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "components/OXT_Store_Unit.h"
#include "support/Scratch_Folder.h"
#include "support/Unreadable_File.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace qrn_test {
// Panel_P starts 224 wide in a window of at least 300 x 300. The tests compare restored widths
// against that 224.
class TTest_Form : public QWidget {
 public:
  TTest_Form() {
    Panel_P = new QWidget(this);
    Panel_P->setObjectName(QStringLiteral("Panel_P"));
    Panel_P->setGeometry(0, 0, 224, 100);
    setMinimumSize(300, 300);
    Storage = new TOXT_Form_Storage(this);
    Storage->IniFileName = "qrn.ini";
    Storage->IniSection = "TTest_Form";
    // Each entry is "component.Property". In the file the dot becomes an underscore, so
    // "Panel_P.Width" is stored as Panel_P_Width.
    Storage->StoredProps = {"Panel_P.Width", "Dialog.FileName", "Gone_P.Width"};
    // A name with no widget behind it is read and written through this getter and setter, so
    // restoring "Dialog.FileName" sets File_Name.
    Storage->Register_Property(
        "Dialog.FileName", [this] { return File_Name; }, [this](const std::string& v) { File_Name = v; });
  }
  QWidget* Panel_P;
  TOXT_Form_Storage* Storage;
  // The damaged-file test expects an empty stored value to replace this default.
  std::string File_Name = "default";
};
}  // namespace qrn_test

using qrn_test::TTest_Form;

namespace {

struct Form_Storage_Test : ::testing::Test {
  TScratch_Folder scratch{"qrn_store"};
  // Ini() expects the file at config/qrn/qrn.ini under the scratch folder, which Use_As_Xdg_Homes
  // makes the settings home.
  fs::path dir = fs::path(scratch / "config");
  TScripted_Message_Sink sink;
  void SetUp() override {
    scratch.Use_As_Xdg_Homes();
    // Reports from the store land in sink.shown, so tests can count them; TearDown unhooks the
    // sink again.
    Set_Message_Sink(&sink);
  }
  void TearDown() override { Set_Message_Sink(nullptr); }
  std::string Ini() const { return (dir / "qrn" / "qrn.ini").string(); }
  void Write_Ini(const std::string& text) {
    fs::create_directories(dir / "qrn");
    // The temporary stream is flushed and closed at the end of the statement, before any form
    // reads the file.
    std::ofstream(Ini()) << text;
  }
  std::string Read(const std::string& section, const std::string& key) {
    return TIni_File(Ini()).Read_String(section, key);
  }
};

}  // namespace

TEST_F(Form_Storage_Test, DefaultsNameTheOwnersClass) {
  QWidget owner;
  TOXT_Form_Storage plain(&owner);
  // With nothing set, the file name is fixed and the section is the owner's class name.
  EXPECT_EQ(plain.IniFileName, "PROGRAM.INI");
  EXPECT_EQ(plain.IniSection, "QWidget");
  EXPECT_TRUE(plain.Save_MDI_Children);
  TTest_Form form;
  EXPECT_EQ(form.Storage->Ini_File_Path(), Ini());
  // Any folder part and the upper case are dropped, so the path stays the same.
  form.Storage->IniFileName = "/elsewhere/QRN.INI";  // a bare name in the settings folder, in lower case
  EXPECT_EQ(form.Storage->Ini_File_Path(), Ini());
}

TEST_F(Form_Storage_Test, PlacementAndPropertiesRoundTripAndOtherKeysSurvive) {
  // Files_ID and the [Other] section are not the store's keys and must still be there after
  // saving.
  Write_Ini("[TTest_Form]\nFiles_ID=\"/a b/c.dcm\"\n[Other]\nKey=1\n");
  {
    TTest_Form form;
    form.show();
    form.setGeometry(40, 50, 500, 400);
    form.Panel_P->resize(260, 100);
    form.File_Name = "/data/x.dcm";
    form.Storage->Form_Close();
  }
  EXPECT_EQ(Read("TTest_Form", "FormVersion"), "0");
  // NormPos is left,top,right,bottom with right and bottom exclusive: 40+500=540 and 50+400=450.
  EXPECT_EQ(Read("TTest_Form", "NormPos"), "40,50,540,450");
  EXPECT_EQ(Read("TTest_Form", "ShowCmd"), "1");
  EXPECT_EQ(Read("TTest_Form", "Panel_P_Width"), "260");
  EXPECT_EQ(Read("TTest_Form", "Dialog_FileName"), "/data/x.dcm");
  EXPECT_FALSE(TIni_File(Ini()).Value_Exists("TTest_Form", "Gone_P_Width"));  // no such component
  EXPECT_EQ(Read("TTest_Form", "Files_ID"), "\"/a b/c.dcm\"");
  EXPECT_EQ(Read("Other", "Key"), "1");
  TIni_File ini(Ini());
  // A key already in the section keeps its place, and the store's keys follow it, FormVersion
  // first.
  EXPECT_EQ(ini.Section_Keys("TTest_Form").at(0), "Files_ID");
  EXPECT_EQ(ini.Section_Keys("TTest_Form").at(1), "FormVersion");  // written first of the storage's keys

  TTest_Form again;
  again.show();
  EXPECT_EQ(again.geometry(), QRect(40, 50, 500, 400));
  EXPECT_EQ(again.Panel_P->width(), 260);
  EXPECT_EQ(again.File_Name, "/data/x.dcm");
}

TEST_F(Form_Storage_Test, MaximisedStateIsRestored) {
  // ShowCmd=3 marks a maximised window, and NormPos still holds the normal rectangle to return to.
  Write_Ini("[TTest_Form]\nFormVersion=0\nFlags=0\nShowCmd=3\nNormPos=10,10,610,510\n");
  TTest_Form form;
  form.show();
  EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
  form.Storage->Form_Close();
  EXPECT_EQ(Read("TTest_Form", "ShowCmd"), "3");
  EXPECT_EQ(Read("TTest_Form", "NormPos"), "10,10,610,510");  // the normal rectangle, not the maximised one
}

// The stored FormVersion 1 differs from Version 2, so every stored value is ignored: the geometry
// set before show stays, and the panel stays 224. Closing then writes version 2.
TEST_F(Form_Storage_Test, ARaisedVersionDiscardsOldSettings) {
  Write_Ini("[TTest_Form]\nFormVersion=1\nNormPos=40,50,540,450\nPanel_P_Width=300\n");
  TTest_Form form;
  form.Storage->Version = 2;
  form.setGeometry(5, 6, 400, 300);
  form.show();
  EXPECT_EQ(form.geometry(), QRect(5, 6, 400, 300));
  EXPECT_EQ(form.Panel_P->width(), 224);
  form.Storage->Form_Close();
  EXPECT_EQ(Read("TTest_Form", "FormVersion"), "2");
  EXPECT_EQ(Read("TTest_Form", "NormPos"), "5,6,405,306");

  TTest_Form same;  // the same version restores
  same.Storage->Version = 2;
  same.show();
  EXPECT_EQ(same.geometry(), QRect(5, 6, 400, 300));
}

// Each value that fails to parse falls back to the current one. NormPos with "three" is refused as
// a whole, the neighbouring sections survive, and no message is shown.
TEST_F(Form_Storage_Test, DamagedValuesGiveDefaultsAndKeepOtherSections) {
  Write_Ini(
      "[Before]\nA=1\n[TTest_Form]\nFormVersion=x\nShowCmd=\nNormPos=1,2,three,4\nPanel_P_Width=wide\n"
      "Dialog_FileName=\n[After]\nB=2\n");
  TTest_Form form;
  form.setGeometry(5, 6, 400, 300);
  form.show();
  EXPECT_EQ(form.geometry(), QRect(5, 6, 400, 300));
  EXPECT_EQ(form.Panel_P->width(), 224);
  EXPECT_EQ(form.File_Name, "");  // an empty stored text is a value
  form.Storage->Form_Close();
  EXPECT_EQ(Read("Before", "A"), "1");
  EXPECT_EQ(Read("After", "B"), "2");
  EXPECT_EQ(Read("TTest_Form", "NormPos"), "5,6,405,306");
  EXPECT_TRUE(sink.shown.empty());
}

// A stored position far outside every screen keeps its 400 x 300 size but is moved inside the
// primary screen's available area.
TEST_F(Form_Storage_Test, AWindowOnAVanishedScreenComesBackOnThePrimaryScreen) {
  const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
  Write_Ini("[TTest_Form]\nNormPos=5000,5000,5400,5300\n");
  TTest_Form form;
  form.show();
  EXPECT_EQ(form.size(), QSize(400, 300));
  EXPECT_TRUE(primary.contains(form.geometry())) << form.geometry().x() << "," << form.geometry().y();
}

// Two side-by-side 1000 x 800 screens with the left one primary. A rectangle off every screen is
// centred on the primary, (1000-400)/2=300 and (800-300)/2=250. A 10 x 10 visible corner counts as
// off. For 1500,-50,800x900 the height is cut to 800, y moves to 0, and x moves to 2000-800=1200.
TEST_F(Form_Storage_Test, PlaceOnScreens) {
  const QRect left(0, 0, 1000, 800), right(1000, 0, 1000, 800);
  const struct {
    QRect stored;
    QRect placed;
  } cases[] = {
      {{100, 100, 400, 300}, {100, 100, 400, 300}},    // on the first screen
      {{1200, 100, 400, 300}, {1200, 100, 400, 300}},  // on the second
      {{960, 100, 400, 300}, {960, 100, 400, 300}},    // across both
      {{900, 100, 40, 30}, {900, 100, 40, 30}},        // small
      {{2100, 100, 400, 300}, {300, 250, 400, 300}},   // off every screen: centred on the primary
      {{-390, -290, 400, 300}, {300, 250, 400, 300}},  // only a 10 x 10 corner visible
      {{3000, 0, 1600, 1200}, {0, 0, 1000, 800}},      // cut to the primary screen
      // Larger than the screen it is on: cut to that screen and moved inside it.
      {{0, 0, 16000, 16000}, {0, 0, 1000, 800}},
      {{1500, -50, 800, 900}, {1200, 0, 800, 800}},
      {{1100, 700, 400, 5000}, {1100, 0, 400, 800}},
  };
  for (const auto& c : cases) EXPECT_EQ(Place_On_Screens(c.stored, {left, right}, left), c.placed) << c.stored.x();
}

// A form closed and destroyed without ever being shown creates no file.
TEST_F(Form_Storage_Test, AFormNeverShownLeavesTheFileAlone) {
  {
    TTest_Form form;
    form.Storage->Form_Close();
    form.Storage->Form_Destroy();
  }
  EXPECT_FALSE(fs::exists(Ini()));
}

TEST_F(Form_Storage_Test, AFileThatCannotBeReadIsNotReplaced) {
  // The folder exists at the file's path, so reading fails, and the store must neither overwrite
  // it nor stay silent.
  fs::create_directories(Ini());  // a folder where the file should be: it exists but reads as nothing
  std::ofstream(fs::path(Ini()) / "keep") << "x";
  TTest_Form form;
  form.show();
  form.Storage->Form_Close();
  EXPECT_TRUE(fs::exists(fs::path(Ini()) / "keep"));
  EXPECT_EQ(sink.shown.size(), 1u);  // reported
}

TEST_F(Form_Storage_Test, AStoredWindowLargerThanTheScreenIsFittedToIt) {
  const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
  // The last case uses the int extremes, so arithmetic on the stored edges must not overflow. The
  // result must still lie inside the primary screen and keep the 300-pixel minimum width.
  for (const char* norm : {"0,0,16000,16000", "0,0,32767,32767", "-2147483648,0,2147483647,400"}) {
    Write_Ini(std::string("[TTest_Form]\nNormPos=") + norm + "\n");
    TTest_Form form;
    form.setGeometry(5, 6, 400, 300);
    form.show();
    EXPECT_TRUE(primary.contains(form.geometry()))
        << norm << " " << form.geometry().x() << "," << form.geometry().y() << " " << form.width() << "x" << form.height()
        << " in " << primary.width() << "x" << primary.height();
    EXPECT_GE(form.width(), 300);
  }
}

// The window is 500 wide (510-10). The table shows 333 accepted and 334 refused, as are negative
// and huge widths. A refused width leaves the panel at 224.
TEST_F(Form_Storage_Test, AStoredChildSizeMustLeaveRoomInItsWindow) {
  const struct {
    const char* stored;
    int width;
  } cases[] = {{"2000", 224}, {"100000", 224}, {"334", 224}, {"333", 333}, {"-5", 224}, {"260", 260}};
  for (const auto& c : cases) {
    Write_Ini(std::string("[TTest_Form]\nNormPos=10,10,510,410\nPanel_P_Width=") + c.stored + "\n");
    TTest_Form form;
    form.show();
    EXPECT_EQ(form.Panel_P->width(), c.width) << c.stored;
  }
}

// When the file exists but cannot be read, nothing is restored and the file stays byte for byte
// unchanged. One message names its path.
TEST_F(Form_Storage_Test, AnUnreadableFileKeepsItsKeysAndIsReportedOnce) {
  const std::string text = "[TMain_Form]\nFiles_ID=a.dcm\n[TTest_Form]\nPanel_P_Width=260\n";
  Write_Ini(text);
  {
    TUnreadable_File unreadable(Ini());
    TTest_Form form;
    form.show();
    EXPECT_EQ(form.Panel_P->width(), 224);  // nothing read
    form.Storage->Form_Close();
    form.Storage->Form_Destroy();
  }
  std::ifstream in(Ini());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_NE(sink.shown[0].text.find(Ini()), std::string::npos);
}
