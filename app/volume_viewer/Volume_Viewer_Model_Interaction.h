#pragma once
// Toolkit-free half of the volume viewer's mouse interaction: camera orbit, pan and wheel zoom, the
// automatic rotation, the Ctrl-drags of the level/window and opacity sliders, the frame rate and the
// switch between the idle and the interaction quality.

#include <cstdint>
#include <functional>

#include "scene/Scene_Model.h"

namespace qrn {

// The camera's view axes relative to its target: F towards the target, R to the right (F x up), U up
// (R x F). An up vector parallel to F gives a perpendicular R instead of a zero one.
struct TView_Axes {
  TVec3 R, F, U;
};
TView_Axes View_Axes(const TVec3& camera, const TVec3& target, const TVec3& up);

// Closest the orbit comes to the up vector and to its opposite, radians.
constexpr double Orbit_Pole_Margin = 0.025;

// The camera position after an orbit about `target` by `pitch` degrees towards -up (away from the up
// vector) and `turn` degrees about up (counter-clockwise seen from above for a positive turn). The
// distance to the target is kept and the angle to the up vector stays within the pole margin. (0, 0)
// leaves a camera that is clear of the poles where it is; a camera on its target stays there.
TVec3 Move_Around_Target(const TVec3& camera, const TVec3& target, const TVec3& up, double pitch, double turn);

// Camera and target of the volume camera.
struct TCamera_Pose {
  TVec3 Camera, Target;
};

// Orbits the camera around the clipping box's centre, the target keeping its offset from that centre
// as seen from the camera.
TCamera_Pose Orbit_Around_Box(const TCamera_Pose& pose, const TVec3& box_centre, const TVec3& up, double pitch,
                              double turn);

// The orbit of a left drag from the last mouse position (one degree per pixel).
TCamera_Pose Orbit_Drag(const TCamera_Pose& pose, const TVec3& box_centre, const TVec3& up, int32_t mouse_x,
                        int32_t mouse_y, int32_t x, int32_t y);

// Turn of the automatic rotation, degrees per tick, and its tick, milliseconds.
constexpr double Rotation_Turn_Per_Tick = 2.0;
constexpr int32_t Rotation_Tick_Interval = 25;
TCamera_Pose Rotation_Tick(const TCamera_Pose& pose, const TVec3& box_centre, const TVec3& up);

// A right drag: camera and target move together along R and U by the mouse step, without moving
// towards the volume.
TCamera_Pose Pan_Drag(const TCamera_Pose& pose, const TVec3& up, int32_t mouse_x, int32_t mouse_y, int32_t x,
                      int32_t y);

// The wheel: the scene scale shrinks by 0.0002 per unit of delta (0.024 per notch of 120) while rolled
// away from the user, and never goes below Minimum_Scene_Scale.
constexpr double Minimum_Scene_Scale = 0.01;
double Wheel_Scene_Scale(double scale, int32_t delta);

// A Ctrl-drag step on a level/window slider: level follows the vertical, window the horizontal step.
struct TLevel_Window_Step {
  int32_t Level, Window;
};
TLevel_Window_Step Ctrl_Drag_Step(int32_t level, int32_t window, int32_t mouse_x, int32_t mouse_y, int32_t x,
                                  int32_t y);

// Camera up vector after the turn action of `axis` (0 X, 1 Y, 2 Z): a non-zero component is negated,
// otherwise the vector becomes that axis.
TVec3 Turn_Up_Vector(const TVec3& up, int axis);

// The frame rate shown: scene renders per second since the last reset, halved in stereo (two renders a
// frame); 0 without elapsed time.
double Frames_Per_Second(int64_t renders, double elapsed_seconds, bool stereo);

// ---------------------------------------------------------------------------------------------------
// Idle and interaction quality

// The one-second timer that ends an interaction.
class IInteraction_Timer {
 public:
  virtual ~IInteraction_Timer() = default;
  // Stops and starts the timer so that its whole interval runs again.
  virtual void Restart() = 0;
  virtual void Stop() = 0;
};

constexpr int32_t Interaction_Timer_Interval = 1000;

// The rendering quality and lighting of the moment: the rotating quality without lighting while the
// user interacts, the idle quality with the chosen lighting otherwise.
class TInteraction_Quality {
 public:
  int32_t Volume_Quality = 373;
  int32_t Rotating_Volume_Quality = 64;
  bool Lighting_Enabled = false;

  int32_t Current_Quality = 64;
  bool Lighting_Active = false;
  IInteraction_Timer* Timer = nullptr;  // not owned; none: the interaction lasts until its end is called
  std::function<void()> On_Invalidate;  // the view is to be redrawn

  void Start_Interaction();
  void End_Interaction();
  // The timer's expiry: stops it and ends the interaction.
  void Timer_Expired();
};

}  // namespace qrn
