// The volume viewer frame: its scene tree, the set-up from a study, readiness and the central refresh.
// The drawing of the volume is in Volume_Viewer_Frame_Render.cpp.

#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"

#include <QMouseEvent>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

#include "app/study/File_Interface_Unit.h"
#include "app/image_viewer/Image_Canvas_Unit.h"
#include "scene/Scene_Unit.h"

namespace qrn {

namespace {

// Wraps the four float channels in a TRGBA.
TRGBA Rgba(float r, float g, float b, float a) { return TRGBA{r, g, b, a}; }

}  // namespace

// Order matters here: Build_Small_Views needs Small_View_Panel, and the viewer's Root and Camera
// can only be set after Build_Scene has created them. Without 3D texture support no scene viewer
// exists: a plain widget takes its place and Volume_GL_Scene_Viewer stays null, which every later
// use checks or only reaches through a timer that never starts.
TVolume_Viewer_Frame::TVolume_Viewer_Frame(QWidget* parent, const TGraphics_Support& support) : QWidget(parent) {
  setObjectName(QStringLiteral("Volume_Viewer_Frame"));
  // The 3D view above, the panel of the small views below (137 pixels), split by a 6-pixel splitter.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName(QStringLiteral("Control_Splitter"));
  splitter->setHandleWidth(6);
  splitter->setChildrenCollapsible(true);
  layout->addWidget(splitter);
  Textures_3D_Supported = support.Textures_3D;
  Cg_Supported = support.Shaders;
  QWidget* view = nullptr;
  if (Textures_3D_Supported) {
    Volume_GL_Scene_Viewer = new TScene_Viewer(splitter);
    view = Volume_GL_Scene_Viewer;
  } else {
    view = new QWidget(splitter);
  }
  view->setObjectName(QStringLiteral("Volume_GL_Scene_Viewer"));
  Small_View_Panel = new QWidget(splitter);
  Small_View_Panel->setObjectName(QStringLiteral("Display_1_1_P"));
  Build_Small_Views();
  splitter->addWidget(view);
  splitter->addWidget(Small_View_Panel);
  // Extra height goes to the 3D view, while the small-view panel keeps its height.
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  // The 500 only sets the proportion between the panes. QSplitter scales it to the real height.
  splitter->setSizes({500, small_view_height_});
  splitter_ = splitter;
  // Remembers the panel height after the user drags the splitter, so that Small_View_Panel_Height
  // reports it.
  connect(splitter, &QSplitter::splitterMoved, this, [this] { small_view_height_ = splitter_->sizes().value(1); });

  quality_timer_ = std::make_unique<TQuality_Timer>(this);
  fps_timer_ = new QTimer(this);
  fps_timer_->setObjectName(QStringLiteral("Volume_FPS_Timer"));
  fps_timer_->setInterval(1000);
  connect(fps_timer_, &QTimer::timeout, this, [this] { FPS_Timer_Tick(); });
  // Redraws whenever the event loop is idle, so that the measured rate is the attainable one.
  redraw_timer_ = new QTimer(this);
  redraw_timer_->setObjectName(QStringLiteral("Volume_GL_Cadencer"));
  // The 1 ms interval is only reached when the event loop has nothing else to do.
  redraw_timer_->setInterval(1);
  connect(redraw_timer_, &QTimer::timeout, this, [this] { Invalidate(); });
  Rotation_GL_Cadencer = new QTimer(this);
  Rotation_GL_Cadencer->setObjectName(QStringLiteral("Rotation_GL_Cadencer"));
  Rotation_GL_Cadencer->setInterval(Rotation_Tick_Interval);
  // A precise timer keeps the rotation steps evenly spaced.
  Rotation_GL_Cadencer->setTimerType(Qt::PreciseTimer);
  connect(Rotation_GL_Cadencer, &QTimer::timeout, this, [this] { Rotation_GL_CadencerProgress(); });
  Build_Scene();
  if (Volume_GL_Scene_Viewer) {
    Volume_GL_Scene_Viewer->Root = scene_.get();
    Volume_GL_Scene_Viewer->Camera = Volume_Camera;
    Volume_GL_Scene_Viewer->On_Paint = [this] { Paint(); };
    Volume_GL_Scene_Viewer->installEventFilter(this);
    Volume_GL_Scene_Viewer->setMouseTracking(true);  // moves without a button keep the mouse position
  } else {
    // Without a 3D view only the small views remain, and the user is told why.
    view->hide();
    Show_Message("System requirements", Volume_No_3D_Textures_Text);
  }
}

int32_t TVolume_Viewer_Frame::Small_View_Panel_Height() const { return small_view_height_; }

// A negative height becomes 0. The total is the splitter height minus its handle, but at least the
// requested height plus one, so the 3D pane keeps one pixel. For a splitter 300 high with a
// 6-pixel handle, 137 gives {157, 137}, and 400 gives {1, 400}.
void TVolume_Viewer_Frame::Set_Small_View_Panel_Height(int32_t height) {
  small_view_height_ = std::max(0, height);
  const int32_t total = std::max(splitter_->height() - splitter_->handleWidth(), small_view_height_ + 1);
  splitter_->setSizes({total - small_view_height_, small_view_height_});
  Histogram_P->setFixedWidth(0);
}

// update() queues a repaint that Qt merges with others. Repaint_Now draws at once instead.
void TVolume_Viewer_Frame::Invalidate() {
  if (Volume_GL_Scene_Viewer) Volume_GL_Scene_Viewer->update();
}

// The order of children is the draw order. The stereo mask is set before everything else, and the
// full colour mask is restored after the volume. Slice planes and grids are drawn before the
// volume, and all sit under Hull_Cube. The target cube's position stands only until a study sets
// it.
void TVolume_Viewer_Frame::Build_Scene() {
  scene_ = std::make_unique<TScene_Node>("Scene");
  TScene_Node& root = *scene_;
  Volume_Target_Cube = root.Add(std::make_unique<TScene_Node>("Volume_Target_Cube"));
  Volume_Target_Cube->Position = {100, 220, 127};
  auto* start = root.Add(std::make_unique<TDirect_GL>("Start_Render_Object"));
  start->On_Render = [this] { Set_Stereo_Mask(); };
  TScene_Node* hull = root.Add(std::make_unique<TScene_Node>("Hull_Cube"));
  TScene_Node* slice_cube = hull->Add(std::make_unique<TScene_Node>("Slice_Cube"));
  const char* grid_names[3][2] = {{"Slice_Axial_Grid_0", "Slice_Axial_Grid_1"},
                                  {"Slice_Coronal_Grid_0", "Slice_Coronal_Grid_1"},
                                  {"Slice_Sagittal_Grid_0", "Slice_Sagittal_Grid_1"}};
  const TRGBA grid_colours[3] = {Rgba(1, 0, 0, 0.33f), Rgba(0, 0, 1, 0.33f), Rgba(0, 1, 0, 0.33f)};
  // The grid lies in the plane that each slice plane's direction is normal to: XY for axial (-z),
  // XZ for coronal (+y) and YZ for sagittal (-x).
  const TXYZ_Grid::TParts parts[3] = {TXYZ_Grid::XY, TXYZ_Grid::XZ, TXYZ_Grid::YZ};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 2; ++i) {
      TXYZ_Grid* g = slice_cube->Add(std::make_unique<TXYZ_Grid>(grid_names[k][i]));
      g->Parts = parts[k];
      g->Line_Color = grid_colours[k];
      // The grids stay hidden until Refresh_View shows them by the grid and slice flags.
      g->Visible = false;
      Slice_Grids[size_t(k)][size_t(i)] = g;
    }
  const char* plane_names[3] = {"Slice_Axial_Plane", "Slice_Coronal_Plane", "Slice_Sagittal_Plane"};
  const TVec3 directions[3] = {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}};
  const TVec3 ups[3] = {{0, 1, 0}, {0, 0, 1}, {0, 0, 1}};
  for (int k = 0; k < 3; ++k) {
    TPlane* p = slice_cube->Add(std::make_unique<TPlane>(plane_names[k]));
    p->Direction = directions[k];
    p->Up = ups[k];
    Slice_Planes[size_t(k)] = p;
  }
  TScene_Node* volume_cube = hull->Add(std::make_unique<TScene_Node>("Volume_Cube"));
  Volume_Frame_Cube = volume_cube->Add(std::make_unique<TLine_Set>("Volume_Frame_Cube"));
  Volume_Clipping_Frame_Cube = volume_cube->Add(std::make_unique<TLine_Set>("Volume_Clipping_Frame_Cube"));
  // Both boxes share the same line layout and stay hidden until Refresh_View applies
  // Frame_Visible.
  for (TLine_Set* box : {Volume_Frame_Cube, Volume_Clipping_Frame_Cube}) {
    box->Nodes.assign(std::begin(Box_Line_Nodes), std::end(Box_Line_Nodes));
    box->Visible = false;
  }
  Volume_Frame_Cube->Line_Color = Rgba(0.3f, 0.3f, 1.0f, 1.0f);
  Volume_Clipping_Frame_Cube->Line_Color = Rgba(0.9f, 0.9f, 0.5f, 1.0f);
  Volume_Object = volume_cube->Add(std::make_unique<TDirect_GL>("Volume_Object"));
  Volume_Object->On_Render = [this] { Render_Volume(); };
  auto* end = root.Add(std::make_unique<TDirect_GL>("End_Render_Object"));
  end->On_Render = [] { Set_Full_Color_Mask(); };

  // The cameras sit outside the draw list.
  auto camera = [&](const char* name, TVec3 position, TVec3 direction) {
    // All three cameras look at the target cube with Z up. They are owned by cameras_, and the
    // frame keeps plain pointers to them.
    auto c = std::make_unique<TCamera>(name);
    c->Position = position;
    c->Direction = direction;
    c->Up = {0, 0, 1};
    c->Target = Volume_Target_Cube;
    c->Focal_Length = 200;
    c->Depth_Of_View = 10000;
    return c;
  };
  cameras_[0] = camera("Volume_Camera", {500, 2000, 500}, {-0.23445, -0.97213, 0});
  cameras_[1] = camera("Right_Camera", {80, 0, 0}, {0, 1, 0});
  cameras_[2] = camera("Left_Camera", {-80, 0, 0}, {0, 1, 0});
  Volume_Camera = cameras_[0].get();
  Right_Camera = cameras_[1].get();
  Left_Camera = cameras_[2].get();
}

// Begin_Update and End_Update nest: Updating stays set until the outermost End_Update.
void TVolume_Viewer_Frame::Begin_Update() {
  ++Update_Count;
  Updating = true;
}

void TVolume_Viewer_Frame::End_Update() {
  --Update_Count;
  // Testing below one also clears Updating when End_Update is called more often than Begin_Update.
  if (Update_Count < 1) Updating = false;
}

TVolume_Viewer_Settings TVolume_Viewer_Frame::Settings() const { return s_; }

void TVolume_Viewer_Frame::Set_Settings(const TVolume_Viewer_Settings& s) {
  Take_Settings(s);
  Place_Stereo_Cameras();
  Update_FPS_Timers();
  Refresh_View();
}

// Compares against the previous copy, so the side effects follow only real changes. An unrelated
// change leaves Current_Quality and Lighting_Active as an interaction set them. Any change of the
// LUT-related fields sets LUT_Changed. A change of angle re-applies the box rotation, which also
// refreshes the view unless updating.
void TVolume_Viewer_Frame::Take_Settings(const TVolume_Viewer_Settings& s) {
  const TVolume_Viewer_Settings old = s_;
  s_ = s;
  if (s.Level != old.Level || s.Window != old.Window || s.LUT_Kind != old.LUT_Kind ||
      s.Color_Inversion != old.Color_Inversion || s.Transparency_Left != old.Transparency_Left ||
      s.Transparency_Right != old.Transparency_Right || s.MIP_Enabled != old.MIP_Enabled)
    LUT_Changed = true;
  if (s.Lighting_Enabled != old.Lighting_Enabled) Lighting_Active = s.Lighting_Enabled;
  // A change of either quality resets to the still quality, Volume_Quality.
  if (s.Volume_Quality != old.Volume_Quality || s.Rotating_Volume_Quality != old.Rotating_Volume_Quality)
    Current_Quality = s.Volume_Quality;
  if (s.Pitch_Angle != old.Pitch_Angle || s.Turn_Angle != old.Turn_Angle || s.Roll_Angle != old.Roll_Angle)
    Reset_Clipping_Rotation();
}

// When a properties panel is attached, its settings replace the frame's own settings.
void TVolume_Viewer_Frame::Pull_Settings() {
  if (properties_) Take_Settings(properties_->Settings());
}

// Clears the panel's pointers back to the frame before forgetting the panel.
void TVolume_Viewer_Frame::Detach_Properties() {
  if (!properties_) return;
  properties_->View = nullptr;
  properties_->Quality.Timer = nullptr;
  properties_->Quality.On_Invalidate = nullptr;
  properties_ = nullptr;
}

void TVolume_Viewer_Frame::Attach_Properties(TVolume_Viewer_Properties& p) {
  properties_ = &p;
  p.View = this;
  p.Quality.Timer = quality_timer_.get();
  p.Quality.On_Invalidate = [this] { Invalidate(); };
  QObject::connect(quality_timer_->timer_, &QTimer::timeout, this, [this] {
    if (properties_) properties_->Quality.Timer_Expired();
  });
}

bool TVolume_Viewer_Frame::Interaction_Timer_Active() const { return quality_timer_->timer_->isActive(); }

void TVolume_Viewer_Frame::Update_Volume_View() {
  // Inside an update group or the set-up the frame's own settings stand until the refresh after it.
  if (Updating) return;
  Pull_Settings();
  Refresh_View();
}

// The angles passed in are not used. The angles come from the properties panel through
// Pull_Settings.
void TVolume_Viewer_Frame::Set_Clipping_Rotation(int32_t, int32_t, int32_t) {
  Pull_Settings();
  Reset_Clipping_Rotation();
}

void TVolume_Viewer_Frame::Set_Frame_Boxes_Visible(bool) { Update_Volume_View(); }

void TVolume_Viewer_Frame::Set_FPS_Display(bool) {
  Pull_Settings();
  Port().Show_Frames_Per_Second(-1);
  Update_FPS_Timers();
}

// Both timers run only while the rate is shown, the frame is visible, rendering is not paused and
// a 3D view exists. The early return avoids restarting the count when the state has not changed.
void TVolume_Viewer_Frame::Update_FPS_Timers() {
  const bool on = s_.FPS_Visible && isVisible() && !rendering_paused_ && Volume_GL_Scene_Viewer;
  if (on == fps_timer_->isActive()) return;
  if (on) {
    Volume_GL_Scene_Viewer->Reset_Frame_Count();
    fps_clock_.start();
    fps_timer_->start();
    redraw_timer_->start();
  } else {
    fps_timer_->stop();
    redraw_timer_->stop();
  }
}

void TVolume_Viewer_Frame::FPS_Timer_Tick() {
  // Restarting the clock gives the seconds since the last tick. If the clock was never started,
  // the seconds are 0.
  const double seconds = fps_clock_.isValid() ? fps_clock_.restart() / 1000.0 : 0;
  Port().Show_Frames_Per_Second(
      Frames_Per_Second(Volume_GL_Scene_Viewer->Frames_Rendered(), seconds, s_.Stereo_Enabled));
  // Each tick measures only the frames drawn since the previous tick.
  Volume_GL_Scene_Viewer->Reset_Frame_Count();
}

bool TVolume_Viewer_Frame::FPS_Timer_Active() const { return fps_timer_->isActive(); }

void TVolume_Viewer_Frame::Resume_Rendering() {
  rendering_paused_ = false;
  Update_FPS_Timers();
}

void TVolume_Viewer_Frame::Pause_Rendering() {
  rendering_paused_ = true;
  Update_FPS_Timers();
}

// Moves the camera and the target by one rotation step around the clipping box's centre. The
// stereo eyes follow the camera.
void TVolume_Viewer_Frame::Rotation_GL_CadencerProgress() {
  // The target keeps its offset from the box centre; no interaction starts, so the quality stays.
  const TCamera_Pose pose = Rotation_Tick({Volume_Camera->Position, Volume_Target_Cube->Position},
                                          Volume_Clipping_Frame_Cube->Absolute_Position(), Volume_Camera->Up);
  Volume_Camera->Position = pose.Camera;
  Volume_Target_Cube->Position = pose.Target;
  Place_Stereo_Cameras();
  Invalidate();
}

void TVolume_Viewer_Frame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Resume_Rendering();
}

void TVolume_Viewer_Frame::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  Pause_Rendering();
}

void TVolume_Viewer_Frame::Update_Grids() { Update_Volume_View(); }

// With a properties panel attached, the panel's quality logic lowers the quality. Without one, the
// frame drops straight to the rotating quality and turns lighting off.
void TVolume_Viewer_Frame::Start_Interaction() {
  if (properties_) {
    properties_->Quality.Start_Interaction();
  } else {
    Current_Quality = s_.Rotating_Volume_Quality;
    Lighting_Active = false;
  }
}

// Without a panel, the still quality and the lighting setting come back, and a redraw shows them.
void TVolume_Viewer_Frame::End_Interaction() {
  if (properties_) {
    properties_->Quality.End_Interaction();
  } else {
    Current_Quality = s_.Volume_Quality;
    Lighting_Active = s_.Lighting_Enabled;
    Invalidate();
  }
}

// Small-view events go to the crosshair handling. A resized holder recentres its own view. The
// first holder's resize refits all three views with one shared zoom, and the third holder's resize
// ends any running interaction. Events of the 3D view are watched but passed on.
bool TVolume_Viewer_Frame::eventFilter(QObject* watched, QEvent* event) {
  for (int32_t v = 0; v < 3; ++v) {
    if (watched == Small_Views[size_t(v)]) {
      if (Small_View_Event(v, event)) return true;
      return QWidget::eventFilter(watched, event);
    }
    if (watched == Small_View_Holders[size_t(v)] && event->type() == QEvent::Resize) {
      // A resized lower panel refits the views and ends a running interaction.
      if (v == 0) Display_1_1_PResize();
      if (v == 2) End_Interaction();
      Centre_Small_View(size_t(v));
    }
  }
  if (watched == Volume_GL_Scene_Viewer) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        // The press position is the starting point for the delta of the first move.
        Mouse_X = p.x();
        Mouse_Y = p.y();
        break;
      }
      case QEvent::MouseMove: Mouse_Move(static_cast<QMouseEvent*>(event)); break;
      case QEvent::MouseButtonRelease: End_Interaction(); break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Each delta is measured from the last stored position, and the new position is stored on every
// move, with or without a button. With Ctrl held, the main window's sliders change. Otherwise left
// orbits around the clipping box and right pans; with both buttons held, both apply in that order.
void TVolume_Viewer_Frame::Mouse_Move(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const int32_t x = p.x(), y = p.y();
  const Qt::MouseButtons b = event->buttons();
  if (event->modifiers() & Qt::ControlModifier) {
    // Level/window (left) and the opacity range (right) on the main window's sliders.
    IViewer_Port& port = Port();
    if (b & Qt::LeftButton) {
      const TLevel_Window_Step v =
          Ctrl_Drag_Step(port.Level_Window_Level(), port.Level_Window_Window(), Mouse_X, Mouse_Y, x, y);
      port.Set_Level_Window_Level(v.Level);
      port.Set_Level_Window_Window(v.Window);
    }
    if (b & Qt::RightButton) {
      const TLevel_Window_Step v =
          Ctrl_Drag_Step(port.Transparency_Level(), port.Transparency_Window(), Mouse_X, Mouse_Y, x, y);
      port.Set_Transparency_Level(v.Level);
      port.Set_Transparency_Window(v.Window);
    }
    if (b & (Qt::LeftButton | Qt::RightButton)) {
      Place_Stereo_Cameras();
      Start_Interaction();
      Invalidate();
    }
  } else if (b & (Qt::LeftButton | Qt::RightButton)) {
    TCamera_Pose pose{Volume_Camera->Position, Volume_Target_Cube->Position};
    const TVec3 up = Volume_Camera->Up;
    if (b & Qt::LeftButton)
      pose = Orbit_Drag(pose, Volume_Clipping_Frame_Cube->Absolute_Position(), up, Mouse_X, Mouse_Y, x, y);
    if (b & Qt::RightButton) pose = Pan_Drag(pose, up, Mouse_X, Mouse_Y, x, y);
    Volume_Camera->Position = pose.Camera;
    Volume_Target_Cube->Position = pose.Target;
    Place_Stereo_Cameras();
    Start_Interaction();
    Invalidate();
  }
  Mouse_X = x;
  Mouse_Y = y;
}

void TVolume_Viewer_Frame::wheelEvent(QWheelEvent* event) {
  FrameMouseWheel(event->angleDelta().y());
  // Ignoring the event lets Qt pass the wheel on to the parent widget as well.
  event->ignore();
}

void TVolume_Viewer_Frame::FrameMouseWheel(int32_t delta) {
  Start_Interaction();
  const double scale = Wheel_Scene_Scale(Volume_Camera->Scene_Scale, delta);
  // All three cameras get the same scale, so the stereo eyes zoom with the main view.
  for (TCamera* c : {Volume_Camera, Left_Camera, Right_Camera}) c->Scene_Scale = scale;
  Invalidate();
}

void TVolume_Viewer_Frame::Repaint_Now() {
  if (Volume_GL_Scene_Viewer) Volume_GL_Scene_Viewer->repaint();
}

// Only the flags are set here; the volume drawing reloads the textures on the next paint.
void TVolume_Viewer_Frame::Reload_Textures() {
  Gradient_Reload = Intensity_Reload = true;
  Invalidate();
}

// Sets Updating directly, not through Begin_Update, so that the calls made during set-up skip
// their own refreshes. A single Refresh_View at the end applies everything. The frame boxes, grids
// and frame rate display start hidden for a new study.
void TVolume_Viewer_Frame::Setup_Volume_View(const TVolume_Viewer_Settings& settings) {
  // 1.-2.
  Updating = true;
  s_ = settings;
  s_.Grid_Visible = s_.Frame_Visible = s_.FPS_Visible = false;
  const T_DICOM_Data* d = Study();
  if (!d) {
    Updating = false;
    return;
  }
  const int32_t dx = d->Display_Dimension_X, dy = d->Display_Dimension_Y, dz = d->Display_Dimension_Z;
  // std::max keeps each bound at 0 or more when a dimension is 0: a width of 512 gives 511.
  s_.Clipping_Planes = {std::max(dx, 1) - 1, 0, 0, std::max(dy, 1) - 1, 0, std::max(dz, 1) - 1};
  // Making the previous planes equal to the current ones gives the first Update_Clipping_Box a
  // zero slide.
  Previous_Clipping_Plane = s_.Clipping_Planes;
  // 4. The volume and its frame box.
  Gradient_Reload = Intensity_Reload = true;
  LUT_Changed = true;
  Volume_Object->Scale = {double(dx), double(dy), double(dz)};
  // The volume's position is half its dimensions: 512×512×200 gives (256, 256, 100).
  Volume_Object->Position = Volume_Object->Scale * 0.5;
  Volume_Frame_Cube->Scale = Volume_Object->Scale;
  Volume_Frame_Cube->Position = Volume_Object->Position;
  Volume_Frame_Cube->Visible = s_.Frame_Visible;
  // 5. The camera and the stereo eyes.
  Volume_Camera->Position = Setup_Camera_Position(dx, dy, dz);
  // A new study is seen from the start: upright and unzoomed.
  for (TCamera* c : {Volume_Camera, Left_Camera, Right_Camera}) {
    c->Focal_Length = 200;
    c->Up = {0, 0, 1};
    c->Scene_Scale = 1;
  }
  s_.Stereo_Eye_Distance = 100;
  s_.Stereo_Kind = 0;
  // 6. The clipping box.
  Volume_Clipping_Frame_Cube->Visible = s_.Frame_Visible;
  Update_Clipping_Box();
  Center_Target_On_Clipping_Box();
  Place_Stereo_Cameras();
  // 9.-11. Slice planes and grids.
  const double plane_w[3] = {double(dx), double(dx), double(dy)}, plane_h[3] = {double(dy), double(dz), double(dz)};
  const TVec3 plane_pos[3] = {{dx / 2.0, dy / 2.0, 0}, {dx / 2.0, 0, dz / 2.0}, {0, dy / 2.0, dz / 2.0}};
  for (size_t k = 0; k < 3; ++k) {
    TPlane* p = Slice_Planes[k];
    p->Width = plane_w[k];
    p->Height = plane_h[k];
    p->Position = plane_pos[k];
    // 8. The small view's bitmap, its overlay layer, 10. the power-of-two texture around it.
    const int32_t w = std::max(int32_t(plane_w[k]), 0), h = std::max(int32_t(plane_h[k]), 0);
    TBitmap32& bitmap = Small_Views[k]->Bitmap();
    if (bitmap.Width() != w || bitmap.Height() != h) bitmap.Set_Size(w, h);
    Slice_Layers[k]->Set_Location(QRectF(0, 0, w, h));
    const int32_t tw = Texture_Edge(w), th = Texture_Edge(h);
    Texture_Width[k] = tw;
    Texture_Height[k] = th;
    // Only the image's share of the larger texture is mapped. Texture_Offset_Y is the fraction of
    // texture rows not covered by the image, and max(1, th) avoids dividing by zero.
    p->Texture_Scale_X = plane_w[k] / tw;
    p->Texture_Scale_Y = plane_h[k] / th;
    p->Texture_Offset_Y = (th - plane_h[k]) / std::max(1, th);
    const TVec3 max[3] = {{double(Grid_Maximum(dx)), double(Grid_Maximum(dy)), 0},
                          {double(Grid_Maximum(dx)), 0, double(Grid_Maximum(dz))},
                          {0, double(Grid_Maximum(dy)), double(Grid_Maximum(dz))}};
    for (TXYZ_Grid* g : Slice_Grids[k]) {
      g->Position = {0, 0, 0};
      g->Min = {0, 0, 0};
      g->Max = max[k];
      g->Step = 10;
    }
  }
  // 12. Slices in the middle, 13. the small views sized (the refresh comes at the end).
  s_.Slice_Position = {d->Slice_Count_Axial / 2, d->Slice_Count_Coronal / 2, d->Slice_Count_Sagittal / 2};
  Fit_Small_Views();
  // 14.
  Updating = false;
  // The view starts at the rotating quality, not the still quality.
  Current_Quality = s_.Rotating_Volume_Quality;
  Lighting_Active = s_.Lighting_Enabled;
  Update_FPS_Timers();
  Refresh_View();
}

// When not ready and Set_Text is false, the previous HUD text and visibility stay as they were.
bool TVolume_Viewer_Frame::Check_Render_Ready() {
  const TRender_Readiness r = Render_Readiness(Updating, Study() != nullptr, Textures_3D_Supported, Cg_Supported);
  if (r.Ready) {
    Hud_Visible = false;
  } else if (r.Set_Text) {
    Hud_Text = r.Text;
    Hud_Visible = true;
  }
  if (Volume_GL_Scene_Viewer) {
    Volume_GL_Scene_Viewer->Hud_Text = QString::fromStdString(Hud_Text);
    Volume_GL_Scene_Viewer->Hud_Visible = Hud_Visible;
  }
  return r.Ready;
}

// Without a rotation, the box is placed directly from the plane geometry. With any rotation, it is
// moved along its own rotated axes by how far each pair's midpoint moved since the last call: if
// b[0]+b[1] grows by 10, it slides 5. Storing the planes afterwards applies each change only once.
void TVolume_Viewer_Frame::Update_Clipping_Box() {
  TLine_Set* box = Volume_Clipping_Frame_Cube;
  const auto& b = s_.Clipping_Planes;
  const auto& p = Previous_Clipping_Plane;
  TVec3 position, scale;
  Clipping_Box_Geometry(b, int32_t(Volume_Frame_Cube->Scale.x), position, scale);
  if (s_.Pitch_Angle != 0 || s_.Turn_Angle != 0 || s_.Roll_Angle != 0) {
    box->Slide((b[0] + b[1] - p[0] - p[1]) / 2.0);
    box->Lift((b[2] + b[3] - p[2] - p[3]) / 2.0);
    box->Move((b[4] + b[5] - p[4] - p[5]) / 2.0);
  } else {
    box->Position = position;
  }
  box->Scale = scale;
  Previous_Clipping_Plane = b;
}

void TVolume_Viewer_Frame::Center_Target_On_Clipping_Box() {
  Volume_Target_Cube->Position = Volume_Clipping_Frame_Cube->Position;
}

// The rotation starts from none, then pitch, turn and roll are applied in that fixed order.
void TVolume_Viewer_Frame::Reset_Clipping_Rotation() {
  if (Updating || !Study()) return;
  TLine_Set* box = Volume_Clipping_Frame_Cube;
  box->Reset_Rotation();
  box->Pitch(s_.Pitch_Angle);
  box->Turn(s_.Turn_Angle);
  box->Roll(s_.Roll_Angle);
  Refresh_View();
}

void TVolume_Viewer_Frame::Update_Stereo_Cameras() {
  Pull_Settings();
  Place_Stereo_Cameras();
  Invalidate();
}

void TVolume_Viewer_Frame::Place_Stereo_Cameras() {
  // The eyes are set around the main camera and its target and share its up vector, so this must
  // follow any move of the camera or the target.
  const TVec3 target = Volume_Target_Cube->Absolute_Position();
  TVec3 left, right;
  Stereo_Eye_Positions(Volume_Camera->Position, target, Volume_Camera->Up, s_.Stereo_Eye_Distance, left, right);
  Left_Camera->Position = left;
  Right_Camera->Position = right;
  Left_Camera->Up = Right_Camera->Up = Volume_Camera->Up;
}

// Re-applies the frame and clipping boxes, re-centres the target, sets the visibility of each
// slice and its grids, places the slices, and then redraws all slice textures and lines.
void TVolume_Viewer_Frame::Refresh_View() {
  const T_DICOM_Data* d = Study();
  if (Updating || !d) return;
  Volume_Frame_Cube->Visible = Volume_Clipping_Frame_Cube->Visible = s_.Frame_Visible;
  Update_Clipping_Box();
  Center_Target_On_Clipping_Box();
  for (size_t k = 0; k < 3; ++k) {
    const bool visible = s_.Slice_Visible[k];
    for (TXYZ_Grid* g : Slice_Grids[k]) g->Visible = s_.Grid_Visible && visible;
    Slice_Planes[k]->Visible = visible;
    Place_Slice(k);
  }
  Redraw_Slices();
}

}  // namespace qrn
