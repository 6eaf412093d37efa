// Frames per second of the volume viewer at 800 x 600 on this machine's OpenGL (Mesa llvmpipe under
// Xvfb): a 256^3 16-bit CT-like volume at texture resolution 1, at the rotating (64 %) and the idle (373 %)
// quality, mono and stereo, plain, lit and MIP. Run under xvfb-run.
//
// usage: xvfb-run -a -s "-screen 0 1280x1024x24" bench_Volume_Render_FPS [frames]

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Bench_Volume.h"
#include "app/study/File_Interface_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"
#include "scene/Scene_Unit.h"

using namespace qrn;

namespace {
// CPU seconds of the whole process (the rasteriser's threads included).
double Cpu_Seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
  Set_Scene_Surface_Format();
  QApplication app(argc, argv);
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  TGraphics_Support support;
  if (!Bench_Probe(support)) return 1;

  T_DICOM_Data d;
  if (!Make_Bench_Sphere_Volume(d, 256, "qrn_bench_fps_")) return 1;

  TVolume_Viewer_Frame frame(nullptr, support);
  frame.resize(800, 600 + 137 + 6);
  frame.Set_Study(&d);
  frame.Setup_Volume_View(Bench_Settings(false));
  frame.show();
  QApplication::processEvents();
  std::printf("view %d x %d\n", frame.Volume_GL_Scene_Viewer->width(), frame.Volume_GL_Scene_Viewer->height());

  struct Mode {
    const char* name;
    bool stereo, lighting, mip;
  };
  for (int quality : {64, 373})
    for (const Mode m : {Mode{"mono", false, false, false}, Mode{"mono lit", false, true, false},
                         Mode{"mono MIP", false, false, true}, Mode{"stereo", true, false, false}}) {
      TVolume_Viewer_Settings t = frame.Settings();
      t.Stereo_Enabled = m.stereo;
      t.Stereo_Eye_Distance = 100;
      t.Lighting_Enabled = m.lighting;
      t.MIP_Enabled = m.mip;
      frame.Set_Settings(t);
      frame.Current_Quality = quality;
      frame.Volume_GL_Scene_Viewer->grabFramebuffer();  // textures uploaded
      frame.Current_Quality = quality;
      QElapsedTimer timer;
      const double c0 = Cpu_Seconds();
      timer.start();
      for (int i = 0; i < frames; ++i) {
        frame.Current_Quality = quality;
        frame.Volume_GL_Scene_Viewer->grabFramebuffer();
      }
      const double ms = double(timer.nsecsElapsed()) / 1e6 / frames;
      const double cpu = (Cpu_Seconds() - c0) * 1000 / frames;
      std::printf("quality %3d %%, %-9s: %7.1f ms a frame, %5.2f frames/s, CPU %7.1f ms a frame\n", quality, m.name, ms,
                  1000.0 / ms, cpu);
    }
  std::filesystem::remove_all(d.Texture_Folder);
  return 0;
}
