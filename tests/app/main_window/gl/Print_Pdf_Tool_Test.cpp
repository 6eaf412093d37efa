// qrn-print-pdf on Qt's offscreen platform, where no OpenGL widget can be shown: with an X display (which
// lets the platform make GL contexts) and without one, for a series and a single file. The program stays
// in 2D, says why on standard error, prints, and never crashes or waits for a dialog.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/Scratch_Folder.h"

namespace fs = std::filesystem;

namespace {

std::string Tool(const char* name) {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self);
  return (fs::path(std::string(self, size_t(std::max<ssize_t>(n, 0)))).parent_path().parent_path() / "tools" / name)
      .string();
}

std::string Read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(Print_Pdf_Tool, OffscreenPlatformPrintsIn2DWithAndWithoutADisplay) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
  TScratch_Folder scratch{"qrn_print_pdf"};
  scratch.Use_As_Xdg_Homes();
  const std::string series = scratch / "series";
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + std::string(QRN_SOURCE_DIR) +
                         "/tests/app/fixtures/make_ct_phantom.py' '" + series + "' 6 32 >/dev/null")
                            .c_str()),
            0);
  std::string all;
  for (int i = 1; i <= 6; ++i) all += " '" + series + "/ct_00" + std::to_string(i) + ".dcm'";
  const struct {
    const char* what;
    const char* env;
    std::string files;
  } cases[] = {
      {"series with a display", "", all},
      {"single file with a display", "", " '" + series + "/ct_003.dcm'"},
      {"series without a display", "-u DISPLAY", all},
      {"single file without a display", "-u DISPLAY", " '" + series + "/ct_003.dcm'"},
  };
  int k = 0;
  for (const auto& c : cases) {
    const std::string pdf = scratch / ("out" + std::to_string(++k) + ".pdf");
    const std::string out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    // A hang ends after 120 s with status 124.
    const std::string cmd = std::string("timeout 120 env ") + c.env + " QT_QPA_PLATFORM=offscreen '" +
                            Tool("qrn-print-pdf") + "' '" + pdf + "'" + c.files + " >'" + out + "' 2>'" + err + "'";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << c.what << ": " << Read(err);
    EXPECT_EQ(WEXITSTATUS(rc), 0) << c.what << ": " << Read(err);
    EXPECT_EQ(Read(out), "printed\n") << c.what;
    EXPECT_NE(Read(err).find("The graphics card does not support 3D textures - Volume Rendering disabled."),
              std::string::npos)
        << c.what << ": " << Read(err);
    EXPECT_EQ(Read(pdf).substr(0, 5), "%PDF-") << c.what;
  }
}
