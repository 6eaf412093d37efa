#pragma once
// The volume viewer: the 3D view of the study, drawn by view-aligned slicing of 3D textures through a
// transfer function, with maximum intensity projection, gradient lighting and anaglyph stereo.

#include <QElapsedTimer>
#include <QTimer>
#include <QSplitter>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/Diverse_Unit.h"
#include "app/Viewer_Port_Model.h"
#include "app/volume_viewer/Volume_Viewer_Model.h"
#include "app/volume_viewer/Volume_Viewer_Model_Interaction.h"
#include "app/volume_viewer/Volume_Viewer_Model_Properties.h"
#include "app/volume_viewer/Volume_Viewer_Model_Slices.h"

namespace qrn {

class TScene_Viewer;
class TPlane;
class TXYZ_Grid;
class TLine_Set;
class TDirect_GL;
class TCamera;
class TScene_Node;
class TImage_Canvas;
class TImage_Layer;

// What the graphics probe found: 3D textures, and the two GLSL programs compile and link.
struct TGraphics_Support {
  bool Textures_3D = false;
  bool Shaders = false;
  std::string Renderer;  // GL_RENDERER and GL_VERSION, for the log
};
// Probes the graphics system once with a temporary context (cached).
TGraphics_Support Probe_Graphics();

// The one-second single-shot timer that ends an interaction of the properties the frame is attached to.
class TQuality_Timer final : public IInteraction_Timer {
 public:
  explicit TQuality_Timer(QObject* parent) : timer_(new QTimer(parent)) {
    timer_->setObjectName(QStringLiteral("Interaction_Timer"));
    timer_->setInterval(Interaction_Timer_Interval);
    timer_->setSingleShot(true);
  }
  void Restart() override { timer_->start(); }
  void Stop() override { timer_->stop(); }
  QTimer* timer_;  // owned by the parent
};

// How the study's 3D textures hold its values (for the transfer function).
TTexel_Values Texel_Values(const T_DICOM_Data& d);

class TVolume_Viewer_Frame : public QWidget, public TViewer_Seam, public IVolume_Viewer_View {
 public:
  // `support` comes from Probe_Graphics; without 3D textures the scene viewer stays hidden and the user is
  // told once.
  TVolume_Viewer_Frame(QWidget* parent, const TGraphics_Support& support);
  ~TVolume_Viewer_Frame() override;

  void Begin_Update();
  void End_Update();
  // Fits the scene to the study (Study(), null when none is loaded) and takes the settings over.
  void Setup_Volume_View(const TVolume_Viewer_Settings& settings);
  bool Check_Render_Ready();
  void Update_Volume_View() override;
  void Update_Clipping_Box();
  void Center_Target_On_Clipping_Box();
  void Reset_Clipping_Rotation();
  void Update_Stereo_Cameras() override;
  void Update_Color_LUT();
  // Redraws the 3D view.
  void Invalidate();

  // The viewer's settings, and taking them over whole (the transfer function, rendering modes, clipping
  // box and stereo follow at the next render).
  TVolume_Viewer_Settings Settings() const;
  void Set_Settings(const TVolume_Viewer_Settings& s);
  // Reloads both 3D textures from the cache files before the next render (after a resolution change).
  void Reload_Textures() override;

  // Makes the frame the view of `p`: the property effects reach it, the settings are read from `p`, and
  // the interaction quality of `p` runs on the frame's one-second timer.
  void Attach_Properties(TVolume_Viewer_Properties& p);
  void Detach_Properties();
  // The rest of the property effects (see IVolume_Viewer_View).
  void Set_Clipping_Rotation(int32_t pitch, int32_t turn, int32_t roll) override;
  void Set_Frame_Boxes_Visible(bool visible) override;
  void Set_FPS_Display(bool on) override;
  void Update_Grids() override;
  void Move_Slice(int32_t kind) override;
  void Update_Slice_Textures() override;
  void Repaint_Now() override;
  // The interaction timer (single shot, Interaction_Timer_Interval); tests look at whether it runs.
  bool Interaction_Timer_Active() const;
  // The wheel: starts the interaction and scales the scene of the three cameras (the main window forwards
  // its wheel turns here while the volume viewer is active).
  void FrameMouseWheel(int32_t delta);
  // The last mouse position over the 3D view (mouse-down and the end of every mouse-move).
  int32_t Mouse_X = 0, Mouse_Y = 0;
  // The frame-rate timer (1 s, shows the rate through the port) and the redraw loop run exactly while the
  // frame-rate display is on and the frame is visible.
  bool FPS_Timer_Active() const;
  // Application activation: the frame-rate timer and redraw loop run again as the display says, or stop.
  void Resume_Rendering();
  void Pause_Rendering();
  // The automatic rotation, 2 degrees about the up vector every Rotation_Tick_Interval ms while running;
  // the main window starts and stops it.
  QTimer* Rotation_GL_Cadencer = nullptr;
  void Rotation_GL_CadencerProgress();

  bool Textures_3D_Supported = false;
  bool Cg_Supported = false;
  bool Updating = false;
  int32_t Current_Quality = 64;
  bool Lighting_Active = false;
  uint32_t Stereo_Pass = 0;
  std::string Hud_Text;  // the readiness text (Recorder_Text) and whether it shows
  bool Hud_Visible = false;
  std::array<uint32_t, 256> Color_Texels{};  // the transfer function as uploaded (0xAARRGGBB)

  // Scene objects other frames and tests reach. The scene viewer exists only where the graphics system
  // has 3D textures (an OpenGL widget cannot even be shown on a platform without OpenGL).
  TScene_Viewer* Volume_GL_Scene_Viewer = nullptr;
  TCamera* Volume_Camera = nullptr;
  TCamera* Left_Camera = nullptr;
  TCamera* Right_Camera = nullptr;
  TScene_Node* Volume_Target_Cube = nullptr;
  TLine_Set* Volume_Frame_Cube = nullptr;
  TLine_Set* Volume_Clipping_Frame_Cube = nullptr;
  TDirect_GL* Volume_Object = nullptr;
  std::array<TPlane*, 3> Slice_Planes{};
  std::array<std::array<TXYZ_Grid*, 2>, 3> Slice_Grids{};
  QWidget* Small_View_Panel = nullptr;  // the panel below the 3D view for the three small slice views
  QWidget* Histogram_P = nullptr;       // the empty panel right of the small views
  // The height of the small views' panel as the splitter gives it; setting it also closes the histogram
  // panel (width 0).
  int32_t Small_View_Panel_Height() const;
  void Set_Small_View_Panel_Height(int32_t height);

  // The small views of the three slices (axial, coronal, sagittal), each centred in its inner panel, with
  // the overlay layer that carries the crosshair of the other two slices.
  std::array<TImage_Canvas*, 3> Small_Views{};
  std::array<QWidget*, 3> Small_View_Holders{};
  std::array<TImage_Layer*, 3> Slice_Layers{};
  // The zoom shared by the three small views (view pixels per display voxel).
  double View_Zoom = 0;
  // Power-of-two edges of the slice plane textures, per slice kind.
  std::array<int32_t, 3> Texture_Width{}, Texture_Height{};
  // Renders one slice into its small view and its plane texture (uploaded at the next render).
  void Update_Slice_Texture(int32_t kind);
  // Renders the three slices and their lines with one colour table, then redraws.
  void Redraw_Slices();
  void Build_Slice_LUT();                // the slices' colour table from the settings and the study
  void Render_Slice(int32_t kind);       // one slice through the table last built
  // Fits the overlay layers to their views and redraws the crosshairs in the two views other than `kind`.
  void Update_Slice_Lines(int32_t kind);
  // Fits the three small views into their panels with one zoom, then refreshes.
  void Display_1_1_PResize();
  // The zoom and sizes of the small views alone, without the refresh.
  void Fit_Small_Views();
  // The crosshair of small view `view` at the present zoom and slice positions.
  TView_Crosshair Crosshair(int32_t view) const;
  // The crosshair drag running, if any.
  const std::optional<TCrosshair_Drag>& Crosshair_Drag() const { return drag_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // OpenGL names of the textures and programs (0 while not created).
  struct TGL_Resources {
    uint32_t Gradient_Texture = 0, Intensity_Texture = 0, LUT_Texture = 0;
    uint32_t Plain_Program = 0, Lighting_Program = 0;
    std::array<uint32_t, 3> Slice_Texture{};
    bool Programs_Built = false;
  };
  void Build_Scene();
  void Paint();
  void Prepare_Textures();
  void Upload_3D_Texture(int kind);
  void Upload_LUT_Texture();
  void Render_Volume();
  void Set_Stereo_Mask();
  static void Set_Full_Color_Mask();

  // The central refresh and the eye cameras from the frame's own copy of the settings.
  void Refresh_View();
  void Place_Stereo_Cameras();
  void Take_Settings(const TVolume_Viewer_Settings& s);
  void Start_Interaction();
  void End_Interaction();
  void Mouse_Move(QMouseEvent* event);
  void Update_FPS_Timers();
  void FPS_Timer_Tick();
  void Pull_Settings();
  void Build_Small_Views();
  void Place_Slice(size_t kind);
  void Centre_Small_View(size_t kind);
  void Upload_Slice_Textures();
  bool Small_View_Event(int32_t view, QEvent* event);
  void Set_Slice_From_Mouse(int32_t c);

  TVolume_Viewer_Settings s_;
  TVolume_Viewer_Properties* properties_ = nullptr;
  std::unique_ptr<TQuality_Timer> quality_timer_;
  QTimer* fps_timer_ = nullptr;
  QTimer* redraw_timer_ = nullptr;
  QElapsedTimer fps_clock_;
  bool rendering_paused_ = false;
  int32_t Update_Count = 0;
  std::array<int32_t, 6> Previous_Clipping_Plane{};
  bool Gradient_Reload = false, Intensity_Reload = false, LUT_Changed = false;
  std::unique_ptr<TScene_Node> scene_;
  std::array<std::unique_ptr<TCamera>, 3> cameras_;
  std::unique_ptr<TGL_Resources> gl_;
  // Slice texels waiting for upload (OpenGL row order), per kind.
  std::array<std::vector<uint32_t>, 3> slice_texels_;
  std::array<bool, 3> slice_texture_dirty_{};
  std::unique_ptr<TColor_LUT> slice_lut_;
  std::optional<TCrosshair_Drag> drag_;
  QSplitter* splitter_ = nullptr;
  int32_t small_view_height_ = 137;  // the lower panel's height, also while the splitter is not laid out
};

}  // namespace qrn
