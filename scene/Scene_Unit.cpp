// Drawing of the scene nodes and the scene viewer widget.

#define GL_GLEXT_PROTOTYPES 1
#include "scene/Scene_Unit.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <QFont>
#include <QPainter>
#include <QSurfaceFormat>
#include <cmath>

namespace qrn {

// Sets the default format for surfaces created afterwards; the fixed-function calls used here
// (glBegin, glPushAttrib) need the 2.1 compatibility profile.
void Set_Scene_Surface_Format() {
  QSurfaceFormat f = QSurfaceFormat::defaultFormat();
  f.setRenderableType(QSurfaceFormat::OpenGL);
  f.setVersion(2, 1);
  f.setProfile(QSurfaceFormat::CompatibilityProfile);
  f.setDepthBufferSize(24);
  f.setAlphaBufferSize(8);
  QSurfaceFormat::setDefaultFormat(f);
}

void TPlane::Render() {
  // Texture name 0 means there is no texture, and nothing is drawn.
  if (Texture == 0) return;
  // glPopAttrib at the end restores this state, so blending, culling and texturing do not carry
  // over to later nodes.
  glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, Texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // GL_TRANSFORM_BIT saves only the matrix mode, so the texture matrix gets its own push and pop.
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glLoadIdentity();
  glTranslated(0, Texture_Offset_Y, 0);
  glScaled(Texture_Scale_X, Texture_Scale_Y, 1);
  // GL_MODULATE multiplies each texel by this colour, so Alpha fades the whole plane.
  glColor4f(1, 1, 1, Alpha);
  // The quad is centred on the node's origin in its XY plane.
  const double w = Width / 2, h = Height / 2;
  glBegin(GL_QUADS);
  glTexCoord2d(0, 0);
  glVertex3d(-w, -h, 0);
  glTexCoord2d(1, 0);
  glVertex3d(w, -h, 0);
  glTexCoord2d(1, 1);
  glVertex3d(w, h, 0);
  glTexCoord2d(0, 1);
  glVertex3d(-w, h, 0);
  glEnd();
  glPopMatrix();
  glPopAttrib();
}

void TXYZ_Grid::Render() {
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_LINE_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glLineWidth(1);
  glColor4f(Line_Color.r, Line_Color.g, Line_Color.b, Line_Color.a);
  // The two axes of the plane (0 x, 1 y, 2 z).
  const int a = Parts == YZ ? 1 : 0, b = Parts == XY ? 1 : 2;
  auto get = [](const TVec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; };
  auto point = [&](double u, double w) {
    double p[3] = {0, 0, 0};
    p[a] = u;
    p[b] = w;
    glVertex3d(p[0], p[1], p[2]);
  };
  // A Step of zero or less falls back to 10; otherwise the loops below would never end.
  const double step = Step > 0 ? Step : 10;
  glBegin(GL_LINES);
  // The 1e-9 tolerance keeps the line at Max despite rounding in repeated sums: Min 0, Max 100 and
  // step 10 give 11 lines.
  for (double u = get(Min, a); u <= get(Max, a) + 1e-9; u += step) {
    point(u, get(Min, b));
    point(u, get(Max, b));
  }
  for (double w = get(Min, b); w <= get(Max, b) + 1e-9; w += step) {
    point(get(Min, a), w);
    point(get(Max, a), w);
  }
  glEnd();
  glPopAttrib();
}

void TLine_Set::Render() {
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glColor4f(Line_Color.r, Line_Color.g, Line_Color.b, Line_Color.a);
  glBegin(GL_LINE_STRIP);
  // One connected strip through Nodes in order.
  for (const TVec3& p : Nodes) glVertex3d(p.x, p.y, p.z);
  glEnd();
  glPopAttrib();
}

// ---------------------------------------------------------------------------------------------------
// Viewer

TScene_Viewer::TScene_Viewer(QWidget* parent) : QOpenGLWidget(parent) {}
TScene_Viewer::~TScene_Viewer() = default;

void TScene_Viewer::initializeGL() {}

void TScene_Viewer::Clear() {
  glClearColor(float(Background.redF()), float(Background.greenF()), float(Background.blueF()), 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void TScene_Viewer::Render_Scene(const TCamera& camera) {
  // Scaled by the device pixel ratio so the viewport covers the whole framebuffer.
  const qreal ratio = devicePixelRatioF();
  const int w = int(width() * ratio), h = int(height() * ratio);
  glViewport(0, 0, w, h);
  // Kept for Render_Node, which combines view_ with each node's matrix.
  projection_ = camera.Projection_Matrix(w, h);
  view_ = camera.View_Matrix();
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(projection_.m.data());
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glShadeModel(GL_SMOOTH);
  if (Root)
    for (const auto& child : Root->Children()) Render_Node(*child);
  ++frames_;
}

void TScene_Viewer::Render_Node(TScene_Node& node) {
  if (!node.Visible) return;
  // Each node loads a complete model-view from its absolute matrix instead of building on the
  // parent's.
  const TMat4 mv = view_ * node.Absolute_Matrix();
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(mv.m.data());
  node.Render();
  // Reached only for visible nodes, so a hidden node hides its whole subtree.
  for (const auto& child : node.Children()) Render_Node(*child);
}

void TScene_Viewer::paintGL() {
  // On_Paint replaces all scene drawing; the state reset below runs in either case.
  if (On_Paint) {
    On_Paint();
  } else {
    Clear();
    if (Camera) Render_Scene(*Camera);
  }
  // The state Qt's painter expects, and an opaque image.
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_TEXTURE_3D);
  glDisable(GL_TEXTURE_1D);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
  glBlendEquation(GL_FUNC_ADD);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  // Writes only the alpha channel, setting it to 1 so the image is opaque while its colours stay
  // as drawn.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Drawn with QPainter after the GL state reset, on top of the scene.
  if (Hud_Visible && !Hud_Text.isEmpty()) {
    QPainter p(this);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(112, 219, 147));
    p.drawText(QRect(8, 4, width() - 8, height() - 4), Qt::AlignLeft | Qt::AlignTop, Hud_Text);
  }
}

}  // namespace qrn
