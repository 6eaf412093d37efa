// The volume viewer's slice planes and small views on a real OpenGL context: planes line up with the
// rendered volume, the small views show the slices with the crosshairs of the other two, crosshair drags
// move the slices, and slice transparency reaches the plane textures.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Volume_Test_Study.h"
#include "app/study/File_Interface_Unit.h"
#include "app/image_viewer/Image_Canvas_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "scene/Scene_Unit.h"
#include "support/Scratch_Folder.h"
#include "support/Wait_Limit.h"

using namespace qrn;

namespace {

// Takes the axis values the frame writes and applies them as the main window does: through the
// properties' slice position setter.
struct Axis_Port final : TInert_Viewer_Port {
  TVolume_Viewer_Properties* Properties = nullptr;
  std::vector<std::pair<int32_t, int32_t>> Axis_Values;
  void Set_Axis_Slice_Value(int32_t kind, int32_t value) override {
    Axis_Values.emplace_back(kind, value);
    if (Properties) Properties->Set_Slice_Position(kind, value - 1);
  }
};

// A 40 x 32 x 16 8-bit volume of 0 with a bright 2 x 2 x 2 cube of 255 at voxels x 6..7, y 20..21,
// z 10..11: in the scene (X and Y mirrored) the cube spans x 32..34, y 10..12, z 10..12.
struct Slice_Fixture : ::testing::Test {
  TScratch_Folder dir{"qrn_volume_slices"};
  TScripted_Message_Sink sink;
  T_DICOM_Data study;
  std::unique_ptr<TVolume_Viewer_Frame> frame;
  TVolume_Viewer_Settings state;
  std::unique_ptr<TVolume_Viewer_Properties> props;
  Axis_Port port;

  void SetUp() override {
    Set_Message_Sink(&sink);
    TGraphics_Support support;
    ASSERT_NO_FATAL_FAILURE(Expect_Volume_Graphics(support));
    const int lo[3] = {6, 20, 10}, hi[3] = {8, 22, 12};
    ASSERT_NO_FATAL_FAILURE(Make_Box_Study(study, dir / "cache", 40, 32, 16, lo, hi));

    frame = std::make_unique<TVolume_Viewer_Frame>(nullptr, support);
    frame->resize(400, 300 + 137 + 6);
    frame->Set_Study(&study);
    state.Level = 128;
    state.Window = 256;
    state.Transparency_Left = 0;
    state.Transparency_Right = 255;
    state.Volume_Quality = state.Rotating_Volume_Quality = 200;
    frame->Setup_Volume_View(state);
    state = frame->Settings();
    props = std::make_unique<TVolume_Viewer_Properties>(state);
    props->Slice_Counts = {16, 32, 40};
    frame->Attach_Properties(*props);
    port.Properties = props.get();
    frame->Set_Port(&port);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get(), qrn::test::Wait_Limit_Ms));
    ASSERT_TRUE(frame->Volume_GL_Scene_Viewer);
  }
  void TearDown() override {
    frame.reset();
    Set_Message_Sink(nullptr);
  }

  QImage Render() {
    frame->Update_Volume_View();
    return frame->Volume_GL_Scene_Viewer->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  }
  // Screen position of a scene point in the last render.
  QPointF Project(const TVec3& p) const {
    const TScene_Viewer* v = frame->Volume_GL_Scene_Viewer;
    const TVec3 ndc = (v->Projection_Matrix() * v->View_Matrix()).Transform_Point(p);
    return QPointF((ndc.x + 1) / 2 * v->width(), (1 - ndc.y) / 2 * v->height());
  }
};

// Centre of the pixels whose red is above `threshold`; (-1, -1) with none.
QPointF Bright_Centre(const QImage& img, int threshold, int* count = nullptr) {
  double sx = 0, sy = 0;
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qRed(img.pixel(x, y)) > threshold) {
        sx += x + 0.5;
        sy += y + 0.5;
        ++n;
      }
  if (count) *count = n;
  return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}

TEST_F(Slice_Fixture, SlicePlanesLineUpWithTheRenderedVolume) {
  // The cube in the volume alone (maximum intensity, no planes).
  state.Slice_Visible = {false, false, false};
  state.MIP_Enabled = true;
  int n = 0;
  const QPointF volume_spot = Bright_Centre(Render(), 128, &n);
  ASSERT_GT(n, 4);
  // One display voxel on screen: the longest projected unit step around the cube.
  const TVec3 centre{33, 11, 11};
  const QPointF c = Project(centre);
  double voxel = 0;
  for (TVec3 step : {TVec3{1, 0, 0}, TVec3{0, 1, 0}, TVec3{0, 0, 1}}) {
    const QPointF d = Project(centre + step) - c;
    voxel = std::max(voxel, std::hypot(d.x(), d.y()));
  }
  ASSERT_GT(voxel, 2.0);
  EXPECT_LE(std::hypot(volume_spot.x() - c.x(), volume_spot.y() - c.y()), voxel);

  // Each plane alone through the cube's middle, the volume made invisible by an opacity ramp above the data.
  state.MIP_Enabled = false;
  state.Transparency_Left = 1000;
  state.Transparency_Right = 2000;
  // Slice p's plane lies at p (a face of its voxel's slab): axial voxel z 11, coronal y 20, sagittal x 6.
  const int32_t through_cube[3] = {11, 32 - 1 - 20, 40 - 1 - 6};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    state.Slice_Visible = {k == 0, k == 1, k == 2};
    state.Slice_Position = {0, 0, 0};
    state.Slice_Position[k] = through_cube[k];
    const QPointF plane_spot = Bright_Centre(Render(), 128, &n);
    ASSERT_GT(n, 0);
    EXPECT_LE(std::hypot(plane_spot.x() - volume_spot.x(), plane_spot.y() - volume_spot.y()), voxel)
        << "plane spot " << plane_spot.x() << "," << plane_spot.y() << " volume spot " << volume_spot.x() << ","
        << volume_spot.y();
  }
  // A plane away from the cube shows none of it.
  state.Slice_Visible = {true, false, false};
  state.Slice_Position = {3, 0, 0};
  Render();
  Bright_Centre(Render(), 128, &n);
  EXPECT_EQ(n, 0);
}

TEST_F(Slice_Fixture, SmallViewsShowTheSlicesAndTheOtherSlicesLines) {
  state.Slice_Position = {11, 10, 33};
  frame->Update_Volume_View();
  // One zoom fits all three views into their panels.
  const QWidget* holder = frame->Small_View_Holders[0];
  EXPECT_DOUBLE_EQ(
      frame->View_Zoom,
      std::min({holder->width() / 40.0, std::min(holder->width(), holder->height()) / 32.0, holder->height() / 16.0}));
  ASSERT_GT(frame->View_Zoom, 0);
  const int32_t sizes[3][2] = {{40, 32}, {40, 16}, {32, 16}};
  for (size_t k = 0; k < 3; ++k) {
    const TImage_Canvas* v = frame->Small_Views[k];
    EXPECT_EQ(v->width(), std::max(1, int(std::nearbyint(sizes[k][0] * frame->View_Zoom))));
    EXPECT_EQ(v->height(), std::max(1, int(std::nearbyint(sizes[k][1] * frame->View_Zoom))));
    // Each view is the study's slice through the plain level/window table.
    TColor_LUT lut;
    Build_Color_LUT(lut, 0, study.Get_Pixel_Type(), 128, 256, false, false);
    TBitmap32 expected;
    study.Get_Slice_Bitmap(uint8_t(k), state.Slice_Position[k], expected, lut);
    ASSERT_EQ(v->Bitmap().Width(), expected.Width());
    ASSERT_EQ(v->Bitmap().Height(), expected.Height());
    EXPECT_TRUE(
        std::equal(expected.Bits(), expected.Bits() + expected.Width() * expected.Height(), v->Bitmap().Bits()));
  }
  // The axial view: the coronal line (blue) across at y = c_C, the sagittal line (green) down at x = x_S.
  const double z = frame->View_Zoom;
  const int cc = int(std::nearbyint(std::nearbyint(32 - 10 - 1) * z));
  const int xs = int(std::nearbyint(std::nearbyint(40 - 33 - 1) * z));
  const TBitmap32& axial = frame->Slice_Layers[0]->Bitmap;
  ASSERT_EQ(axial.Width(), frame->Small_Views[0]->width());
  EXPECT_EQ(axial.Pixel(0, cc), 0xFF0000FFu);
  EXPECT_EQ(axial.Pixel(axial.Width() - 1, cc), 0xFF0000FFu);
  EXPECT_EQ(axial.Pixel(xs, 0), 0xFF00FF00u);
  EXPECT_EQ(axial.Pixel(xs, axial.Height() - 1), 0xFF00FF00u);
  EXPECT_EQ(axial.Pixel(xs + 2 < axial.Width() ? xs + 2 : xs - 2, cc + 2 < axial.Height() ? cc + 2 : cc - 2), 0u);
  // The coronal view: the axial line (red) across, the sagittal line (green) down; the sagittal view: the
  // axial line across, the coronal line (blue) down at c_C.
  const int ya = int(std::nearbyint(std::nearbyint(16 - 11 - 1) * z));
  const TBitmap32& coronal = frame->Slice_Layers[1]->Bitmap;
  const TBitmap32& sagittal_layer = frame->Slice_Layers[2]->Bitmap;
  EXPECT_EQ(coronal.Pixel(0, ya), 0xFFFF0000u);
  EXPECT_EQ(coronal.Pixel(xs, coronal.Height() - 1), 0xFF00FF00u);
  EXPECT_EQ(sagittal_layer.Pixel(sagittal_layer.Width() - 1, ya), 0xFFFF0000u);
  EXPECT_EQ(sagittal_layer.Pixel(cc, 0), 0xFF0000FFu);
  // On screen every line shows whole over the stretched picture, whatever the panel's size.
  for (int width = 300; width <= 520; width += 11) {
    frame->resize(width, frame->height());
    QApplication::processEvents();
    for (int32_t v = 0; v < 3; ++v) {
      SCOPED_TRACE(testing::Message() << "view " << v << " frame width " << width);
      const QImage shown = frame->Small_Views[size_t(v)]->grab().toImage().convertToFormat(QImage::Format_RGB32);
      const TView_Crosshair ch = frame->Crosshair(v);
      const int x = Limit_To_View(ch.Vertical.Position, shown.width());
      const int y = Limit_To_View(ch.Horizontal.Position, shown.height());
      // Within the drawn picture (it may leave a pixel of the view's edge uncovered).
      const TDrawn_Rect r = frame->Small_Views[size_t(v)]->Drawn();
      ASSERT_GE(r.Width, shown.width() - 1);
      ASSERT_GE(r.Height, shown.height() - 1);
      for (int i = r.Top; i < r.Top + r.Height; ++i) {
        if (i == y) continue;
        ASSERT_EQ(shown.pixel(x, i), ch.Vertical.Color | 0xFF000000u) << "row " << i;
      }
      for (int i = r.Left; i < r.Left + r.Width; ++i) {
        if (i == x) continue;
        ASSERT_EQ(shown.pixel(i, y), ch.Horizontal.Color | 0xFF000000u) << "column " << i;
      }
    }
  }
  // A hidden slice has no line in the other views and its own view takes no press.
  props->Set_Slice_Visible(2, false);
  EXPECT_EQ(frame->Slice_Layers[0]->Bitmap.Pixel(xs, 0), 0u);
  EXPECT_FALSE(frame->Slice_Planes[2]->Visible);
  TImage_Canvas* sagittal = frame->Small_Views[2];
  const TView_Crosshair ch = frame->Crosshair(2);
  QTest::mousePress(sagittal, Qt::LeftButton, {}, QPoint(ch.Vertical.Position, 1));
  EXPECT_FALSE(frame->Crosshair_Drag().has_value());
  QTest::mouseRelease(sagittal, Qt::LeftButton, {}, QPoint(ch.Vertical.Position, 1));
}

// Dragging the sagittal line across the axial view moves the sagittal slice: the axis control receives
// the 1-based index under the mouse, the plane and the line follow, and beyond the edge it stops at 1.
TEST_F(Slice_Fixture, CrosshairDragMovesTheSliceAndItsControl) {
  TImage_Canvas* axial = frame->Small_Views[0];
  const TView_Crosshair c = frame->Crosshair(0);
  ASSERT_TRUE(c.Vertical.Visible);
  ASSERT_EQ(c.Vertical.Slice_Kind, 2);
  const int y = std::min(c.Horizontal.Position + 8, axial->height() - 1);  // away from the other line
  QTest::mousePress(axial, Qt::LeftButton, {}, QPoint(c.Vertical.Position + 3, y));
  ASSERT_TRUE(frame->Crosshair_Drag().has_value());
  EXPECT_EQ(frame->Crosshair_Drag()->Slice_Kind, 2);
  const int x = axial->width() / 4;
  QTest::mouseMove(axial, QPoint(x, y));
  QApplication::processEvents();
  const int expected = std::clamp(int(std::nearbyint(40 - 1 - x / frame->View_Zoom)), 0, 39);
  ASSERT_FALSE(port.Axis_Values.empty());
  EXPECT_EQ(port.Axis_Values.back(), (std::pair<int32_t, int32_t>(2, expected + 1)));
  EXPECT_EQ(state.Slice_Position[2], expected);
  EXPECT_EQ(frame->Slice_Planes[2]->Position.x, expected);
  EXPECT_EQ(frame->Slice_Grids[2][0]->Position.x, expected + 0.3);
  EXPECT_EQ(frame->Crosshair(0).Vertical.Position,
            int(std::nearbyint(std::nearbyint(39 - expected) * frame->View_Zoom)));
  // Beyond the right edge: index 0, the control gets 1.
  QTest::mouseMove(axial, QPoint(axial->width() + 50, y));
  QApplication::processEvents();
  EXPECT_EQ(port.Axis_Values.back(), (std::pair<int32_t, int32_t>(2, 1)));
  QTest::mouseRelease(axial, Qt::LeftButton, {}, QPoint(axial->width() + 50, y));
  EXPECT_FALSE(frame->Crosshair_Drag().has_value());
  // Hovering: the cross cursor within 4 pixels of a line, the default elsewhere and on leaving.
  props->Set_Slice_Position(2, 20);
  const TView_Crosshair now = frame->Crosshair(0);
  auto hover = [&](QPoint p) {
    QMouseEvent e(QEvent::MouseMove, QPointF(p), axial->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(axial, &e);
    return axial->cursor().shape();
  };
  EXPECT_EQ(hover(QPoint(now.Vertical.Position + 4, 0)), Qt::CrossCursor);
  EXPECT_EQ(hover(QPoint(0, now.Horizontal.Position - 4)), Qt::CrossCursor);
  EXPECT_EQ(hover(QPoint(now.Vertical.Position + 5, now.Horizontal.Position + 5)), Qt::ArrowCursor);
  EXPECT_EQ(hover(QPoint(now.Vertical.Position, 0)), Qt::CrossCursor);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(axial, &leave);
  EXPECT_EQ(axial->cursor().shape(), Qt::ArrowCursor);
  // After the release a move drags nothing.
  const size_t writes = port.Axis_Values.size();
  QTest::mouseMove(axial, QPoint(x, y));
  EXPECT_EQ(port.Axis_Values.size(), writes);
}

// The plane textures carry the slice transparency as texel alpha: 127 at 50 %, 255 when off.
TEST_F(Slice_Fixture, SliceTransparencyReachesThePlaneTexture) {
  auto alpha_of_axial_texture = [&] {
    frame->Volume_GL_Scene_Viewer->grabFramebuffer();  // renders, which uploads the textures
    frame->Volume_GL_Scene_Viewer->makeCurrent();
    const GLuint name = frame->Slice_Planes[0]->Texture;
    EXPECT_NE(name, 0u);
    std::vector<uint32_t> texels(size_t(frame->Texture_Width[0]) * size_t(frame->Texture_Height[0]));
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    frame->Volume_GL_Scene_Viewer->doneCurrent();
    // The top-left slice texel lies in the top row of the texture picture, OpenGL's last row.
    return texels[size_t(frame->Texture_Height[0] - 1) * size_t(frame->Texture_Width[0])] >> 24;
  };
  EXPECT_EQ(frame->Texture_Width[0], 64);
  EXPECT_EQ(frame->Texture_Height[0], 32);
  props->Set_Slice_Transparency_Enabled(false);
  props->Set_Slice_Transparency(50);
  EXPECT_EQ(alpha_of_axial_texture(), 255u);  // transparency off
  props->Set_Slice_Transparency_Enabled(true);
  EXPECT_EQ(alpha_of_axial_texture(), 127u);
  props->Set_Slice_Transparency(100);
  EXPECT_EQ(alpha_of_axial_texture(), 255u);
  props->Set_Slice_Transparency(0);
  EXPECT_EQ(alpha_of_axial_texture(), 0u);
}

}  // namespace
