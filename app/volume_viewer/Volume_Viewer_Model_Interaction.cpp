/*
 * Holds the camera arithmetic behind mouse, wheel and timer input in the volume viewer, and the
 * switch between interactive and full render quality. A drag goes through Orbit_Drag or Pan_Drag
 * to a new camera pose; orbiting works in View_Axes coordinates through Orbit_Around_Box and
 * Move_Around_Target. TInteraction_Quality's Start_Interaction lowers the quality, switches
 * lighting off and restarts its timer. When the timer expires, Timer_Expired stops it and
 * End_Interaction restores the full quality and lighting, then asks for a redraw through
 * On_Invalidate.
 */
#include "app/volume_viewer/Volume_Viewer_Model_Interaction.h"

#include <algorithm>
#include <cmath>

namespace qrn {

namespace {

constexpr double Pi = 3.14159265358979323846;

}  // namespace

// Builds forward, right and true-up axes; when up is parallel to the view direction, any
// perpendicular serves as right.
TView_Axes View_Axes(const TVec3& camera, const TVec3& target, const TVec3& up) {
  TView_Axes a;
  a.F = Normalize(target - camera);
  const TVec3 r = Cross(a.F, up);
  a.R = Length(r) < 1e-6 ? Any_Perpendicular(a.F) : Normalize(r);
  a.U = Cross(a.R, a.F);
  return a;
}

TVec3 Move_Around_Target(const TVec3& camera, const TVec3& target, const TVec3& up, double pitch, double turn) {
  const TVec3 v = camera - target;
  const double d = Length(v);
  const TVec3 a = Normalize(up);
  // A camera on the target or a zero up vector has no orbit, so the pose is left unchanged.
  if (d <= 0 || Length(a) <= 0) return camera;
  const TVec3 v_hat = v * (1 / d);
  TVec3 p = Cross(a, v_hat);
  // When the camera sits on the up axis, the cross product vanishes and the x axis is used as the
  // turning axis instead.
  p = Length(p) < 0.001 ? TVec3{1, 0, 0} : Normalize(p);
  // phi is the polar angle from up plus the pitch; clamping it keeps the camera off the poles,
  // where the turn axis would flip.
  double phi = std::acos(std::clamp(Dot(a, v_hat), -1.0, 1.0)) + pitch * Pi / 180;
  phi = std::clamp(phi, Orbit_Pole_Margin, Pi - Orbit_Pole_Margin);
  // A right-hand turn about P = A x V by phi carries A onto V; then the turn about A.
  const TVec3 n = Rotate_About(Rotate_About(a, p, phi * 180 / Pi), a, turn) * d;
  return target + n;
}

TCamera_Pose Orbit_Around_Box(const TCamera_Pose& pose, const TVec3& box_centre, const TVec3& up, double pitch,
                              double turn) {
  // The target's offset from the box centre is kept in view coordinates (a, b, c), so the box
  // turns about its own centre while the target keeps its place relative to the view.
  const TVec3 o = pose.Target - box_centre;
  const TView_Axes before = View_Axes(pose.Camera, pose.Target, up);
  const double a = Dot(o, before.R), b = Dot(o, before.F), c = Dot(o, before.U);
  TCamera_Pose centred{pose.Camera - o, pose.Target - o};
  centred.Camera = Move_Around_Target(centred.Camera, centred.Target, up, pitch, turn);
  const TView_Axes after = View_Axes(centred.Camera, centred.Target, up);
  const TVec3 back = after.R * a + after.F * b + after.U * c;
  return {centred.Camera + back, centred.Target + back};
}

TCamera_Pose Orbit_Drag(const TCamera_Pose& pose, const TVec3& box_centre, const TVec3& up, int32_t mouse_x,
                        int32_t mouse_y, int32_t x, int32_t y) {
  // mouse_x and mouse_y are the last position and x, y the new one, so a move of 10 px up pitches
  // by +10 degrees and a move left turns by +10 degrees.
  return Orbit_Around_Box(pose, box_centre, up, double(mouse_y) - y, double(mouse_x) - x);
}

TCamera_Pose Rotation_Tick(const TCamera_Pose& pose, const TVec3& box_centre, const TVec3& up) {
  return Orbit_Around_Box(pose, box_centre, up, 0, Rotation_Turn_Per_Tick);
}

TCamera_Pose Pan_Drag(const TCamera_Pose& pose, const TVec3& up, int32_t mouse_x, int32_t mouse_y, int32_t x,
                      int32_t y) {
  const TView_Axes axes = View_Axes(pose.Camera, pose.Target, up);
  // Moves one scene unit per pixel: right for a move right, up for a move up, with the target
  // shifted alike.
  const TVec3 step = axes.R * (double(mouse_x) - x) + axes.U * (double(y) - mouse_y);
  return {pose.Camera + step, pose.Target + step};
}

double Wheel_Scene_Scale(double scale, int32_t delta) {
  // A delta of 120 lowers the scale by 0.024; the scale never falls below Minimum_Scene_Scale.
  return std::max(Minimum_Scene_Scale, scale - double(delta) * 0.0002);
}

TLevel_Window_Step Ctrl_Drag_Step(int32_t level, int32_t window, int32_t mouse_x, int32_t mouse_y, int32_t x,
                                  int32_t y) {
  // Moving down raises the level and moving right widens the window, one unit per pixel; the int64
  // sums avoid overflow.
  return {int32_t(int64_t(level) + y - mouse_y), int32_t(int64_t(window) + x - mouse_x)};
}

TVec3 Turn_Up_Vector(const TVec3& up, int axis) {
  TVec3 u = up;
  double* c[3] = {&u.x, &u.y, &u.z};
  // An axis outside 0..2 leaves the up vector as it is.
  if (axis < 0 || axis > 2) return u;
  // A nonzero component is flipped, e.g. (0,1,0) on axis 1 gives (0,-1,0); otherwise up becomes
  // the unit vector of that axis, e.g. (0,0,1) for axis 2.
  if (*c[axis] != 0) {
    *c[axis] = -*c[axis];
  } else {
    u = {0, 0, 0};
    *c[axis] = 1;
  }
  return u;
}

double Frames_Per_Second(int64_t renders, double elapsed_seconds, bool stereo) {
  // No elapsed time or no renders gives 0; in stereo, each shown frame takes two renders, so the
  // rate is halved.
  if (!(elapsed_seconds > 0) || renders <= 0) return 0;
  const double rate = double(renders) / elapsed_seconds;
  return stereo ? rate / 2 : rate;
}

// ---------------------------------------------------------------------------------------------------

void TInteraction_Quality::Start_Interaction() {
  Current_Quality = Rotating_Volume_Quality;
  Lighting_Active = false;
  if (Timer) Timer->Restart();
}

void TInteraction_Quality::End_Interaction() {
  Current_Quality = Volume_Quality;
  Lighting_Active = Lighting_Enabled;
  if (On_Invalidate) On_Invalidate();
}

void TInteraction_Quality::Timer_Expired() {
  if (Timer) Timer->Stop();
  End_Interaction();
}

}  // namespace qrn
