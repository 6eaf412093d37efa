// The volume viewer with its slice planes on a 256^3 16-bit volume (texture resolution 1) at 800 x 600 on
// this machine's OpenGL (Mesa llvmpipe under Xvfb):
//   - frames per second while orbiting: left-button mouse moves over the 3D view, each followed by a
//     render (the interaction runs at the rotating quality, 64 %), with and without the slice planes;
//   - crosshair-drag latency: a mouse move over the axial small view while dragging the sagittal line,
//     until the small views and the plane texture are rebuilt, and until the next frame is rendered.
// Run under xvfb-run.
//
// usage: xvfb-run -a -s "-screen 0 1280x1024x24" bench_Volume_Slices [steps]

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Bench_Volume.h"
#include "app/study/File_Interface_Unit.h"
#include "app/image_viewer/Image_Canvas_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"
#include "scene/Scene_Unit.h"

using namespace qrn;

namespace {

// Applies the axis values of a crosshair drag as the main window does.
struct Bench_Port final : TInert_Viewer_Port {
  TVolume_Viewer_Properties* Properties = nullptr;
  void Set_Axis_Slice_Value(int32_t kind, int32_t value) override { Properties->Set_Slice_Position(kind, value - 1); }
};

void Send_Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
  Set_Scene_Surface_Format();
  QApplication app(argc, argv);
  const int steps = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
  TGraphics_Support support;
  if (!Bench_Probe(support)) return 1;
  T_DICOM_Data d;
  if (!Make_Bench_Sphere_Volume(d, 256, "qrn_bench_slices_")) return 1;

  TVolume_Viewer_Frame frame(nullptr, support);
  frame.resize(800, 600 + 137 + 6);
  frame.Set_Study(&d);
  frame.Setup_Volume_View(Bench_Settings(true));
  TVolume_Viewer_Settings state = frame.Settings();
  TVolume_Viewer_Properties props(state);
  props.Slice_Counts = {256, 256, 256};
  frame.Attach_Properties(props);
  Bench_Port port;
  port.Properties = &props;
  frame.Set_Port(&port);
  frame.show();
  QApplication::processEvents();
  TScene_Viewer* view = frame.Volume_GL_Scene_Viewer;
  std::printf("view %d x %d, small views %d x %d (zoom %.3f)\n", view->width(), view->height(),
              frame.Small_Views[0]->width(), frame.Small_Views[0]->height(), frame.View_Zoom);
  view->grabFramebuffer();  // textures uploaded

  for (bool planes : {false, true}) {
    for (int32_t k = 0; k < 3; ++k) props.Set_Slice_Visible(k, planes);
    const QPoint start(400, 300);
    Send_Mouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= steps; ++i) {
      Send_Mouse(view, QEvent::MouseMove, start + QPoint(3 * i, i), Qt::NoButton, Qt::LeftButton);
      view->grabFramebuffer();
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6 / steps;
    Send_Mouse(view, QEvent::MouseButtonRelease, start + QPoint(3 * steps, steps), Qt::LeftButton, Qt::NoButton);
    std::printf("orbit, slice planes %-3s: %7.1f ms a step, %5.2f frames/s (quality during the drag %d %%)\n",
                planes ? "on" : "off", ms, 1000.0 / ms, props.Settings().Rotating_Volume_Quality);
  }

  // Crosshair drag: the sagittal line across the axial view.
  TImage_Canvas* axial = frame.Small_Views[0];
  const TView_Crosshair c = frame.Crosshair(0);
  const int y = std::min(c.Horizontal.Position + 8, axial->height() - 1);
  Send_Mouse(axial, QEvent::MouseButtonPress, QPoint(c.Vertical.Position, y), Qt::LeftButton, Qt::LeftButton);
  if (!frame.Crosshair_Drag()) {
    std::printf("the press did not take the sagittal line\n");
    return 1;
  }
  std::vector<double> handled, rendered;
  for (int i = 0; i < steps; ++i) {
    const int x = (i * 7) % axial->width();
    QElapsedTimer timer;
    timer.start();
    Send_Mouse(axial, QEvent::MouseMove, QPoint(x, y), Qt::NoButton, Qt::LeftButton);
    handled.push_back(double(timer.nsecsElapsed()) / 1e6);
    view->grabFramebuffer();  // the plane texture uploaded and the scene drawn
    rendered.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  Send_Mouse(axial, QEvent::MouseButtonRelease, QPoint(0, y), Qt::LeftButton, Qt::NoButton);
  // The slice's own work without the scene's repaint: its small view, texture and the crosshairs.
  std::vector<double> rebuilt;
  for (int i = 0; i < steps; ++i) {
    state.Slice_Position[2] = (i * 13) % 256;
    QElapsedTimer timer;
    timer.start();
    frame.Update_Slice_Texture(2);
    frame.Update_Slice_Lines(2);
    for (TImage_Canvas* v : frame.Small_Views) v->repaint();
    rebuilt.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  std::printf(
      "crosshair drag (median of %d steps): slice bitmap, plane texels, crosshairs and small views %.1f ms; "
      "the event handled with the scene repainted at once %.1f ms; until the next frame is read back %.1f ms\n",
      steps, Median(rebuilt), Median(handled), Median(rendered));
  std::filesystem::remove_all(d.Texture_Folder);
  return 0;
}
