// The volume viewer's pictures on a real OpenGL context (Mesa under Xvfb): maximum intensity projection,
// an opacity ramp above the data, the stereo passes, lighting, and the GL state handed back to Qt.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Volume_Test_Study.h"
#include "app/study/File_Interface_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "scene/Scene_Unit.h"
#include "support/Scratch_Folder.h"
#include "support/Wait_Limit.h"

using namespace qrn;

namespace {

// A 32^3 8-bit volume of 0 with a bright 8^3 cube of 255 in the middle, its textures built.
struct Volume_Fixture : ::testing::Test {
  TScratch_Folder dir{"qrn_volume_gl"};
  TScripted_Message_Sink sink;
  T_DICOM_Data study;
  std::unique_ptr<TVolume_Viewer_Frame> frame;
  TVolume_Viewer_Settings settings;

  void SetUp() override {
    Set_Message_Sink(&sink);
    TGraphics_Support support;
    ASSERT_NO_FATAL_FAILURE(Expect_Volume_Graphics(support));
    const int lo[3] = {12, 12, 12}, hi[3] = {20, 20, 20};
    ASSERT_NO_FATAL_FAILURE(Make_Box_Study(study, dir / "cache", 32, 32, 32, lo, hi));

    frame = std::make_unique<TVolume_Viewer_Frame>(nullptr, support);
    frame->resize(160, 160 + 137 + 6);
    frame->Set_Study(&study);
    settings.Level = 128;
    settings.Window = 256;
    settings.Transparency_Left = 0;
    settings.Transparency_Right = 255;
    settings.Slice_Visible = {false, false, false};
    frame->Setup_Volume_View(settings);
    frame->show();
    ASSERT_TRUE(frame->Volume_GL_Scene_Viewer);
  }
  void TearDown() override {
    frame.reset();
    Set_Message_Sink(nullptr);
  }

  // Applies settings over the set-up ones and renders one frame.
  QImage Render(const std::function<void(TVolume_Viewer_Settings&)>& change) {
    TVolume_Viewer_Settings s = frame->Settings();
    change(s);
    frame->Set_Settings(s);
    return frame->Volume_GL_Scene_Viewer->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  }
};

const QRgb Background = qRgb(0, 0, 0x20);

TEST_F(Volume_Fixture, MipShowsTheCubeAtTheTablesMaximumAndBackgroundElsewhere) {
  // A nearly transparent ramp: compositing leaves the cube faint, the maximum ignores opacity.
  const QImage faint = Render([](TVolume_Viewer_Settings& s) { s.Transparency_Right = 25500; });
  EXPECT_LT(qRed(faint.pixel(faint.width() / 2, faint.height() / 2)), 100);
  const QImage img = Render([](TVolume_Viewer_Settings& s) { s.MIP_Enabled = true; });
  ASSERT_FALSE(img.isNull());
  const QRgb centre = img.pixel(img.width() / 2, img.height() / 2);
  EXPECT_GE(qRed(centre), 253);
  EXPECT_GE(qGreen(centre), 253);
  EXPECT_GE(qBlue(centre), 253);
  // Far from the cube's silhouette: exactly the background.
  for (QPoint p : {QPoint(2, 2), QPoint(img.width() - 3, 2), QPoint(2, img.height() - 3),
                   QPoint(img.width() - 3, img.height() - 3)})
    EXPECT_EQ(img.pixel(p), Background) << p.x() << "," << p.y();
  // The cube shows as a compact bright blob: bright pixels only near the centre.
  int bright = 0, bright_far = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qRed(img.pixel(x, y)) > 128) {
        ++bright;
        if (std::abs(x - img.width() / 2) > img.width() / 4 || std::abs(y - img.height() / 2) > img.height() / 4)
          ++bright_far;
      }
  EXPECT_GT(bright, 20);
  EXPECT_EQ(bright_far, 0);
  // The blend equation is back to add for the next frame.
  frame->Volume_GL_Scene_Viewer->makeCurrent();
  GLint eq = 0;
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &eq);
  EXPECT_EQ(eq, GL_FUNC_ADD);
  frame->Volume_GL_Scene_Viewer->doneCurrent();
}

// A value shows at the image viewer's grey for every window, also one reaching past the study's values:
// a 16-bit volume of 200 with a cube of 1000 drawn as a maximum intensity projection, whose centre is the
// cube's grey (0 under level - window / 2, 256 steps across the window).
TEST_F(Volume_Fixture, MipShowsAValueAtTheImageViewersGreyWhereverTheWindowLies) {
  const int lo[3] = {12, 12, 12}, hi[3] = {20, 20, 20};
  ASSERT_NO_FATAL_FAILURE(Make_Box_Study(study, dir / "cache", 32, 32, 32, lo, hi, 1000, 200, 2));
  frame->Setup_Volume_View(settings);
  struct Case {
    int32_t level, window;
  };
  const Case cases[] = {{600, 1200}, {1000, 2000}, {800, 600}, {550, 1100}, {900, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.window));
    const QImage img = Render([&](TVolume_Viewer_Settings& s) {
      s.MIP_Enabled = true;
      s.Level = c.level;
      s.Window = c.window;
      s.Transparency_Left = 200;
      s.Transparency_Right = 1000;
    });
    const int64_t low = c.level - c.window / 2;
    const int expected = int(std::clamp<int64_t>((1000 - low) * 256 / c.window, 0, 255));
    const QRgb centre = img.pixel(img.width() / 2, img.height() / 2);
    EXPECT_NEAR(qRed(centre), expected, 1);
    EXPECT_EQ(qRed(centre), qGreen(centre));
  }
}

// A colour table shows its own colours (red stays red): MIP through a volume of one value shows that
// value's texel (over the dark blue background, whose blue is the floor of the maximum).
TEST_F(Volume_Fixture, ColourTableKeepsItsChannelsOnScreen) {
  for (int z = 0; z < 32; ++z)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) study.Set_Voxel(x, y, z, 255);
  ASSERT_TRUE(study.Calculate_3D_Texture());
  frame->Setup_Volume_View(settings);
  for (int kind : {1, 2}) {
    SCOPED_TRACE(kind);
    const QImage img = Render([&](TVolume_Viewer_Settings& s) {
      s.MIP_Enabled = true;
      s.LUT_Kind = kind;
      s.Level = 255;
      s.Window = 256;
    });
    const uint32_t texel = frame->Color_Texels[255];
    const int r = int(texel >> 16 & 0xFF), g = int(texel >> 8 & 0xFF), b = int(texel & 0xFF);
    ASSERT_GT(std::abs(r - b), 20) << std::hex << texel;  // a table whose red and blue differ here
    const QRgb c = img.pixel(img.width() / 2, img.height() / 2);
    EXPECT_NEAR(qRed(c), r, 2);
    EXPECT_NEAR(qGreen(c), g, 2);
    EXPECT_NEAR(qBlue(c), std::max(b, 0x20), 2);
  }
}

TEST_F(Volume_Fixture, OpacityRampAboveAllDataLeavesTheBackground) {
  const QImage img = Render([](TVolume_Viewer_Settings& s) {
    s.Transparency_Left = 300;
    s.Transparency_Right = 400;
  });
  int other = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) other += img.pixel(x, y) != Background;
  EXPECT_EQ(other, 0);
  // The same view with the ramp over the data shows the cube.
  const QImage shown = Render([](TVolume_Viewer_Settings& s) {
    s.Transparency_Left = 0;
    s.Transparency_Right = 255;
  });
  EXPECT_NE(shown.pixel(shown.width() / 2, shown.height() / 2), Background);
}

// Channels of `img`: 0 red, 1 green, 2 blue.
int Channel(QRgb p, int c) { return c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p); }

TEST_F(Volume_Fixture, StereoWithoutEyeDistanceEqualsTheMonoRenderInTheMaskedChannels) {
  const QImage mono = Render([](TVolume_Viewer_Settings& s) { s.Stereo_Enabled = false; });
  struct Case {
    int kind, first, second;  // the channels of pass 0 and pass 1
  };
  for (const Case c : {Case{0, 0, 2}, Case{1, 2, 0}, Case{2, 0, 1}, Case{3, 1, 0}}) {
    SCOPED_TRACE(c.kind);
    const QImage stereo = Render([&](TVolume_Viewer_Settings& s) {
      s.Stereo_Enabled = true;
      s.Stereo_Kind = c.kind;
      s.Stereo_Eye_Distance = 0;
    });
    // The stereo background is black, the mono one dark blue (red 0): the volume is grey, so the mono
    // picture's red channel is the grey value over either background, and each masked channel must equal it.
    int differing = 0, compared = 0;
    for (int y = 0; y < mono.height(); ++y)
      for (int x = 0; x < mono.width(); ++x) {
        const QRgb m = mono.pixel(x, y), s = stereo.pixel(x, y);
        const int unused = 3 - c.first - c.second;
        if (Channel(s, unused) != 0) ++differing;
        if (m == Background) continue;
        ++compared;
        if (Channel(s, c.first) != qRed(m) || Channel(s, c.second) != qRed(m)) ++differing;
      }
    EXPECT_GT(compared, 20);
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(Volume_Fixture, StereoEyesSeeDifferentViewsAndKindsSwapThem) {
  auto stereo = [&](int kind) {
    return Render([&](TVolume_Viewer_Settings& s) {
      s.Stereo_Enabled = true;
      s.Stereo_Kind = kind;
      s.Stereo_Eye_Distance = 40;
    });
  };
  const QImage k0 = stereo(0), k1 = stereo(1);
  int eyes_differ = 0, mismatches = 0;
  for (int y = 0; y < k0.height(); ++y)
    for (int x = 0; x < k0.width(); ++x) {
      const QRgb a = k0.pixel(x, y), b = k1.pixel(x, y);
      eyes_differ += qRed(a) != qBlue(a);
      // Kind 1 draws the left eye in blue and the right eye in red.
      mismatches += qRed(a) != qBlue(b) || qBlue(a) != qRed(b) || qGreen(a) != 0 || qGreen(b) != 0;
    }
  EXPECT_GT(eyes_differ, 10);
  EXPECT_EQ(mismatches, 0);
}

TEST_F(Volume_Fixture, AmbientOnlyLightingMatchesThePlainPicture) {
  const QImage plain = Render([](TVolume_Viewer_Settings& s) { s.Lighting_Enabled = false; });
  const QImage lit = Render([](TVolume_Viewer_Settings& s) {
    s.Lighting_Enabled = true;
    s.Lighting_Ambient = 100;
    s.Lighting_Diffuse = 0;
  });
  EXPECT_TRUE(frame->Lighting_Active);
  const QPoint c(plain.width() / 2, plain.height() / 2);
  for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(Channel(lit.pixel(c), ch), Channel(plain.pixel(c), ch), 2);
  // Diffuse light alone changes the picture.
  const QImage diffuse = Render([](TVolume_Viewer_Settings& s) {
    s.Lighting_Enabled = true;
    s.Lighting_Ambient = 0;
    s.Lighting_Diffuse = 100;
  });
  EXPECT_NE(diffuse, lit);
}

// The grey the image viewer gives value v under (level, window): black under level - window / 2, white
// over level + window / 2, 256 steps across the window.
int Image_Grey(int64_t v, int64_t level, int64_t window) {
  const int64_t low = level - window / 2;
  return int(std::clamp<int64_t>((v - low) * 256 / window, 0, 255));
}

// Fills the study with `fill`, gives the two opposite corner voxels the study's extremes `low` and `high`,
// and builds the textures again.
void Fill_With_Extremes(T_DICOM_Data& study, int fill, int low, int high) {
  for (int z = 0; z < 32; ++z)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) study.Set_Voxel(x, y, z, fill);
  study.Set_Voxel(0, 0, 0, low);
  study.Set_Voxel(31, 31, 31, high);
  study.Minimum_Value = low;
  study.Maximum_Value = high;
  ASSERT_TRUE(study.Calculate_3D_Texture());
}

// In a maximum intensity projection at the opacity range a study starts with (a quarter of its range in
// from each end), the air under the range adds nothing, and the cube inside it shows at the image viewer's
// grey, dark ones included. A signed 16-bit air of -1000 holds a cube of 100, the study's maximum.
TEST_F(Volume_Fixture, MipLeavesValuesUnderTheOpacityRangeOutAndShowsTheRestAtTheImageViewersGrey) {
  const int lo[3] = {12, 12, 12}, hi[3] = {20, 20, 20};
  study.Signed_Data = true;
  ASSERT_NO_FATAL_FAILURE(Make_Box_Study(study, dir / "cache", 32, 32, 32, lo, hi, 100, -1000, 2));
  ASSERT_TRUE(study.Signed_Data);
  frame->Setup_Volume_View(settings);
  const int32_t left = -725, right = -175;  // the range reset of a study of -1000..100
  // The pixels where only air lies on the ray: at the air's grey (64) while the range reaches down to it.
  const QImage air_seen = Render([&](TVolume_Viewer_Settings& s) {
    s.MIP_Enabled = true;
    s.Level = 0;
    s.Window = 4000;
    s.Transparency_Left = -1000;
    s.Transparency_Right = right;
  });
  std::vector<QPoint> air;
  for (int y = 0; y < air_seen.height(); ++y)
    for (int x = 0; x < air_seen.width(); ++x)
      if (air_seen.pixel(x, y) == qRgb(64, 64, 64)) air.emplace_back(x, y);
  ASSERT_GT(air.size(), 1000u);
  struct Case {
    int32_t level, window;
  };
  for (const Case c : {Case{0, 4000}, Case{500, 1000}, Case{400, 800}, Case{300, 1000}, Case{-500, 1000},
                       Case{-300, 200}}) {
    SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.window));
    const QImage img = Render([&](TVolume_Viewer_Settings& s) {
      s.MIP_Enabled = true;
      s.Level = c.level;
      s.Window = c.window;
      s.Transparency_Left = left;
      s.Transparency_Right = right;
    });
    int lit_air = 0;
    for (const QPoint p : air) lit_air += img.pixel(p) != Background;
    EXPECT_EQ(lit_air, 0);
    const QRgb centre = img.pixel(img.width() / 2, img.height() / 2);
    const int grey = Image_Grey(100, c.level, c.window);
    EXPECT_NEAR(qRed(centre), grey, 2);
    EXPECT_NEAR(qGreen(centre), grey, 2);
    EXPECT_NEAR(qBlue(centre), std::max(grey, qBlue(Background)), 2);
  }
  // Blended, the air under the range is transparent too: it leaves the background.
  const QImage blended = Render([](TVolume_Viewer_Settings& s) { s.MIP_Enabled = false; });
  int lit_air = 0;
  for (const QPoint p : air) lit_air += blended.pixel(p) != Background;
  EXPECT_EQ(lit_air, 0);
}

// A texel between the table's ends shows its own entry, not a mix with its neighbour: a study of one
// value between its extremes, under a window so steep that neighbouring entries lie 64 greys apart, shows
// at the image viewer's grey with the plain program and with the lighting one (ambient light only).
TEST_F(Volume_Fixture, AMiddleValueUnderASteepWindowShowsItsOwnEntry) {
  struct Case {
    int value, level, window;
  };
  for (const Case c : {Case{64, 64, 4}, Case{192, 193, 4}}) {
    ASSERT_NO_FATAL_FAILURE(Fill_With_Extremes(study, c.value, 0, 255));
    frame->Setup_Volume_View(settings);
    for (const bool lighting : {false, true}) {
      SCOPED_TRACE(std::to_string(c.value) + (lighting ? " lit" : " plain"));
      const QImage img = Render([&](TVolume_Viewer_Settings& s) {
        s.MIP_Enabled = true;
        s.Level = c.level;
        s.Window = c.window;
        s.Transparency_Left = 0;
        s.Transparency_Right = 255;
        s.Lighting_Enabled = lighting;
        s.Lighting_Ambient = 100;
        s.Lighting_Diffuse = 0;
      });
      EXPECT_EQ(frame->Lighting_Active, lighting);
      const QRgb centre = img.pixel(img.width() / 2, img.height() / 2);
      EXPECT_NEAR(qRed(centre), Image_Grey(c.value, c.level, c.window), 2);
    }
  }
}

// A MONOCHROME1 study holds its values inverted at load; drawn lit, it is the picture of a MONOCHROME2
// study of the same values: the light falls on the surfaces that face it in both.
TEST_F(Volume_Fixture, InvertedDataGiveTheLitPictureOfTheSameValuesStoredPlain) {
  auto lit = [&](bool inverted) {
    study.Inverted_Data = inverted;
    EXPECT_TRUE(study.Calculate_3D_Texture());
    frame->Setup_Volume_View(settings);
    return Render([](TVolume_Viewer_Settings& s) {
      s.Lighting_Enabled = true;
      s.Lighting_Ambient = 20;
      s.Lighting_Diffuse = 80;
    });
  };
  const QImage plain = lit(false), inverted = lit(true);
  int shown = 0, differing = 0;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) {
      shown += plain.pixel(x, y) != Background;
      differing += plain.pixel(x, y) != inverted.pixel(x, y);
    }
  EXPECT_GT(shown, 100);
  EXPECT_EQ(differing, 0);
}

TEST_F(Volume_Fixture, ZeroDisplayEdgeAndConstantVolumeDrawWithoutFault) {
  // A zero spacing leaves a display edge of 0: nothing of the volume is drawn.
  study.Display_Dimension_Z = 0;
  frame->Setup_Volume_View(settings);
  QImage img = Render([](TVolume_Viewer_Settings&) {});
  int other = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) other += img.pixel(x, y) != Background;
  EXPECT_EQ(other, 0);
  // Every voxel one value (minimum = maximum): the textures build, and every entry of the transfer
  // function stands for that value.
  study.Display_Dimension_Z = 32;
  for (int z = 0; z < 32; ++z)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) study.Set_Voxel(x, y, z, 100);
  study.Minimum_Value = study.Maximum_Value = 100;
  ASSERT_TRUE(study.Calculate_3D_Texture());
  frame->Setup_Volume_View(settings);
  img = Render([](TVolume_Viewer_Settings& s) {
    s.Level = 100;
    s.Window = 1;
    s.Transparency_Left = 0;
    s.Transparency_Right = 100;
  });
  EXPECT_TRUE(frame->Check_Render_Ready());
  EXPECT_EQ(img.pixel(2, 2), Background);
  EXPECT_EQ(frame->Color_Texels, Build_Transfer_Function(0, 100, 1, false, 0, 100, TTexel_Values{100, 100}, false));
}

TEST_F(Volume_Fixture, WithoutAStudyTheHudSaysNoFileOpen) {
  frame->Set_Study(nullptr);
  const QImage img = Render([](TVolume_Viewer_Settings&) {});
  EXPECT_FALSE(frame->Check_Render_Ready());
  EXPECT_TRUE(frame->Hud_Visible);
  EXPECT_EQ(frame->Hud_Text, "No file open");
  // The text shows in its green over the background.
  int green = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < img.width(); ++x) green += qGreen(img.pixel(x, y)) > 150 && qRed(img.pixel(x, y)) < 150;
  EXPECT_GT(green, 10);
}

}  // namespace

namespace {

// Attached to properties, the frame is their view: a setter reaches the picture, and an interaction draws
// without lighting until the one-second timer ends it; then the idle quality and the lighting return.
TEST_F(Volume_Fixture, AttachedPropertiesDriveTheViewAndTheInteractionQuality) {
  TVolume_Viewer_Settings state = frame->Settings();
  state.Lighting_Enabled = true;
  state.Volume_Quality = 300;
  state.Rotating_Volume_Quality = 100;
  TVolume_Viewer_Properties props(state);
  props.Quality.End_Interaction();  // idle: quality 300 with lighting
  frame->Attach_Properties(props);
  EXPECT_EQ(props.View, frame.get());
  auto grab = [&] { return frame->Volume_GL_Scene_Viewer->grabFramebuffer().convertToFormat(QImage::Format_RGB32); };
  grab();
  EXPECT_TRUE(frame->Lighting_Active);
  const int32_t idle_quality = frame->Current_Quality;
  const QImage plain = grab();
  props.Set_Volume_MIP(true);
  EXPECT_TRUE(frame->Settings().MIP_Enabled);
  EXPECT_NE(grab(), plain);

  props.Set_Level(120);
  EXPECT_EQ(frame->Settings().Level, 120);
  EXPECT_TRUE(frame->Interaction_Timer_Active());
  grab();
  EXPECT_FALSE(frame->Lighting_Active);
  EXPECT_LT(frame->Current_Quality, idle_quality);
  // The timer runs out once: idle again, lighting back, timer stopped.
  QTRY_VERIFY_WITH_TIMEOUT(!frame->Interaction_Timer_Active(), qrn::test::Wait_Limit_Ms);
  EXPECT_EQ(props.Quality.Current_Quality, 300);
  grab();
  EXPECT_TRUE(frame->Lighting_Active);
  EXPECT_EQ(frame->Current_Quality, idle_quality);

  // A destroyed frame leaves the properties storing values only.
  frame.reset();
  EXPECT_EQ(props.View, nullptr);
  EXPECT_EQ(props.Quality.Timer, nullptr);
  props.Set_Level(130);
  EXPECT_EQ(props.Settings().Level, 130);
}

}  // namespace

namespace {

// Mouse drags and the wheel over the 3D view, sent as real mouse events, with the properties attached so
// the interaction quality is observable.
struct Mouse_Fixture : Volume_Fixture {
  TVolume_Viewer_Settings state;
  std::unique_ptr<TVolume_Viewer_Properties> props;
  QWidget* view = nullptr;

  void SetUp() override {
    Volume_Fixture::SetUp();
    if (HasFatalFailure()) return;
    state = frame->Settings();
    state.Lighting_Enabled = true;
    state.MIP_Enabled = true;
    props = std::make_unique<TVolume_Viewer_Properties>(state);
    frame->Attach_Properties(*props);
    frame->Update_Volume_View();
    props->Quality.End_Interaction();
    view = frame->Volume_GL_Scene_Viewer;
  }
  void TearDown() override {
    frame.reset();
    Volume_Fixture::TearDown();
  }
  QImage Grab() { return frame->Volume_GL_Scene_Viewer->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
  void Move(QPoint to, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {}) {
    QMouseEvent e(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, buttons, mods);
    QApplication::sendEvent(view, &e);
  }
};

TEST_F(Mouse_Fixture, LeftDragOrbitsTheCameraAndChangesThePicture) {
  const TVec3 camera = frame->Volume_Camera->Position;
  const QImage before = Grab();
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_EQ(frame->Mouse_X, 40);
  Move(QPoint(70, 55), Qt::LeftButton);
  // Rotating quality without lighting while the drag lasts, the timer running.
  EXPECT_EQ(props->Quality.Current_Quality, state.Rotating_Volume_Quality);
  EXPECT_FALSE(props->Quality.Lighting_Active);
  EXPECT_TRUE(frame->Interaction_Timer_Active());
  const TVec3 moved = frame->Volume_Camera->Position;
  EXPECT_GT(Length(moved - camera), 1.0);
  const TVec3 target = frame->Volume_Target_Cube->Position;
  // The distance to the target is kept.
  EXPECT_NEAR(Length(moved - target), Length(camera - target), 1e-6);
  EXPECT_NE(Grab(), before);
  EXPECT_EQ(frame->Mouse_X, 70);
  EXPECT_EQ(frame->Mouse_Y, 55);
  // Mouse-up: idle at once.
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(70, 55));
  EXPECT_EQ(props->Quality.Current_Quality, state.Volume_Quality);
  EXPECT_TRUE(props->Quality.Lighting_Active);
}

TEST_F(Mouse_Fixture, DragsWithoutAStepAndMovesWithoutAButtonChangeNothing) {
  const TVec3 camera = frame->Volume_Camera->Position, target = frame->Volume_Target_Cube->Position;
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(50, 50));
  Move(QPoint(50, 50), Qt::LeftButton);
  Move(QPoint(50, 50), Qt::RightButton);
  Move(QPoint(90, 20), Qt::NoButton);
  EXPECT_NEAR(Length(frame->Volume_Camera->Position - camera), 0, 1e-9);
  EXPECT_NEAR(Length(frame->Volume_Target_Cube->Position - target), 0, 1e-9);
  EXPECT_EQ(frame->Mouse_X, 90);
  EXPECT_EQ(frame->Mouse_Y, 20);
}

TEST_F(Mouse_Fixture, RightDragPansCameraAndTargetTogether) {
  const TVec3 camera = frame->Volume_Camera->Position, target = frame->Volume_Target_Cube->Position;
  QTest::mousePress(view, Qt::RightButton, {}, QPoint(50, 50));
  Move(QPoint(60, 45), Qt::RightButton);
  const TVec3 dc = frame->Volume_Camera->Position - camera, dt = frame->Volume_Target_Cube->Position - target;
  EXPECT_GT(Length(dc), 1.0);
  EXPECT_NEAR(Length(dc - dt), 0, 1e-9);
  EXPECT_EQ(props->Quality.Current_Quality, state.Rotating_Volume_Quality);
  QTest::mouseRelease(view, Qt::RightButton, {}, QPoint(60, 45));
  EXPECT_EQ(props->Quality.Current_Quality, state.Volume_Quality);
}

TEST_F(Mouse_Fixture, WheelScalesAllThreeCamerasAndStopsAtTheMinimum) {
  auto wheel = [&](int delta) {
    QWheelEvent e(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    // The frame takes the wheel: over the 3D view it reaches the frame unhandled.
    QApplication::sendEvent(frame.get(), &e);
  };
  wheel(120);
  EXPECT_NEAR(frame->Volume_Camera->Scene_Scale, 1 - 0.024, 1e-12);
  EXPECT_EQ(frame->Left_Camera->Scene_Scale, frame->Volume_Camera->Scene_Scale);
  EXPECT_EQ(frame->Right_Camera->Scene_Scale, frame->Volume_Camera->Scene_Scale);
  EXPECT_EQ(props->Quality.Current_Quality, state.Rotating_Volume_Quality);
  EXPECT_TRUE(frame->Interaction_Timer_Active());
  for (int i = 0; i < 60; ++i) wheel(120);
  EXPECT_EQ(frame->Volume_Camera->Scene_Scale, Minimum_Scene_Scale);
  wheel(-240);
  EXPECT_NEAR(frame->Volume_Camera->Scene_Scale, Minimum_Scene_Scale + 0.048, 1e-12);
}

}  // namespace

namespace {

// Records the frame rates the frame shows.
struct Rate_Port final : TInert_Viewer_Port {
  std::vector<double> Rates;
  int32_t Level = 128, Window = 256, T_Level = 50, T_Window = 100;
  int32_t Level_Window_Level() const override { return Level; }
  int32_t Level_Window_Window() const override { return Window; }
  void Set_Level_Window_Level(int32_t v) override { Level = v; }
  void Set_Level_Window_Window(int32_t v) override { Window = v; }
  int32_t Transparency_Level() const override { return T_Level; }
  int32_t Transparency_Window() const override { return T_Window; }
  void Set_Transparency_Level(int32_t v) override { T_Level = v; }
  void Set_Transparency_Window(int32_t v) override { T_Window = v; }
  void Show_Frames_Per_Second(double rate) override { Rates.push_back(rate); }
};

// The frame-rate display: cleared when switched, a measured rate every second while on and shown, and
// the timer stopped while the frame is hidden.
TEST_F(Mouse_Fixture, FrameRateTimerRunsOnlyWhileOnAndShown) {
  Rate_Port port;
  frame->Set_Port(&port);
  EXPECT_FALSE(frame->FPS_Timer_Active());
  props->Set_FPS_Visible(true);
  ASSERT_FALSE(port.Rates.empty());
  EXPECT_EQ(port.Rates.front(), -1);
  EXPECT_TRUE(frame->FPS_Timer_Active());
  QTRY_VERIFY_WITH_TIMEOUT(port.Rates.size() >= 2, qrn::test::Wait_Limit_Ms);
  EXPECT_GT(port.Rates[1], 0);  // the redraw loop kept the view rendering
  frame->hide();
  EXPECT_FALSE(frame->FPS_Timer_Active());
  const size_t shown = port.Rates.size();
  QTest::qWait(1300);
  EXPECT_EQ(port.Rates.size(), shown);
  frame->show();
  EXPECT_TRUE(frame->FPS_Timer_Active());
  // Application deactivation pauses the display, activation resumes it.
  frame->Pause_Rendering();
  EXPECT_FALSE(frame->FPS_Timer_Active());
  frame->Resume_Rendering();
  EXPECT_TRUE(frame->FPS_Timer_Active());
  props->Set_FPS_Visible(false);
  EXPECT_FALSE(frame->FPS_Timer_Active());
  EXPECT_EQ(port.Rates.back(), -1);
  frame->Set_Port(nullptr);
}

// Ctrl-drags move the main window's sliders instead of the camera: left level/window, right the opacity
// range, both buttons both; vertical steps the level, horizontal the window.
TEST_F(Mouse_Fixture, CtrlDragsStepTheSlidersAndLeaveTheCamera) {
  Rate_Port port;
  frame->Set_Port(&port);
  const TVec3 camera = frame->Volume_Camera->Position;
  struct Case {
    Qt::MouseButtons buttons;
    int32_t level, window, t_level, t_window;
  } cases[] = {{Qt::LeftButton, 133, 266, 50, 100},
               {Qt::RightButton, 128, 256, 55, 110},
               {Qt::LeftButton | Qt::RightButton, 133, 266, 55, 110}};
  for (const Case& c : cases) {
    port.Level = 128, port.Window = 256, port.T_Level = 50, port.T_Window = 100;
    QTest::mousePress(view, Qt::LeftButton, Qt::ControlModifier, QPoint(40, 40));
    Move(QPoint(50, 45), c.buttons, Qt::ControlModifier);
    EXPECT_EQ(port.Level, c.level);
    EXPECT_EQ(port.Window, c.window);
    EXPECT_EQ(port.T_Level, c.t_level);
    EXPECT_EQ(port.T_Window, c.t_window);
    EXPECT_EQ(props->Quality.Current_Quality, state.Rotating_Volume_Quality);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::ControlModifier, QPoint(50, 45));
    EXPECT_EQ(props->Quality.Current_Quality, state.Volume_Quality);
  }
  EXPECT_NEAR(Length(frame->Volume_Camera->Position - camera), 0, 1e-9);
  frame->Set_Port(nullptr);
}

}  // namespace
