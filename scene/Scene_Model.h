#pragma once
// Toolkit-free half of the scene layer: vectors, 4x4 matrices, scene nodes with position, direction, up
// and scale, and cameras with focal length and scene scale. The OpenGL drawing lives in Scene_Unit.

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace qrn {

struct TVec3 {
  double x = 0, y = 0, z = 0;
  TVec3 operator+(const TVec3& b) const { return {x + b.x, y + b.y, z + b.z}; }
  TVec3 operator-(const TVec3& b) const { return {x - b.x, y - b.y, z - b.z}; }
  TVec3 operator*(double s) const { return {x * s, y * s, z * s}; }
  TVec3 operator-() const { return {-x, -y, -z}; }
  bool operator==(const TVec3&) const = default;
};
double Dot(const TVec3& a, const TVec3& b);
TVec3 Cross(const TVec3& a, const TVec3& b);
double Length(const TVec3& a);
// a / |a|, or a itself when it is the zero vector.
TVec3 Normalize(const TVec3& a);
// Right-hand rotation of v about `axis` (any length, not 0) by `degrees`.
TVec3 Rotate_About(const TVec3& v, const TVec3& axis, double degrees);
// A unit vector perpendicular to a (not 0).
TVec3 Any_Perpendicular(const TVec3& a);

// Column-major 4x4 matrix, as OpenGL takes it: element (row r, column c) at m[c * 4 + r].
struct TMat4 {
  std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double operator()(int r, int c) const { return m[size_t(c * 4 + r)]; }
  double& operator()(int r, int c) { return m[size_t(c * 4 + r)]; }
  TMat4 operator*(const TMat4& b) const;
  TVec3 Transform_Point(const TVec3& p) const;  // with the perspective divide
  TVec3 Transform_Vector(const TVec3& v) const;
  static TMat4 Translation(const TVec3& t);
  static TMat4 Scaling(const TVec3& s);
  // Columns: the given axes (the rotation part of a node).
  static TMat4 Basis(const TVec3& x, const TVec3& y, const TVec3& z);
  // gluPerspective and gluLookAt.
  static TMat4 Perspective(double fovy_degrees, double aspect, double z_near, double z_far);
  static TMat4 Look_At(const TVec3& eye, const TVec3& target, const TVec3& up);
};

// A node of the scene tree. Local matrix = translation x rotation x scale; the rotation's axes are
// X = up x direction, Y = up, Z = direction. Children are owned.
class TScene_Node {
 public:
  explicit TScene_Node(std::string name = {}) : Name(std::move(name)) {}
  virtual ~TScene_Node() = default;

  std::string Name;
  TVec3 Position{0, 0, 0};
  TVec3 Direction{0, 0, 1};
  TVec3 Up{0, 1, 0};
  TVec3 Scale{1, 1, 1};
  bool Visible = true;

  template <typename T>
  T* Add(std::unique_ptr<T> child) {
    T* raw = child.get();
    raw->parent_ = this;
    children_.push_back(std::move(child));
    return raw;
  }
  TScene_Node* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<TScene_Node>>& Children() const { return children_; }

  // The node's axes in its parent's frame: right = direction x up (-X for the unrotated node).
  TVec3 Right() const;
  TMat4 Local_Matrix() const;
  TMat4 Absolute_Matrix() const;
  TVec3 Absolute_Position() const;
  TVec3 Absolute_Up() const;
  TVec3 Local_To_Scene(const TVec3& p) const;

  // Moves along the node's own right, up and direction axes.
  void Slide(double distance);
  void Lift(double distance);
  void Move(double distance);
  // Rotations about the node's own X (up x direction), up and direction axes, right-handed, in degrees.
  void Pitch(double degrees);
  void Turn(double degrees);
  void Roll(double degrees);
  void Reset_Rotation();

  // Draws the node itself with the model-view already set to its absolute matrix (the OpenGL node kinds
  // override it; a plain node is a grouping transform and draws nothing).
  virtual void Render() {}

 private:
  TScene_Node* parent_ = nullptr;
  std::vector<std::unique_ptr<TScene_Node>> children_;
};

// A camera looking at a target node. The focal length sets the vertical field of view,
// 2 atan(50 / focal length): 28 degrees at 200. The scene scale zooms the projection.
class TCamera : public TScene_Node {
 public:
  using TScene_Node::TScene_Node;
  const TScene_Node* Target = nullptr;
  double Focal_Length = 200;
  double Depth_Of_View = 10000;
  double Scene_Scale = 1;

  double Field_Of_View() const;
  // The up vector used for viewing: Up, or a perpendicular axis when Up is parallel to the view direction.
  TVec3 View_Up() const;
  TVec3 Target_Position() const;
  TMat4 View_Matrix() const;
  TMat4 Projection_Matrix(int width, int height) const;
};

}  // namespace qrn
