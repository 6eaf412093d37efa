// The study and the status texts under a comma-decimal locale (as the Qt program runs on a German
// desktop), and the study with a FIFO in its file list.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/study/File_Interface_Unit.h"
#include "app/image_viewer/Image_Viewer_Model.h"
#include "app/main_window/Main_Form_Model.h"
#include "base/Message_Sink_Unit.h"
#include "support/Child_Process.h"
#include "support/Comma_Locale.h"
#include "support/Scratch_Folder.h"

using namespace qrn;

namespace {

// Writes DICOM files with the study tests' pydicom fixture: one "OUT key=value ..." line per file.
void Write_Dicom(const TScratch_Folder& dir, const std::vector<std::string>& specs) {
  const std::string list = dir / "specs.txt";
  std::ofstream out(list);
  for (const std::string& s : specs) out << s << "\n";
  out.close();
  const std::string command =
      "/usr/bin/python3 '" + std::string(QRN_SOURCE_DIR) + "/tests/app/fixtures/make_dicom.py' --batch '" + list + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace

TEST(Comma_Locale, StudySpacingAndOrder) {
  TScratch_Folder dir{"qrn_study_hostile"};
  // Given out of order; 2.5 mm apart along z, 0.5 mm rows and 0.7 mm columns.
  const char* const zs[] = {"-153.1", "-158.1", "-155.6"};
  std::vector<std::string> files, specs;
  for (int i = 0; i < 3; ++i) {
    files.push_back(dir / ("s" + std::to_string(i) + ".dcm"));
    specs.push_back(files.back() + " spacing=0.5\\0.7 position=-12.25\\30.5\\" + zs[i] +
                    " seed=" + std::to_string(i * 10));
  }
  Write_Dicom(dir, specs);

  test::TComma_Locale locale;
  ASSERT_TRUE(locale.Ok()) << locale.Error();
  TScripted_Message_Sink sink;
  Set_Message_Sink(&sink);
  T_DICOM_Data study;
  const bool opened = study.Open_Files(files, false);
  Set_Message_Sink(nullptr);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(sink.shown.empty());
  EXPECT_EQ(study.Dimension_Z, 3);
  EXPECT_DOUBLE_EQ(study.Spacing_X, 0.7);
  EXPECT_DOUBLE_EQ(study.Spacing_Y, 0.5);
  EXPECT_NEAR(study.Spacing_Z, 2.5, 1e-9);
  // Slice order along z: file 1 (-158.1), file 2 (-155.6), file 0 (-153.1); the seed marks the file.
  EXPECT_EQ(study.Get_Voxel(0, 0, 0), 10);
  EXPECT_EQ(study.Get_Voxel(0, 0, 1), 20);
  EXPECT_EQ(study.Get_Voxel(0, 0, 2), 0);
}

TEST(Comma_Locale, StatusNumbersTakeTheSeparatorsGiven) {
  test::TComma_Locale locale;
  ASSERT_TRUE(locale.Ok()) << locale.Error();
  // The separators come from the caller (the platform's locale), never from the C library's.
  EXPECT_EQ(Format_Number(0.7, 2, ".", ","), "0,70");
  EXPECT_EQ(Format_Number(-1234567.891, 2), "-1,234,567.89");
  EXPECT_EQ(Format_Distance(12345.67, ",", "."), "12.345,7mm");
  EXPECT_EQ(Format_Distance(25.0, ".", ","), "25.0mm");
}

// Opens the files args as one study: 0 when it is refused with one message, 1 when it opens, 2 when its
// refusal says no word or more than one.
QRN_CHILD_ENTRY(Open_Refused) {
  TScripted_Message_Sink sink;
  Set_Message_Sink(&sink);
  T_DICOM_Data study;
  const bool opened = study.Open_Files(args, false);
  Set_Message_Sink(nullptr);
  return opened ? 1 : sink.shown.size() == 1 ? 0 : 2;
}

TEST(Study_Fifo, EndsAtOnceWithARefusal) {
  TScratch_Folder dir{"qrn_study_hostile"};
  const std::string a = dir / "a.dcm", b = dir / "b.dcm", fifo = dir / "fifo.dcm";
  Write_Dicom(dir, {a + " position=0\\0\\0", b + " position=0\\0\\1"});
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  // In a child process that an alarm ends, so that an open that blocks on the FIFO fails the test instead
  // of hanging it.
  for (const std::vector<std::string>& list :
       {std::vector<std::string>{a, fifo}, std::vector<std::string>{a, b, fifo}, std::vector<std::string>{fifo}}) {
    const test::TChild_Result r = test::Run_Child("Open_Refused", list);
    EXPECT_NE(r.status, -SIGALRM) << "the study hung on the FIFO";
    EXPECT_EQ(r.status, 0) << list.size() << " files";
  }
  // An Analyze header whose image file is a FIFO: the header reads, the voxels are never waited for.
  std::string hdr(348, '\0');
  const int32_t size = 348;
  const int16_t dims[4] = {3, 4, 4, 1}, bits = 8;
  std::memcpy(hdr.data(), &size, 4);
  std::memcpy(hdr.data() + 40, dims, sizeof dims);
  std::memcpy(hdr.data() + 72, &bits, 2);
  std::ofstream(dir / "x.hdr", std::ios::binary) << hdr;
  ASSERT_EQ(::mkfifo((dir / "x.img").c_str(), 0600), 0);
  const test::TChild_Result r = test::Run_Child("Open_Refused", {dir / "x.hdr"});
  EXPECT_NE(r.status, -SIGALRM) << "the study hung on the FIFO image file";
  EXPECT_TRUE(r.status == 0 || r.status == 2) << r.status << " (1: opened)";
}
