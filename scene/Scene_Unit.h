#pragma once
// The OpenGL scene layer: drawable nodes (textured planes, XYZ grids, line sets, direct-OpenGL objects)
// and the scene viewer, a QOpenGLWidget on an OpenGL 2.1 compatibility context that draws one tree
// depth-first in declared order and a HUD text on top.

#include <QColor>
#include <QOpenGLWidget>
#include <QString>
#include <cstdint>
#include <functional>

#include "scene/Scene_Model.h"

namespace qrn {

// Asks for the compatibility context the scene layer draws with; call before the QApplication exists.
void Set_Scene_Surface_Format();

struct TRGBA {
  float r = 1, g = 1, b = 1, a = 1;
};

// A dummy cube: a grouping transform, never drawn.
using TDummy_Cube = TScene_Node;

// A plane of Width x Height centred on its position in its local X-Y plane, one tile, no culling, with a
// 2D texture (modulating white) shown through a texture scale and offset, alpha blended. Without a
// texture it draws nothing.
class TPlane : public TScene_Node {
 public:
  using TScene_Node::TScene_Node;
  double Width = 1, Height = 1;
  uint32_t Texture = 0;
  double Texture_Scale_X = 1, Texture_Scale_Y = 1, Texture_Offset_Y = 0;
  float Alpha = 1;
  void Render() override;
};

// Grid lines in one plane of the node's frame (parts X-Y, X-Z or Y-Z) from Min to Max in Step.
class TXYZ_Grid : public TScene_Node {
 public:
  using TScene_Node::TScene_Node;
  enum TParts { XY, XZ, YZ } Parts = XY;
  TVec3 Min{0, 0, 0}, Max{0, 0, 0};
  double Step = 10;
  TRGBA Line_Color;
  void Render() override;
};

// Nodes drawn as one line strip.
class TLine_Set : public TScene_Node {
 public:
  using TScene_Node::TScene_Node;
  std::vector<TVec3> Nodes;
  TRGBA Line_Color;
  void Render() override;
};

// Runs its callback with the model-view set to the node's absolute matrix.
class TDirect_GL : public TScene_Node {
 public:
  using TScene_Node::TScene_Node;
  std::function<void()> On_Render;
  void Render() override {
    if (On_Render) On_Render();
  }
};

// The scene viewer. paintGL: On_Paint when set (it calls Render_Scene as often as it needs), else a
// clear and one Render_Scene with the camera; then the GL state is handed back to Qt with alpha 1 and the
// HUD text is drawn.
class TScene_Viewer : public QOpenGLWidget {
  Q_OBJECT
 public:
  explicit TScene_Viewer(QWidget* parent = nullptr);
  ~TScene_Viewer() override;

  TScene_Node* Root = nullptr;  // the tree drawn (not owned)
  TCamera* Camera = nullptr;
  QColor Background{0, 0, 0x20};
  std::function<void()> On_Paint;

  // HUD text at (8, 4), top-left, 16-px bold, white modulated by (0.439216, 0.858824, 0.576471).
  QString Hud_Text;
  bool Hud_Visible = false;

  // Clears colour and depth to the background colour.
  void Clear();
  // Sets projection and model-view for `camera` and draws the visible nodes of the tree in order.
  void Render_Scene(const TCamera& camera);
  // The model-view-projection of the last Render_Scene.
  const TMat4& View_Matrix() const { return view_; }
  const TMat4& Projection_Matrix() const { return projection_; }

  // Scene renders since the last reset (a stereo frame counts two).
  int64_t Frames_Rendered() const { return frames_; }
  void Reset_Frame_Count() { frames_ = 0; }

 protected:
  void initializeGL() override;
  void paintGL() override;

 private:
  void Render_Node(TScene_Node& node);
  TMat4 view_, projection_;
  int64_t frames_ = 0;
};

}  // namespace qrn
