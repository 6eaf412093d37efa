// Vectors, matrices, scene nodes and cameras.

#include "scene/Scene_Model.h"

#include <cmath>

namespace qrn {

namespace {
constexpr double Pi = 3.14159265358979323846;
}

double Dot(const TVec3& a, const TVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TVec3 Cross(const TVec3& a, const TVec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(const TVec3& a) { return std::sqrt(Dot(a, a)); }
TVec3 Normalize(const TVec3& a) {
  const double l = Length(a);
  // The zero vector comes back unchanged rather than being divided by zero.
  return l > 0 ? a * (1.0 / l) : a;
}

TVec3 Rotate_About(const TVec3& v, const TVec3& axis, double degrees) {
  const TVec3 k = Normalize(axis);
  const double a = degrees * Pi / 180.0, c = std::cos(a), s = std::sin(a);
  // Rodrigues: v cos a + (k x v) sin a + k (k . v)(1 - cos a)
  return v * c + Cross(k, v) * s + k * (Dot(k, v) * (1 - c));
}

TVec3 Any_Perpendicular(const TVec3& a) {
  // Uses X unless a lies close to X, so the cross product stays well away from zero: a = (1,0,0)
  // takes Y and gives (0,0,1).
  const TVec3 axis = std::fabs(a.x) < 0.9 ? TVec3{1, 0, 0} : TVec3{0, 1, 0};
  return Normalize(Cross(a, axis));
}

TMat4 TMat4::operator*(const TMat4& b) const {
  TMat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      // r = this x b: row `row` of this times column c of b, read through the column-major
      // accessor.
      for (int k = 0; k < 4; ++k) s += (*this)(row, k) * b(k, c);
      r(row, c) = s;
    }
  return r;
}

TVec3 TMat4::Transform_Point(const TVec3& p) const {
  const TMat4& a = *this;
  const double x = a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3);
  const double y = a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3);
  const double z = a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3);
  const double w = a(3, 0) * p.x + a(3, 1) * p.y + a(3, 2) * p.z + a(3, 3);
  // Divides only when w is neither 0 nor 1; for w == 0 the coordinates come back undivided.
  return w != 0 && w != 1 ? TVec3{x / w, y / w, z / w} : TVec3{x, y, z};
}

TVec3 TMat4::Transform_Vector(const TVec3& v) const {
  const TMat4& a = *this;
  // The translation column and the bottom row are ignored, so only the 3x3 part acts on a
  // direction.
  return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z, a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
          a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
}

TMat4 TMat4::Translation(const TVec3& t) {
  TMat4 r;
  r(0, 3) = t.x;
  r(1, 3) = t.y;
  r(2, 3) = t.z;
  return r;
}

TMat4 TMat4::Scaling(const TVec3& s) {
  TMat4 r;
  r(0, 0) = s.x;
  r(1, 1) = s.y;
  r(2, 2) = s.z;
  return r;
}

TMat4 TMat4::Basis(const TVec3& x, const TVec3& y, const TVec3& z) {
  TMat4 r;
  const TVec3 axes[3] = {x, y, z};
  for (int c = 0; c < 3; ++c) {
    r(0, c) = axes[c].x;
    r(1, c) = axes[c].y;
    r(2, c) = axes[c].z;
  }
  return r;
}

TMat4 TMat4::Perspective(double fovy_degrees, double aspect, double z_near, double z_far) {
  // Half of fovy in radians; f is its cotangent, 1 for 90 degrees.
  const double f = 1.0 / std::tan(fovy_degrees * Pi / 360.0);
  TMat4 r;
  r(0, 0) = f / aspect;
  r(1, 1) = f;
  // Maps eye depth -z_near to -1 and -z_far to +1; r(3, 2) = -1 puts -z into w for the divide.
  r(2, 2) = (z_far + z_near) / (z_near - z_far);
  r(2, 3) = 2 * z_far * z_near / (z_near - z_far);
  r(3, 2) = -1;
  r(3, 3) = 0;
  return r;
}

TMat4 TMat4::Look_At(const TVec3& eye, const TVec3& target, const TVec3& up) {
  const TVec3 f = Normalize(target - eye);
  // Zero when up is parallel to the view direction; TCamera::View_Up avoids passing such an up.
  const TVec3 s = Normalize(Cross(f, up));
  const TVec3 u = Cross(s, f);
  TMat4 r;
  // The eye looks down -Z; the last column moves the eye to the origin.
  const TVec3 rows[3] = {s, u, -f};
  for (int i = 0; i < 3; ++i) {
    r(i, 0) = rows[i].x;
    r(i, 1) = rows[i].y;
    r(i, 2) = rows[i].z;
    r(i, 3) = -Dot(rows[i], eye);
  }
  return r;
}

// ---------------------------------------------------------------------------------------------------
// Nodes

TVec3 TScene_Node::Right() const { return Cross(Normalize(Direction), Normalize(Up)); }

TMat4 TScene_Node::Local_Matrix() const {
  const TVec3 z = Normalize(Direction);
  // Up is not assumed to be perpendicular to Direction: y is rebuilt from z and x, so the basis is
  // always orthonormal.
  TVec3 x = Cross(Normalize(Up), z);
  if (Length(x) < 1e-12) x = Any_Perpendicular(z);
  x = Normalize(x);
  const TVec3 y = Cross(z, x);
  // Scale acts first, then the rotation, then the translation.
  return TMat4::Translation(Position) * TMat4::Basis(x, y, z) * TMat4::Scaling(Scale);
}

TMat4 TScene_Node::Absolute_Matrix() const {
  // Recurses through every ancestor on each call.
  return parent_ ? parent_->Absolute_Matrix() * Local_Matrix() : Local_Matrix();
}

TVec3 TScene_Node::Absolute_Position() const {
  // Position is given in the parent's frame, so only the parent's matrix applies to it.
  return parent_ ? parent_->Absolute_Matrix().Transform_Point(Position) : Position;
}

TVec3 TScene_Node::Absolute_Up() const {
  return parent_ ? Normalize(parent_->Absolute_Matrix().Transform_Vector(Up)) : Normalize(Up);
}

TVec3 TScene_Node::Local_To_Scene(const TVec3& p) const { return Absolute_Matrix().Transform_Point(p); }

// Right is direction x up, the opposite of the local matrix's X axis (up x direction).
void TScene_Node::Slide(double distance) { Position = Position + Normalize(Right()) * distance; }
void TScene_Node::Lift(double distance) { Position = Position + Normalize(Up) * distance; }
void TScene_Node::Move(double distance) { Position = Position + Normalize(Direction) * distance; }

void TScene_Node::Pitch(double degrees) {
  // Both vectors turn about the node's X axis, so the angle between them stays the same.
  const TVec3 axis = Cross(Up, Direction);
  Direction = Rotate_About(Direction, axis, degrees);
  Up = Rotate_About(Up, axis, degrees);
}
void TScene_Node::Turn(double degrees) { Direction = Rotate_About(Direction, Up, degrees); }
void TScene_Node::Roll(double degrees) { Up = Rotate_About(Up, Direction, degrees); }
void TScene_Node::Reset_Rotation() {
  Direction = {0, 0, 1};
  Up = {0, 1, 0};
}

// ---------------------------------------------------------------------------------------------------
// Cameras

double TCamera::Field_Of_View() const {
  // A focal length of zero or less falls back to 200: 2 atan(50 / 200) is about 28.07 degrees.
  const double f = Focal_Length > 0 ? Focal_Length : 200;
  return 2.0 * std::atan(50.0 / f) * 180.0 / Pi;
}

TVec3 TCamera::Target_Position() const {
  // Without a target, a point one unit along Direction, which is used as stored and not carried
  // through the parent's matrix.
  return Target ? Target->Absolute_Position() : Absolute_Position() + Normalize(Direction);
}

TVec3 TCamera::View_Up() const {
  const TVec3 f = Normalize(Target_Position() - Absolute_Position());
  const TVec3 up = Absolute_Up();
  // An up parallel to the view direction would make Look_At's side axis zero.
  return Length(Cross(f, up)) < 1e-6 ? Any_Perpendicular(f) : up;
}

TMat4 TCamera::View_Matrix() const { return TMat4::Look_At(Absolute_Position(), Target_Position(), View_Up()); }

TMat4 TCamera::Projection_Matrix(int width, int height) const {
  const double aspect = height > 0 && width > 0 ? double(width) / double(height) : 1.0;
  // The near plane is fixed at 1; a depth of 1 or less falls back to 10000.
  TMat4 p = TMat4::Perspective(Field_Of_View(), aspect, 1.0, Depth_Of_View > 1 ? Depth_Of_View : 10000);
  const double s = Scene_Scale > 0.01 ? Scene_Scale : 0.01;
  // Scaling applied after the projection multiplies the clip x and y by s, which zooms; s never
  // goes below 0.01.
  return TMat4::Scaling({s, s, 1}) * p;
}

}  // namespace qrn
