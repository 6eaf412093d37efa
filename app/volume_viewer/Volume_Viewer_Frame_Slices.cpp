// The volume viewer's slice planes and small views: the slice textures, the crosshairs in the three small
// views below the 3D view, and the crosshair drags that move a slice through the main window's axis controls.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <algorithm>

#include "app/study/File_Interface_Unit.h"
#include "app/image_viewer/Image_Canvas_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"
#include "scene/Scene_Unit.h"

namespace qrn {

namespace {

// Builds a plain widget that paints its whole background in the given colour. The palette's Window
// colour is only drawn because auto-fill is switched on.
QWidget* Colour_Panel(QWidget* parent, const char* name, const QColor& colour) {
  auto* p = new QWidget(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->setAutoFillBackground(true);
  QPalette pal = p->palette();
  pal.setColor(QPalette::Window, colour);
  p->setPalette(pal);
  return p;
}

}  // namespace

// Lays out one row of three coloured panels and a histogram panel. Each panel has a 2-pixel
// coloured margin around a dark holder, and an image canvas floats inside the holder without a
// layout. Index k means 0 axial, 1 coronal and 2 sagittal in every per-slice array. The red, blue
// and green frames match the grid colours given in Build_Scene.
void TVolume_Viewer_Frame::Build_Small_Views() {
  auto* row = new QHBoxLayout(Small_View_Panel);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  const char* panel_names[3] = {"Axial_P", "Coronal_P", "Sagittal_P"};
  const char* holder_names[3] = {"Axial_Image_P", "Coronal_Image_P", "Sagittal_Image_P"};
  const char* image_names[3] = {"Axial_Image", "Coronal_Image", "Sagittal_Image"};
  const QColor colours[3] = {Qt::red, Qt::blue, QColor(0, 255, 0)};
  for (size_t k = 0; k < 3; ++k) {
    QWidget* panel = Colour_Panel(Small_View_Panel, panel_names[k], colours[k]);
    auto* margin = new QHBoxLayout(panel);
    margin->setContentsMargins(2, 2, 2, 2);
    QWidget* holder = Colour_Panel(panel, holder_names[k], palette().color(QPalette::Dark));
    margin->addWidget(holder);
    auto* view = new TImage_Canvas(holder);
    view->setObjectName(QString::fromLatin1(image_names[k]));
    view->Set_Interpolated(true);
    // The canvas starts at one pixel. Fit_Small_Views gives it its real size once a study is set.
    view->resize(1, 1);
    // This overlay layer carries the crosshair lines that Update_Slice_Lines draws over the slice
    // image.
    TImage_Layer* layer = view->Add_Layer();
    layer->Linear = false;
    layer->Set_Visible(true);
    // Two filters are needed: the canvas's mouse events drive the crosshair drags, and the
    // holder's resizes refit and recentre the views.
    view->installEventFilter(this);
    holder->installEventFilter(this);
    Small_Views[k] = view;
    Small_View_Holders[k] = holder;
    Slice_Layers[k] = layer;
    // Each panel has stretch 1 and the histogram a fixed 200 pixels, so the three views share the
    // remaining width equally.
    row->addWidget(panel, 1);
  }
  Histogram_P = Colour_Panel(Small_View_Panel, "Histogram_P", QColor(128, 0, 128));
  Histogram_P->setFixedWidth(200);
  row->addWidget(Histogram_P);
}

// Runs when the first holder is resized. Without a study there is nothing to fit.
void TVolume_Viewer_Frame::Display_1_1_PResize() {
  if (!Study()) return;
  Fit_Small_Views();
  Update_Volume_View();
}

// One zoom, computed from the first holder's size and all three display dimensions, is shared by
// the three views, so a voxel has the same on-screen size in each. The crosshair positions and the
// drag-to-slice conversion both read View_Zoom, so it must be set before they run.
void TVolume_Viewer_Frame::Fit_Small_Views() {
  const T_DICOM_Data* d = Study();
  if (!d) return;
  const QWidget* holder = Small_View_Holders[0];
  const int32_t dx = d->Display_Dimension_X, dy = d->Display_Dimension_Y, dz = d->Display_Dimension_Z;
  View_Zoom = Small_View_Zoom(holder->width(), holder->height(), dx, dy, dz);
  const std::array<TView_Size, 3> sizes = Small_View_Sizes(View_Zoom, dx, dy, dz);
  for (size_t k = 0; k < 3; ++k) {
    Small_Views[k]->resize(sizes[k].Width, sizes[k].Height);
    Centre_Small_View(k);
  }
}

// No layout: the holder must stay free to shrink below its view.
void TVolume_Viewer_Frame::Centre_Small_View(size_t k) {
  // Integer halves of the spare room centre the view. A view larger than its holder gets a
  // negative offset and is clipped evenly on both sides: for a holder 100 wide and a view 140
  // wide, x is -20.
  QWidget* view = Small_Views[k];
  const QWidget* holder = Small_View_Holders[k];
  view->move((holder->width() - view->width()) / 2, (holder->height() - view->height()) / 2);
}

// Turns slice index k into a scene coordinate on that slice's axis: axial sets z, coronal y and
// sagittal x. The study must exist; every caller checks this first.
void TVolume_Viewer_Frame::Place_Slice(size_t k) {
  const T_DICOM_Data* d = Study();
  const double at = d->Get_Scaled_Position(uint8_t(k), s_.Slice_Position[k]);
  TPlane* p = Slice_Planes[k];
  double* plane_axis[3] = {&p->Position.z, &p->Position.y, &p->Position.x};
  *plane_axis[k] = at;
  // The two grids of a slice sit 0.3 units on either side of the plane, so neither grid lies
  // exactly in the plane.
  for (size_t i = 0; i < 2; ++i) {
    TXYZ_Grid* g = Slice_Grids[k][i];
    double* grid_axis[3] = {&g->Position.z, &g->Position.y, &g->Position.x};
    *grid_axis[k] = at + (i == 0 ? 0.3 : -0.3);
  }
}

// The fast path for one slice: only its texture, and its line in the other two views, are rebuilt.
// Both views are repainted at once rather than queued. The Updating check comes before
// Pull_Settings so that inside an update group the frame keeps its own settings.
void TVolume_Viewer_Frame::Move_Slice(int32_t kind) {
  if (Updating) return;
  Pull_Settings();
  if (!Study() || kind < 0 || kind > 2) return;
  Place_Slice(size_t(kind));
  Update_Slice_Texture(kind);
  Update_Slice_Lines(kind);
  Small_Views[size_t(kind)]->repaint();
  Repaint_Now();
}

void TVolume_Viewer_Frame::Update_Slice_Textures() {
  if (Updating) return;
  Pull_Settings();
  if (!Study()) return;
  Redraw_Slices();
}

// The LUT is built once before the three renders. The lines are drawn only after all three
// renders, because each slice's line is drawn into the other views' layers.
void TVolume_Viewer_Frame::Redraw_Slices() {
  if (Updating || !Study()) return;
  Build_Slice_LUT();
  for (int32_t k = 0; k < 3; ++k) Render_Slice(k);
  for (int32_t k = 0; k < 3; ++k) Update_Slice_Lines(k);
  Invalidate();
}

// Creates the LUT on first use and rebuilds it from the current level, window, LUT kind and
// inversion on every call. Render_Slice dereferences slice_lut_, so this must run first.
void TVolume_Viewer_Frame::Build_Slice_LUT() {
  const T_DICOM_Data* d = Study();
  if (!slice_lut_) slice_lut_ = std::make_unique<TColor_LUT>();
  Build_Color_LUT(*slice_lut_, uint8_t(s_.LUT_Kind), d->Get_Pixel_Type(), s_.Level, s_.Window, s_.Color_Inversion,
                  d->Signed_Data);
}

void TVolume_Viewer_Frame::Update_Slice_Texture(int32_t kind) {
  if (Updating || !Study() || kind < 0 || kind > 2) return;
  Build_Slice_LUT();
  Render_Slice(kind);
}

// This has no guards: callers check the study and the range of kind, and build the LUT first. The
// slice bitmap is turned into texels sized to the texture edges set up in Setup_Volume_View. Only
// the dirty flag is set here; Upload_Slice_Textures hands the texels to GL later.
void TVolume_Viewer_Frame::Render_Slice(int32_t kind) {
  const T_DICOM_Data* d = Study();
  const size_t k = size_t(kind);
  TImage_Canvas* view = Small_Views[k];
  d->Get_Slice_Bitmap(uint8_t(kind), s_.Slice_Position[k], view->Bitmap(), *slice_lut_);
  view->Changed();
  const TBitmap32& b = view->Bitmap();
  slice_texels_[k] = Slice_Texture_Texels(b.Bits(), b.Width(), b.Height(), Texture_Width[k], Texture_Height[k],
                                          Slice_Texel_Alpha(s_.Slice_Transparency_Enabled, s_.Slice_Transparency));
  slice_texture_dirty_[k] = true;
}

// Converts each slice index to a pixel line with that axis's dimension and scale and the shared
// zoom. The order is axial on Z, coronal on Y and sagittal on X. Without a study the crosshair is
// default-constructed.
TView_Crosshair TVolume_Viewer_Frame::Crosshair(int32_t view) const {
  const T_DICOM_Data* d = Study();
  if (!d) return {};
  const auto& p = s_.Slice_Position;
  const std::array<int32_t, 3> lines = {Crosshair_Position(d->Dimension_Z, p[0], d->Scale_Z, View_Zoom),
                                        Crosshair_Position(d->Dimension_Y, p[1], d->Scale_Y, View_Zoom),
                                        Crosshair_Position(d->Dimension_X, p[2], d->Scale_X, View_Zoom)};
  return Small_View_Crosshair(view, lines, s_.Slice_Visible);
}

void TVolume_Viewer_Frame::Update_Slice_Lines(int32_t kind) {
  // The layers cover their views, each layer pixel on one view pixel: the layer's place in bitmap
  // coordinates is the whole view, so a one-pixel line is never lost to a stretch.
  for (size_t v = 0; v < 3; ++v) {
    TImage_Layer* layer = Slice_Layers[v];
    const TImage_Canvas* view = Small_Views[v];
    // Before the early return, every call keeps all three layer bitmaps at their views' pixel
    // size, even while updating or without a study.
    if (layer->Bitmap.Width() != view->width() || layer->Bitmap.Height() != view->height())
      layer->Bitmap.Set_Size(view->width(), view->height());
    const TDrawn_Rect r = view->Drawn();
    const double bw = view->Bitmap().Width(), bh = view->Bitmap().Height();
    // Places the layer in bitmap coordinates so that it spans the whole view. For a 256-wide
    // bitmap drawn at Left 22 with Width 512 in a view 556 wide, the layer's left is -22*256/512 =
    // -11 and its width 556*256/512 = 278.
    if (r.Width > 0 && r.Height > 0)
      layer->Set_Location(QRectF(-r.Left * bw / r.Width, -r.Top * bh / r.Height, view->width() * bw / r.Width,
                                 view->height() * bh / r.Height));
  }
  if (Updating || !Study() || kind < 0 || kind > 2) return;
  // The views in which this slice's line is drawn.
  static const int32_t redrawn[3][2] = {{1, 2}, {0, 2}, {0, 1}};
  // Moving the axial slice (0) redraws the coronal and sagittal layers. Each layer is cleared
  // first, so the old line is gone before the new crosshair is drawn.
  for (int32_t v : redrawn[kind]) {
    TImage_Layer* layer = Slice_Layers[size_t(v)];
    TBitmap32& b = layer->Bitmap;
    b.Fill(0);
    const TView_Crosshair c = Crosshair(v);
    if (!b.Empty()) {
      if (c.Horizontal.Visible) {
        // A row is filled in one pass through its scan line; the vertical line has to be set pixel
        // by pixel.
        TColor32* line = b.Scan_Line(Limit_To_View(c.Horizontal.Position, b.Height()));
        std::fill(line, line + b.Width(), c.Horizontal.Color);
      }
      if (c.Vertical.Visible) {
        const int32_t x = Limit_To_View(c.Vertical.Position, b.Width());
        for (int32_t y = 0; y < b.Height(); ++y) b.Set_Pixel(x, y, c.Vertical.Color);
      }
    }
    layer->Changed();
  }
}

// Works only on slots marked dirty, and the flag is cleared first so that a slot with no texels is
// not retried. Without texels or with a non-positive size, the plane loses its texture but the GL
// name is kept for reuse. A name is generated once per slot, and each upload reallocates its
// image.
void TVolume_Viewer_Frame::Upload_Slice_Textures() {
  for (size_t k = 0; k < 3; ++k) {
    if (!slice_texture_dirty_[k]) continue;
    slice_texture_dirty_[k] = false;
    GLuint& name = gl_->Slice_Texture[k];
    const std::vector<uint32_t>& texels = slice_texels_[k];
    if (texels.empty() || Texture_Width[k] <= 0 || Texture_Height[k] <= 0) {
      Slice_Planes[k]->Texture = 0;
      continue;
    }
    if (name == 0) glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Rows of 32-bit texels are always 4-byte aligned, so this alignment never pads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // 0xAARRGGBB words lie in memory as B, G, R, A.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Texture_Width[k], Texture_Height[k], 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 texels.data());
    // Unbinding leaves no texture bound for the GL code that runs after this.
    glBindTexture(GL_TEXTURE_2D, 0);
    Slice_Planes[k]->Texture = name;
  }
}

// ---------------------------------------------------------------------------------------------------
// Crosshair drags

bool TVolume_Viewer_Frame::Small_View_Event(int32_t view, QEvent* event) {
  // Returns true only when the event was used for a crosshair drag. The view's own visibility flag
  // goes with its crosshair into the hit tests.
  TImage_Canvas* canvas = Small_Views[size_t(view)];
  const bool own_visible = s_.Slice_Visible[size_t(view)];
  switch (event->type()) {
    case QEvent::MouseMove: {
      const auto* e = static_cast<QMouseEvent*>(event);
      const QPoint p = e->position().toPoint();
      // While a line is dragged, only the mouse coordinate across that line counts, chosen by
      // Along_X.
      if (drag_ && (e->buttons() & Qt::LeftButton)) {
        Set_Slice_From_Mouse(drag_->Along_X ? p.x() : p.y());
        return true;
      }
      // When not dragging, the cursor shows whether a press here would grab a line.
      if (Study() && Near_Crosshair(Crosshair(view), own_visible, p.x(), p.y()))
        canvas->setCursor(Qt::CrossCursor);
      else
        canvas->unsetCursor();
      return false;
    }
    case QEvent::MouseButtonPress: {
      const auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton || !Study()) return false;
      const QPoint p = e->position().toPoint();
      // Crosshair_Press returns the grabbed line, or nothing when the press missed. The press is
      // consumed only when a line was grabbed.
      drag_ = Crosshair_Press(Crosshair(view), own_visible, p.x(), p.y());
      if (drag_) canvas->setCursor(Qt::CrossCursor);
      return drag_.has_value();
    }
    case QEvent::MouseButtonRelease:
      // Only a left release that ends a running drag is consumed.
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton || !drag_) return false;
      drag_.reset();
      canvas->unsetCursor();
      return true;
    case QEvent::Leave:
      // During a drag the cross cursor stays even when the mouse leaves the view.
      if (!drag_) canvas->unsetCursor();
      return false;
    default: return false;
  }
}

// Converts a pixel coordinate into a zero-based slice index. The main window's axis control takes
// a one-based value, hence the +1. Without a study, without a drag, or when no index results,
// nothing changes.
void TVolume_Viewer_Frame::Set_Slice_From_Mouse(int32_t c) {
  const T_DICOM_Data* d = Study();
  if (!d || !drag_) return;
  // Sagittal slices run along X, coronal along Y, axial along Z.
  const int32_t kind = drag_->Slice_Kind;
  // Indexed by Slice_Kind in the same axial, coronal, sagittal order that Crosshair uses.
  const int32_t counts[3] = {d->Dimension_Z, d->Dimension_Y, d->Dimension_X};
  const double scales[3] = {d->Scale_Z, d->Scale_Y, d->Scale_X};
  const std::optional<int32_t> index = Slice_From_Mouse(c, counts[kind], View_Zoom, scales[kind]);
  if (index) Port().Set_Axis_Slice_Value(kind, *index + 1);
}

}  // namespace qrn
