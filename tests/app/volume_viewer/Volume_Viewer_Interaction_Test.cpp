// The volume viewer's camera orbit, pan, wheel, rotation tick, Ctrl-drags, frame rate and quality switch.

#include <cmath>

#include <gtest/gtest.h>

#include "app/main_window/Main_Form_Model.h"
#include "app/volume_viewer/Volume_Viewer_Model_Interaction.h"

using namespace qrn;

namespace {

constexpr double Pi = 3.14159265358979323846;
const TVec3 Z_Up{0, 0, 1};

void Expect_Near(const TVec3& a, const TVec3& b, double tolerance = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

double Angle_To_Up(const TVec3& camera, const TVec3& target) {
  return std::acos(Dot(Normalize(camera - target), Z_Up));
}

TEST(Volume_Viewer_Interaction, OrbitByNothingLeavesTheCameraWhereItIs) {
  const TVec3 target{150, 100, 50};
  const TVec3 cameras[] = {{450, 800, 250}, {250, 100, 900}, {-300, 100, 50}, {150, -400, -200}, {151, 100, 40}};
  for (const TVec3& c : cameras) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
    Expect_Near(Move_Around_Target(c, target, Z_Up, 0, 0), c, 1e-6);
  }
  // An up vector of any length.
  Expect_Near(Move_Around_Target({450, 800, 250}, target, {0, 0, 7}, 0, 0), {450, 800, 250}, 1e-6);
}

TEST(Volume_Viewer_Interaction, OrbitSignsPitchAwayFromUpAndTurnCounterClockwise) {
  const TVec3 target{0, 0, 0};
  // A positive turn moves the camera counter-clockwise seen from above: +X towards +Y.
  Expect_Near(Move_Around_Target({100, 0, 0}, target, Z_Up, 0, 90), {0, 100, 0});
  Expect_Near(Move_Around_Target({100, 0, 0}, target, Z_Up, 0, -90), {0, -100, 0});
  // A positive pitch moves the camera away from the up vector, in its own vertical plane.
  const TVec3 p = Move_Around_Target({100, 0, 0}, target, Z_Up, 30, 0);
  Expect_Near(p, {100 * std::cos(30 * Pi / 180), 0, -100 * std::sin(30 * Pi / 180)});
  const TVec3 q = Move_Around_Target({0, -100, 0}, target, Z_Up, -30, 0);
  Expect_Near(q, {0, -100 * std::cos(30 * Pi / 180), 100 * std::sin(30 * Pi / 180)});
}

TEST(Volume_Viewer_Interaction, OrbitKeepsTheDistanceAndNeverJumpsToTheOtherSide) {
  const TVec3 target{10, 20, 30};
  const TVec3 camera{310, 820, 280};
  const double d = Length(camera - target);
  struct Step {
    double pitch, turn;
  };
  const Step steps[] = {{1, 0}, {0, 1}, {-1, -1}, {5, 3}, {-7, 12}, {0.5, -0.5}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.pitch << " " << s.turn);
    const TVec3 n = Move_Around_Target(camera, target, Z_Up, s.pitch, s.turn);
    EXPECT_NEAR(Length(n - target), d, 1e-9);
    // A step of a few degrees moves the camera by about that arc, never across the target.
    const double degrees = std::hypot(s.pitch, s.turn);
    EXPECT_LT(Length(n - camera), d * (degrees + 1) * Pi / 180);
  }
}

TEST(Volume_Viewer_Interaction, OrbitStopsShortOfBothPoles) {
  const TVec3 target{0, 0, 0};
  const TVec3 top = Move_Around_Target({100, 50, 20}, target, Z_Up, -1000, 0);
  EXPECT_NEAR(Angle_To_Up(top, target), Orbit_Pole_Margin, 1e-9);
  const TVec3 bottom = Move_Around_Target({100, 50, 20}, target, Z_Up, 1000, 0);
  EXPECT_NEAR(Angle_To_Up(bottom, target), Pi - Orbit_Pole_Margin, 1e-9);
  // Over the top the camera stays on its own side of the up axis.
  EXPECT_GT(top.x, 0);
  EXPECT_GT(top.y, 0);
  // Dragging on over the top keeps it there instead of flipping over.
  const TVec3 again = Move_Around_Target(top, target, Z_Up, -10, 0);
  Expect_Near(again, top, 1e-6);
  // A camera exactly on the up axis is pulled to the margin along the X pitch axis, at its distance.
  const TVec3 pole = Move_Around_Target({0, 0, 100}, target, Z_Up, 0, 0);
  EXPECT_NEAR(Length(pole), 100, 1e-9);
  EXPECT_NEAR(Angle_To_Up(pole, target), Orbit_Pole_Margin, 1e-9);
  // A camera on its target has no direction to keep: it stays.
  Expect_Near(Move_Around_Target(target, target, Z_Up, 10, 10), target);
}

TEST(Volume_Viewer_Interaction, OrbitAroundTheBoxKeepsTheTargetsOffsetAsSeenFromTheCamera) {
  const TVec3 box{150, 100, 50};
  const TCamera_Pose pose{{450, 800, 250}, {170, 90, 60}};
  // Nothing to do: the pose stays.
  const TCamera_Pose same = Orbit_Around_Box(pose, box, Z_Up, 0, 0);
  Expect_Near(same.Camera, pose.Camera, 1e-6);
  Expect_Near(same.Target, pose.Target, 1e-6);

  const TCamera_Pose moved = Orbit_Around_Box(pose, box, Z_Up, 10, -25);
  const TView_Axes a0 = View_Axes(pose.Camera, pose.Target, Z_Up);
  const TView_Axes a1 = View_Axes(moved.Camera, moved.Target, Z_Up);
  const TVec3 o0 = pose.Target - box, o1 = moved.Target - box;
  EXPECT_NEAR(Dot(o1, a1.R), Dot(o0, a0.R), 1e-6);
  EXPECT_NEAR(Dot(o1, a1.F), Dot(o0, a0.F), 1e-6);
  EXPECT_NEAR(Dot(o1, a1.U), Dot(o0, a0.U), 1e-6);
  EXPECT_NEAR(Length(moved.Camera - moved.Target), Length(pose.Camera - pose.Target), 1e-6);
  // The orbit itself went round the box centre.
  EXPECT_NEAR(Length(moved.Camera - o1 - box), Length(pose.Camera - o0 - box), 1e-6);
}

TEST(Volume_Viewer_Interaction, LeftDragIsOneDegreePerPixel) {
  const TVec3 box{0, 0, 0};
  const TCamera_Pose pose{{100, 0, 0}, {0, 0, 0}};
  // Mouse 20 px to the left: turn +20 degrees (counter-clockwise from above).
  const TCamera_Pose left = Orbit_Drag(pose, box, Z_Up, 120, 50, 100, 50);
  Expect_Near(left.Camera, {100 * std::cos(20 * Pi / 180), 100 * std::sin(20 * Pi / 180), 0});
  // Mouse 10 px up: pitch +10 degrees, away from up.
  const TCamera_Pose up = Orbit_Drag(pose, box, Z_Up, 100, 50, 100, 40);
  EXPECT_NEAR(Angle_To_Up(up.Camera, up.Target), (90 + 10) * Pi / 180, 1e-9);
}

TEST(Volume_Viewer_Interaction, RotationTickTurnsTwoDegreesAboutTheBox) {
  const TVec3 box{150, 100, 50};
  TCamera_Pose pose{{450, 800, 250}, box};
  const TVec3 v0 = pose.Camera - box;
  for (int i = 0; i < 45; ++i) pose = Rotation_Tick(pose, box, Z_Up);
  const TVec3 v1 = pose.Camera - box;
  // 45 ticks: 90 degrees counter-clockwise seen from above, height and distance kept.
  EXPECT_NEAR(v1.z, v0.z, 1e-6);
  EXPECT_NEAR(v1.x, -v0.y, 1e-6);
  EXPECT_NEAR(v1.y, v0.x, 1e-6);
  Expect_Near(pose.Target, box, 1e-6);
}

TEST(Volume_Viewer_Interaction, PanMovesCameraAndTargetSidewaysOnly) {
  const TCamera_Pose pose{{450, 800, 250}, {150, 100, 50}};
  const TView_Axes axes = View_Axes(pose.Camera, pose.Target, Z_Up);
  // 10 px to the right and 4 px down: the scene follows the mouse.
  const TCamera_Pose p = Pan_Drag(pose, Z_Up, 100, 100, 110, 104);
  const TVec3 step = p.Camera - pose.Camera;
  Expect_Near(p.Target - pose.Target, step);
  EXPECT_NEAR(Dot(step, axes.F), 0, 1e-9);  // no forward drift
  EXPECT_NEAR(Dot(step, axes.R), -10, 1e-9);
  EXPECT_NEAR(Dot(step, axes.U), 4, 1e-9);
  // Many steps back and forth return to the start.
  TCamera_Pose q = pose;
  for (int i = 0; i < 100; ++i) q = Pan_Drag(Pan_Drag(q, Z_Up, 0, 0, 7, -3), Z_Up, 7, -3, 0, 0);
  Expect_Near(q.Camera, pose.Camera, 1e-6);
}

TEST(Volume_Viewer_Interaction, ViewAxesSurviveAnUpVectorAlongTheView) {
  const TView_Axes a = View_Axes({0, 0, 100}, {0, 0, 0}, Z_Up);
  EXPECT_NEAR(Length(a.R), 1, 1e-12);
  EXPECT_NEAR(Length(a.U), 1, 1e-12);
  EXPECT_NEAR(Dot(a.R, a.F), 0, 1e-12);
  const TCamera_Pose p = Pan_Drag({{0, 0, 100}, {0, 0, 0}}, Z_Up, 0, 0, 5, 0);
  EXPECT_FALSE(std::isnan(p.Camera.x) || std::isnan(p.Camera.y) || std::isnan(p.Camera.z));
}

TEST(Volume_Viewer_Interaction, WheelShrinksTheSceneAwayFromTheUserDownToTheMinimum) {
  EXPECT_NEAR(Wheel_Scene_Scale(1.0, 120), 0.976, 1e-12);
  EXPECT_NEAR(Wheel_Scene_Scale(1.0, -120), 1.024, 1e-12);
  double scale = 1.0;
  for (int i = 0; i < 41; ++i) scale = Wheel_Scene_Scale(scale, 120);
  EXPECT_NEAR(scale, 0.016, 1e-9);
  // The 42nd notch would reach -0.008: the scale stops at the minimum, and rolling back grows it again.
  scale = Wheel_Scene_Scale(scale, 120);
  EXPECT_DOUBLE_EQ(scale, Minimum_Scene_Scale);
  EXPECT_DOUBLE_EQ(Wheel_Scene_Scale(scale, 120 * 1000), Minimum_Scene_Scale);
  EXPECT_NEAR(Wheel_Scene_Scale(scale, -120), Minimum_Scene_Scale + 0.024, 1e-12);
}

TEST(Volume_Viewer_Interaction, CtrlDragStepsLevelVerticallyAndWindowHorizontally) {
  const TLevel_Window_Step s = Ctrl_Drag_Step(128, 256, 100, 100, 110, 95);
  EXPECT_EQ(s.Level, 123);
  EXPECT_EQ(s.Window, 266);
  const TLevel_Window_Step t = Ctrl_Drag_Step(40, 80, 50, 50, 50, 50);
  EXPECT_EQ(t.Level, 40);
  EXPECT_EQ(t.Window, 80);
}

TEST(Volume_Viewer_Interaction, CameraTurnActionsToggleTheUpVector) {
  TVec3 up{0, 1, 0};
  up = Turn_Up_Vector(up, 0);
  EXPECT_EQ(up, (TVec3{1, 0, 0}));
  up = Turn_Up_Vector(up, 0);
  EXPECT_EQ(up, (TVec3{-1, 0, 0}));
  up = Turn_Up_Vector(up, 0);
  EXPECT_EQ(up, (TVec3{1, 0, 0}));
  EXPECT_EQ(Turn_Up_Vector({0, 0, 1}, 2), (TVec3{0, 0, -1}));
  EXPECT_EQ(Turn_Up_Vector({0.5, 0, 0.5}, 1), (TVec3{0, 1, 0}));
}

TEST(Volume_Viewer_Interaction, FrameRateHalvedInStereo) {
  EXPECT_DOUBLE_EQ(Frames_Per_Second(30, 1.0, true), 15.0);
  EXPECT_DOUBLE_EQ(Frames_Per_Second(30, 1.0, false), 30.0);
  EXPECT_DOUBLE_EQ(Frames_Per_Second(45, 1.5, false), 30.0);
  EXPECT_DOUBLE_EQ(Frames_Per_Second(30, 0.0, false), 0.0);
  EXPECT_DOUBLE_EQ(Frames_Per_Second(0, 1.0, true), 0.0);
  EXPECT_EQ(Frames_Per_Second_Text(Frames_Per_Second(30, 1.0, true), {}), "15.00 : Frames/Seconds ");
}

struct Fake_Timer : IInteraction_Timer {
  int restarts = 0, stops = 0;
  void Restart() override { ++restarts; }
  void Stop() override { ++stops; }
};

TEST(Volume_Viewer_Interaction, QualitySwitchesOnInteractionAndBackOnTheTimer) {
  Fake_Timer timer;
  int invalidated = 0;
  TInteraction_Quality q;
  q.Volume_Quality = 373;
  q.Rotating_Volume_Quality = 64;
  q.Lighting_Enabled = true;
  q.Lighting_Active = true;
  q.Current_Quality = 373;
  q.Timer = &timer;
  q.On_Invalidate = [&] { ++invalidated; };

  q.Start_Interaction();
  EXPECT_EQ(q.Current_Quality, 64);
  EXPECT_FALSE(q.Lighting_Active);
  EXPECT_EQ(timer.restarts, 1);
  q.Start_Interaction();  // every step runs the full interval again
  EXPECT_EQ(timer.restarts, 2);
  EXPECT_EQ(invalidated, 0);

  q.Timer_Expired();
  EXPECT_EQ(timer.stops, 1);
  EXPECT_EQ(q.Current_Quality, 373);
  EXPECT_TRUE(q.Lighting_Active);
  EXPECT_EQ(invalidated, 1);

  // A mouse-up ends it at once; lighting off stays off.
  q.Lighting_Enabled = false;
  q.Start_Interaction();
  q.End_Interaction();
  EXPECT_EQ(q.Current_Quality, 373);
  EXPECT_FALSE(q.Lighting_Active);
  EXPECT_EQ(invalidated, 2);
}

}  // namespace
