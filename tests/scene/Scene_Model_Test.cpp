// Vectors, node transforms and camera placement of the scene layer.

#include <cmath>

#include <gtest/gtest.h>

#include "scene/Scene_Model.h"

using namespace qrn;

namespace {

void Expect_Near(const TVec3& a, const TVec3& b, double eps = 1e-9) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Scene_Model, RotationIsRightHanded) {
  Expect_Near(Rotate_About({1, 0, 0}, {0, 0, 1}, 90), {0, 1, 0});
  Expect_Near(Rotate_About({0, 1, 0}, {1, 0, 0}, 90), {0, 0, 1});
  Expect_Near(Rotate_About({0, 1, 0}, {0, 0, 5}, 0), {0, 1, 0});
  Expect_Near(Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
  Expect_Near(Normalize({0, 0, 0}), {0, 0, 0});
}

TEST(Scene_Model, UnrotatedNodeSlidesAlongMinusX) {
  TScene_Node n;
  Expect_Near(n.Right(), {-1, 0, 0});
  n.Slide(2);
  n.Lift(3);
  n.Move(4);
  Expect_Near(n.Position, {-2, 3, 4});
}

TEST(Scene_Model, AbsoluteMatrixIsParentTimesTranslateRotateScale) {
  TScene_Node root;
  root.Position = {10, 0, 0};
  auto* box = root.Add(std::make_unique<TScene_Node>("box"));
  box->Position = {1, 2, 3};
  box->Scale = {4, 6, 8};
  Expect_Near(box->Absolute_Position(), {11, 2, 3});
  // Unrotated: local X is up x direction = +X, so the corner (+1/2, +1/2, +1/2) lies at position + scale / 2.
  Expect_Near(box->Local_To_Scene({0.5, 0.5, 0.5}), {13, 5, 7});
  box->Turn(90);  // about up (+Y): direction +Z turns to +X
  Expect_Near(box->Direction, {1, 0, 0});
  Expect_Near(box->Local_To_Scene({0, 0, 0.5}), {11 + 4, 2, 3});
  box->Reset_Rotation();
  box->Pitch(90);  // about +X: up +Y turns to +Z, direction +Z to -Y
  Expect_Near(box->Up, {0, 0, 1});
  Expect_Near(box->Direction, {0, -1, 0});
  box->Roll(90);  // about direction (-Y): up +Z turns to -X
  Expect_Near(box->Up, {-1, 0, 0});
}

TEST(Scene_Model, AxialPlaneBasisMirrorsX) {
  TScene_Node plane;
  plane.Direction = {0, 0, -1};
  plane.Up = {0, 1, 0};
  Expect_Near(plane.Local_Matrix().Transform_Vector({1, 0, 0}), {-1, 0, 0});
  Expect_Near(plane.Local_Matrix().Transform_Vector({0, 1, 0}), {0, 1, 0});
}

TEST(Scene_Model, CameraLooksAtItsTarget) {
  TScene_Node target;
  target.Position = {5, 5, 5};
  TCamera cam;
  cam.Target = &target;
  cam.Position = {5, -95, 5};
  cam.Up = {0, 0, 1};
  Expect_Near(cam.View_Matrix().Transform_Point({5, 5, 5}), {0, 0, -100});
  const TMat4 mvp = cam.Projection_Matrix(800, 600) * cam.View_Matrix();
  Expect_Near(mvp.Transform_Point({5, 5, 5}), {0, mvp.Transform_Point({5, 5, 5}).y, mvp.Transform_Point({5, 5, 5}).z});
  EXPECT_NEAR(mvp.Transform_Point({5, 5, 5}).y, 0, 1e-9);
  // A point to the right of the target (+X seen from -Y with Z up) lands right of centre; above, above.
  EXPECT_GT(mvp.Transform_Point({15, 5, 5}).x, 0);
  EXPECT_GT(mvp.Transform_Point({5, 5, 15}).y, 0);
  // The scene scale zooms the projection.
  const double x1 = mvp.Transform_Point({15, 5, 5}).x;
  cam.Scene_Scale = 2;
  EXPECT_NEAR((cam.Projection_Matrix(800, 600) * cam.View_Matrix()).Transform_Point({15, 5, 5}).x, 2 * x1, 1e-9);
  // Up parallel to the view direction still gives a finite view.
  cam.Up = {0, 1, 0};
  const TVec3 p = cam.View_Matrix().Transform_Point({15, 5, 5});
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST(Scene_Model, FocalLengthGivesAboutThirtyDegrees) {
  TCamera cam;
  EXPECT_NEAR(cam.Field_Of_View(), 28.07, 0.01);
}

}  // namespace
