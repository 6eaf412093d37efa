// The image viewer frame: the cells, the update bracket, layouts and the active cell, the properties of the
// active cell, rendering, rotate and flip. Its input is in Image_Viewer_Frame_Mouse.cpp.

#include "app/image_viewer/Image_Viewer_Frame_Unit.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

#include "app/study/File_Interface_Unit.h"
#include "app/image_viewer/Image_Canvas_Unit.h"
#include "components/OXT_Control_Panel_Unit.h"
#include "platform/Align_Unit.h"
#include "platform/System_Colors.h"

namespace qrn {

namespace {

// A cell's scroll bar: a dark handle on a light track, so that the handle reads as the shown part of the
// picture (the style's light handle beside its darker track reads the other way round).
class TCell_Scroll_Bar : public QScrollBar {
 public:
  explicit TCell_Scroll_Bar(Qt::Orientation orientation) : QScrollBar(orientation) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    QScrollBar::paintEvent(event);  // the arrows
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Lets the style draw the whole bar first, which gives the arrows. It then paints over the
    // groove in the palette's Base colour and the handle in Dark with a Shadow outline. A disabled
    // bar, or one without a handle, shows only the light groove.
    const QRect groove = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    QPainter p(this);
    p.fillRect(groove, palette().color(QPalette::Base));
    if (!isEnabled() || handle.isEmpty()) return;
    p.fillRect(handle, palette().color(QPalette::Dark));
    p.setPen(palette().color(QPalette::Shadow));
    // With a one-pixel pen, drawRect covers one pixel past the right and bottom edges, so the
    // rectangle is shrunk by one to keep the outline inside the handle.
    p.drawRect(handle.adjusted(0, 0, -1, -1));
  }
};

}  // namespace

namespace {

// Picks the display extent along axis 0, 1 or 2, which are X, Y and Z. Any other axis yields 0,
// which Render_Active_Cell turns into an empty bitmap.
int32_t Display_Dimension(const T_DICOM_Data& d, int axis) {
  const int32_t dims[3] = {d.Display_Dimension_X, d.Display_Dimension_Y, d.Display_Dimension_Z};
  return axis >= 0 && axis < 3 ? dims[axis] : 0;
}

constexpr TColor Active_Cell_Color = 0x0020FFFF;

// The window the cells start from: the study's own (never what the shared slider holds for another
// viewer); without a study the 8-bit range the controls show then.
TLevel_Window First_Window(const T_DICOM_Data* d) {
  // Every preset is -1, so Study_Level_Window falls back to the range: 0..255 gives window 256 and
  // level 128.
  static constexpr int32_t none[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  return d ? Study_Level_Window(d->Level_Presets, d->Window_Presets, d->Minimum_Value, d->Maximum_Value)
           : Study_Level_Window(none, none, 0, 255);
}

}  // namespace

// Builds a fixed tree: the client panel holds four row panels, and cell i sits in row i / 4 at
// column i % 4 (cell 6 is "1_2"). Each cell is a bevelled panel around a scroll area around a
// canvas with three layers. Everything starts hidden, and the closing Set_Layout_Kind(1) shows the
// first layout; its early return does not fire because Layout_Kind_ starts at 0.
TImage_Viewer_Frame::TImage_Viewer_Frame(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  Set_Control_Color(this, clBlack);
  Attach_Standard_Align(this);

  Display_0_P = new TOXT_Control_Panel(this);
  Display_0_P->setObjectName(QStringLiteral("Display_0_P"));
  Display_0_P->Set_BevelOuter(bvNone);
  Display_0_P->Set_Color(clBlack);
  Display_0_P->Set_AlignClients(ccaVertical);
  Display_0_P->Set_Align(alClient);

  for (int r = 0; r < 4; ++r) {
    auto* row = new TOXT_Control_Panel(Display_0_P);
    row->setObjectName(QStringLiteral("Display_1_%1_P").arg(r));
    row->Set_BevelOuter(bvNone);
    row->Set_Color(clBlack);
    row->Set_AlignClients(ccaHorizontal);
    row->hide();
    row->Set_Align(alClient);
    Row_Panels[size_t(r)] = row;
  }

  for (int i = 0; i < Image_Viewer_Cell_Count; ++i) {
    TImage_Viewer_Cell& cell = Cells[size_t(i)];
    const QString id = QStringLiteral("%1_%2").arg(i / 4).arg(i % 4);
    auto* panel = new TOXT_Control_Panel(Row_Panels[size_t(i / 4)]);
    panel->setObjectName(QStringLiteral("Display_1_") + id + QStringLiteral("_P"));
    panel->Set_BevelOuter(bvRaised);
    panel->Set_BevelInner(bvLowered);
    panel->Set_AlignClients(ccaHorizontal);
    for (int m = 0; m < 4; ++m) panel->Set_Layout_Value(m, 3);
    panel->hide();
    panel->Set_Align(alClient);

    auto* box = new QScrollArea(panel);
    box->setObjectName(QStringLiteral("Display_1_") + id + QStringLiteral("_SB"));
    box->setFrameShape(QFrame::NoFrame);
    box->setAlignment(Qt::AlignCenter);
    // Not resizable, so the canvas keeps the size Apply_Zoom gives it and the box scrolls; only
    // Fit_Image turns resizing on.
    box->setWidgetResizable(false);
    Set_Control_Color(box, clBtnShadow);
    Set_Control_Color(box->viewport(), clBtnShadow);
    box->setHorizontalScrollBar(new TCell_Scroll_Bar(Qt::Horizontal));
    box->setVerticalScrollBar(new TCell_Scroll_Bar(Qt::Vertical));
    box->viewport()->setAutoFillBackground(true);
    Set_Align(box, alClient);

    auto* image = new TImage_Canvas();
    image->setObjectName(QStringLiteral("Display_1_") + id + QStringLiteral("_I"));
    Set_Control_Color(image, clBtnShadow);
    image->resize(0, 0);
    box->setWidget(image);

    cell.Panel = panel;
    cell.Scroll_Box = box;
    cell.Image = image;
    cell.Grid_Layer = image->Add_Layer();
    cell.Grid_Layer->Linear = true;
    cell.Measure_Layer = image->Add_Layer();
    cell.Band_Layer = image->Add_Layer();
    cell.Measure_Ready = false;

    // The frame's eventFilter sees the events of the panel, the box, its viewport and the canvas
    // alike, so a click anywhere in a cell reaches the frame.
    panel->installEventFilter(this);
    box->installEventFilter(this);
    box->viewport()->installEventFilter(this);
    image->installEventFilter(this);
  }
  Set_Layout_Kind(1);
}

TImage_Viewer_Frame::~TImage_Viewer_Frame() = default;

int32_t TImage_Viewer_Frame::Slice_Count(TSlice_Kind kind) const { return study_ ? study_->Slice_Count(kind) : 0; }

// ---------------------------------------------------------------------------------------------------
// Update bracket, initialisation, layout, active cell

void TImage_Viewer_Frame::Begin_Update() {
  // Brackets nest by count; Updating_ stays true until the outermost End_Update.
  ++Update_Count;
  Updating_ = true;
}

void TImage_Viewer_Frame::End_Update() {
  // An End_Update without a matching Begin_Update leaves the count at zero instead of going
  // negative.
  --Update_Count;
  if (Update_Count < 1) {
    Update_Count = 0;
    Updating_ = false;
  }
}

// Runs with Updating_ set, so Set_Active_Cell and the setters do not render half-reset cells. The
// one render comes from Set_Position at the end, after the flag is cleared and the count is reset.
void TImage_Viewer_Frame::Init_Cells() {
  Updating_ = true;
  Measuring = false;
  // Without a study the pixel type is 5, and a type past the table gets LUT kind 0.
  const TPixel_Type type = study_ ? study_->Get_Pixel_Type() : 5;
  TImage_View view;
  const TLevel_Window first = First_Window(study_);
  view.Level = first.Level;
  view.Window = first.Window;
  view.LUT_Kind = type < Pixel_Type_Count ? Pixel_Type_LUT_Kinds[type] : 0;
  for (TImage_Viewer_Cell& cell : Cells) {
    cell.View = view;
    cell.Measure_Ready = false;
  }
  // Every cell, shown or hidden, loses its bitmap, fit mode and visible layers, so no cell keeps a
  // picture of the previous study.
  for (int i = Image_Viewer_Cell_Count - 1; i >= 0; --i) {
    TImage_Viewer_Cell& cell = Cells[size_t(i)];
    cell.Image->Bitmap().Set_Size(0, 0);
    cell.Image->Set_Fit_Mode(false);
    cell.Scroll_Box->setWidgetResizable(false);
    cell.Image->resize(0, 0);
    for (const auto& layer : cell.Image->Layers()) layer->Set_Visible(false);
    cell.Image->Changed();
  }
  const int32_t samples = study_ ? study_->Samples_Per_Pixel : 0;
  // Other sample counts keep the grid colour left from before.
  if (samples == 1)
    Grid_Color = 0x800000FF;
  else if (samples == 3)
    Grid_Color = 0x80FFFFFF;
  Set_Active_Cell(0);
  Updating_ = false;
  Update_Count = 0;
  // The middle slice of the active cell's orientation: 120 slices gives position 60.
  if (study_ && Active()) Set_Position(Slice_Count(Active()->View.Slice_Kind) / 2);
}

void TImage_Viewer_Frame::Set_Layout_Kind(uint8_t kind) {
  // Kinds outside the table, and the current kind, are ignored.
  if (kind == Layout_Kind_ || kind >= Image_Viewer_Layout_Count) return;
  Layout_Kind_ = kind;
  Display_0_P->hide();
  for (TImage_Viewer_Cell& cell : Cells) cell.Panel->hide();
  for (int i = 0; i < Image_Viewer_Cell_Count; ++i) {
    if (!Layout_Table[kind][i]) continue;
    QWidget* panel = Cells[size_t(i)].Panel;
    // Each shown panel is moved just past its row's right edge before it is shown, so the panels
    // line up in index order. Rows are likewise moved below the client panel and shown top to
    // bottom, and only rows with a shown cell take space.
    panel->move(panel->parentWidget()->width() + 1, panel->y());  // appended at the right end
    panel->show();
  }
  for (int r = 3; r >= 0; --r) Row_Panels[size_t(r)]->hide();
  for (int r = 0; r < 4; ++r) {
    bool used = false;
    for (int c = 0; c < 4; ++c) used = used || !Cells[size_t(r * 4 + c)].Panel->isHidden();
    if (!used) continue;
    QWidget* row = Row_Panels[size_t(r)];
    row->move(row->x(), Display_0_P->height() + 1);  // appended at the bottom
    row->show();
  }
  // If the new layout hides the active cell, cell 0 becomes active; for example cell 5 when going
  // to one cell.
  if (Active_Cell < 0 || Cells[size_t(Active_Cell)].Panel->isHidden()) Set_Active_Cell(0);
  Display_0_P->show();
}

void TImage_Viewer_Frame::Set_Active_Cell(int32_t index) {
  // Out-of-range indexes and the current cell are ignored. The old cell's panel returns to the
  // face colour and the new one takes the highlight.
  if (index == Active_Cell || index < 0 || index >= Image_Viewer_Cell_Count) return;
  const int32_t previous = Active_Cell;
  if (previous >= 0) Cells[size_t(previous)].Panel->Set_Color(clBtnFace);
  Cells[size_t(index)].Panel->Set_Color(Active_Cell_Color);
  Active_Cell = index;
  TImage_Viewer_Cell& cell = Cells[size_t(index)];
  // A cell never shown yet (position -1) starts as a copy of the cell left, turn included, and is
  // rendered at once. On the first call there is no cell to copy from, since Active_Cell is still
  // -1.
  if (cell.View.Position == -1 && study_ && previous >= 0) {
    cell.View = Cells[size_t(previous)].View;
    Render_Active_Cell();
  }
  // The status bar names the slice of the cell now chosen.
  if (study_) Port().Show_Current_Index();
}

TImage_Canvas* TImage_Viewer_Frame::Get_Active_Image() const { return Active() ? Active()->Image : nullptr; }

// ---------------------------------------------------------------------------------------------------
// Properties of the active cell

TImage_View TImage_Viewer_Frame::View() const { return Active() ? Active()->View : TImage_View{}; }

// The order matters. The slice kind comes before the position because both clamp the position to
// the slice count of the current kind. The zoom comes after the position because Set_Zoom_Factor
// does nothing until a render has filled the bitmap.
void TImage_Viewer_Frame::Set_View(const TImage_View& view) {
  Set_Slice_Kind(view.Slice_Kind);
  Set_Position(view.Position);
  Set_Zoom_Factor(view.Zoom);
  Set_Interpolated_Enabled(view.Interpolated);
  Set_Grid_Enabled(view.Grid);
  Set_Level(view.Level);
  Set_Window(view.Window);
  Set_LUT_Kind(view.LUT_Kind);
  Set_Inverted_Color(view.Inverted);
}

TSlice_Kind TImage_Viewer_Frame::Slice_Kind() const { return Active() ? Active()->View.Slice_Kind : 4; }

void TImage_Viewer_Frame::Set_Slice_Kind(TSlice_Kind value) {
  TImage_Viewer_Cell* cell = Active();
  // A study that is not a volume has no coronal or sagittal slices to show.
  if (study_ && !study_->Is_Volume) value = 0;
  // Kinds above 2, and the current kind, change nothing.
  if (!cell || value > 2 || value == cell->View.Slice_Kind) return;
  cell->View.Slice_Kind = value;
  // Keeps the position inside the new orientation: position 300 with 200 coronal slices becomes
  // 199.
  cell->View.Position = std::min(cell->View.Position, Slice_Count(value) - 1);
  // A turn or flip belongs to the orientation it was given in.
  cell->View.Turn = {};
  cell->Measure_Ready = false;
  Render_Active_Cell();
  Port().Show_Current_Index();
}

int32_t TImage_Viewer_Frame::Position() const { return Active() ? Active()->View.Position : -1; }

void TImage_Viewer_Frame::Set_Position(int32_t value) {
  TImage_Viewer_Cell* cell = Active();
  if (!cell) return;
  // A slice outside the orientation (a stored position of another study) shows the nearest one.
  value = std::clamp(value, -1, std::max(-1, Slice_Count(cell->View.Slice_Kind) - 1));
  if (value == cell->View.Position) return;
  cell->View.Position = value;
  Render_Active_Cell();
  Port().Show_Current_Index();
}

double TImage_Viewer_Frame::Zoom_Factor() const { return Active() ? Active()->View.Zoom : -1.0; }

void TImage_Viewer_Frame::Set_Zoom_Factor(double value) {
  TImage_Viewer_Cell* cell = Active();
  // An empty bitmap, with nothing rendered yet, has nothing to zoom, so the zoom is not stored
  // either.
  if (!cell || cell->Image->Bitmap().Empty()) return;
  cell->View.Zoom = Sanitize_Zoom(value);
  cell->Image->Begin_Update();
  // Image_Fit_Zoom marks fit mode; any other value is a fixed percentage shown with scroll bars.
  if (cell->View.Zoom != Image_Fit_Zoom) {
    cell->Image->Set_Fit_Mode(false);
    cell->Scroll_Box->setWidgetResizable(false);
    Apply_Zoom(*cell);
  } else {
    Fit_Image(*cell);
  }
  cell->Image->End_Update();
}

bool TImage_Viewer_Frame::Interpolated_Enabled() const { return Active() ? Active()->View.Interpolated : false; }

void TImage_Viewer_Frame::Set_Interpolated_Enabled(bool value) {
  Set_Active_Setting(&TImage_View::Interpolated, value);
}

bool TImage_Viewer_Frame::Grid_Enabled() const { return Active() ? Active()->View.Grid : false; }

void TImage_Viewer_Frame::Set_Grid_Enabled(bool value) { Set_Active_Setting(&TImage_View::Grid, value); }

int32_t TImage_Viewer_Frame::Level() const { return Active() ? Active()->View.Level : -1; }

void TImage_Viewer_Frame::Set_Level(int32_t value) { Set_Active_Setting(&TImage_View::Level, value); }

int32_t TImage_Viewer_Frame::Window() const { return Active() ? Active()->View.Window : -1; }

void TImage_Viewer_Frame::Set_Window(int32_t value) { Set_Active_Setting(&TImage_View::Window, value); }

uint8_t TImage_Viewer_Frame::LUT_Kind() const { return Active() ? Active()->View.LUT_Kind : 3; }

void TImage_Viewer_Frame::Set_LUT_Kind(uint8_t value) { Set_Active_Setting(&TImage_View::LUT_Kind, value); }

bool TImage_Viewer_Frame::Inverted_Color() const { return Active() ? Active()->View.Inverted : false; }

void TImage_Viewer_Frame::Set_Inverted_Color(bool value) { Set_Active_Setting(&TImage_View::Inverted, value); }

// ---------------------------------------------------------------------------------------------------
// Rendering

void TImage_Viewer_Frame::Apply_Zoom(TImage_Viewer_Cell& cell) {
  const TBitmap32& bmp = cell.Image->Bitmap();
  // The canvas takes the bitmap size times the zoom percentage, rounded down: 512 pixels at 150
  // gives 768.
  const QSize size(Zoomed_Extent(bmp.Width(), cell.View.Zoom), Zoomed_Extent(bmp.Height(), cell.View.Zoom));
  if (cell.Image->size() != size) cell.Image->resize(size);
  Image_SB_Resize(cell.Scroll_Box);
}

// Lets the box size the canvas to its viewport, then stores the zoom the fit gives. A 400 x 300
// viewport with a 512 x 512 bitmap is height-bound, so the zoom is 300 * 100 / 512, about 58.6.
void TImage_Viewer_Frame::Fit_Image(TImage_Viewer_Cell& cell) {
  cell.Image->Set_Fit_Mode(true);
  cell.Scroll_Box->setWidgetResizable(true);
  cell.Image->resize(cell.Scroll_Box->viewport()->size());
  Image_SB_Resize(cell.Scroll_Box);
  // A hidden cell has no size of its own to fit: it is fitted when it is shown.
  const TBitmap32& bmp = cell.Image->Bitmap();
  cell.View.Zoom = cell.Scroll_Box->isVisible()
                       ? Fit_Zoom(cell.Image->width(), cell.Image->height(), bmp.Width(), bmp.Height())
                       : Image_Fit_Zoom;
}

void TImage_Viewer_Frame::Update_Grid(TImage_Viewer_Cell& cell) {
  TImage_Layer* layer = cell.Grid_Layer;
  double sx = study_ ? study_->Get_Plane_Scale_X(cell.View.Slice_Kind) : 0.0;
  double sy = study_ ? study_->Get_Plane_Scale_Y(cell.View.Slice_Kind) : 0.0;
  // A quarter turn swaps the picture's axes, so the grid spacing swaps with them.
  if (cell.View.Turn.Transposed()) std::swap(sx, sy);
  // There is no grid without the setting, or with a scale that is zero, negative or NaN.
  if (!cell.View.Grid || !(sx > 0.0) || !(sy > 0.0)) {
    layer->Set_Visible(false);
    return;
  }
  const TBitmap32& bmp = cell.Image->Bitmap();
  const int32_t w = bmp.Width(), h = bmp.Height();
  layer->Begin_Update();
  layer->Set_Visible(true);
  layer->Bitmap.Set_Size(w, h);  // cleared to transparent
  layer->Set_Location(QRectF(0, 0, w, h));
  // Columns are set pixel by pixel down the height, and rows are filled a scan line at a time.
  // Crossings simply get the colour twice.
  for (int32_t x : Grid_Columns(w, sx))
    for (int32_t y = 0; y < h; ++y) layer->Bitmap.Set_Pixel(x, y, Grid_Color);
  for (int32_t y : Grid_Rows(h, sy)) std::fill(layer->Bitmap.Scan_Line(y), layer->Bitmap.Scan_Line(y) + w, Grid_Color);
  layer->End_Update();
}

void TImage_Viewer_Frame::Render_Active_Cell() {
  TImage_Viewer_Cell* cell = Active();
  // Nothing is drawn inside an update bracket. The steps run in order: the colour table from the
  // view, the bitmap sized to the plane, the slice drawn through the table, the stored turn
  // applied, zoom or fit on the turned size, then the grid.
  if (Updating_ || !cell) return;
  TImage_Canvas* image = cell->Image;
  // Without a study the cell collapses to an empty canvas.
  if (!study_) {
    image->Set_Fit_Mode(false);
    cell->Scroll_Box->setWidgetResizable(false);
    image->resize(0, 0);
    Image_SB_Resize(cell->Scroll_Box);
    return;
  }
  image->Begin_Update();
  image->Set_Interpolated(cell->View.Interpolated);
  const TImage_View& view = cell->View;
  Build_Color_LUT(cell->LUT, view.LUT_Kind, study_->Get_Pixel_Type(), view.Level, view.Window, view.Inverted,
                  study_->Signed_Data);

  const auto axes = Get_Plane_Axes(view.Slice_Kind);
  // Negative dimensions count as 0.
  const int32_t w = std::max(0, Display_Dimension(*study_, axes.first));
  const int32_t h = std::max(0, Display_Dimension(*study_, axes.second));
  TBitmap32& bmp = image->Bitmap();
  if (bmp.Width() != w || bmp.Height() != h) bmp.Set_Size(w, h);
  study_->Get_Slice_Bitmap(view.Slice_Kind, view.Position, bmp, cell->LUT);
  // A rotation or flip of this cell is applied again to each freshly drawn slice.
  view.Turn.Apply(bmp);

  // A fitted cell fits its new picture again (another orientation has another aspect), so its zoom stays
  // the percentage the picture is shown at.
  if (cell->View.Zoom == Image_Fit_Zoom || image->Fit_Mode())
    Fit_Image(*cell);
  else
    Apply_Zoom(*cell);

  Update_Grid(*cell);

  cell->Measure_Layer->Set_Visible(false);
  cell->Band_Layer->Set_Visible(false);
  // The measuring layers are sized to the bitmap only until something clears Measure_Ready, such
  // as a new study, slice kind or rotation.
  if (!cell->Measure_Ready) {
    for (TImage_Layer* layer : {cell->Measure_Layer, cell->Band_Layer}) {
      layer->Bitmap.Set_Size(bmp.Width(), bmp.Height());
      layer->Set_Location(QRectF(0, 0.5, bmp.Width(), bmp.Height()));
    }
    cell->Measure_Ready = true;
  }
  image->End_Update();
}

// Rotating and flipping release the grid and measuring and hide the layers before the bitmap turns.
TImage_Canvas* TImage_Viewer_Frame::Begin_Reorientation(TImage_Viewer_Cell& cell) {
  // Opens a canvas update that the caller must close with End_Update. Grid and measuring are
  // switched off together with their buttons.
  Port().Release_Grid_And_Measure_Buttons();
  cell.View.Grid = false;
  Measuring = false;
  TImage_Canvas* image = cell.Image;
  image->Begin_Update();
  for (const auto& layer : image->Layers()) layer->Set_Visible(false);
  return image;
}

void TImage_Viewer_Frame::Rotate(int direction) {
  TImage_Viewer_Cell* cell = Active();
  if (!cell) return;
  TImage_Canvas* image = Begin_Reorientation(*cell);
  // Any direction other than 0 counts as clockwise, in the view's turn and in the bitmap alike, so
  // later renders repeat the same turn.
  cell->View.Turn.Rotate(direction == 0 ? 0 : 1);
  Rotate_Bitmap(image->Bitmap(), direction == 0 ? 0 : 1);
  // The measuring layers follow the turned bitmap, so a new measurement lands where it is drawn.
  cell->Measure_Ready = false;
  for (TImage_Layer* layer : {cell->Measure_Layer, cell->Band_Layer}) {
    layer->Bitmap.Set_Size(image->Bitmap().Width(), image->Bitmap().Height());
    layer->Set_Location(QRectF(0, 0.5, image->Bitmap().Width(), image->Bitmap().Height()));
  }
  if (!image->Fit_Mode()) {
    // A fixed-zoom canvas only swaps its width and height.
    image->resize(image->height(), image->width());
  } else {
    // The turned picture fits its box at its own percentage.
    const double zoom = cell->View.Zoom;
    Fit_Image(*cell);
    // The zoom controls hear of the new fit only when the percentage changed.
    if (cell->View.Zoom != zoom) Port().Update_Zoom_Controls();
  }
  Image_SB_Resize(cell->Scroll_Box);
  image->End_Update();
}

void TImage_Viewer_Frame::Flip(int direction) {
  TImage_Viewer_Cell* cell = Active();
  if (!cell) return;
  TImage_Canvas* image = Begin_Reorientation(*cell);
  cell->View.Turn.Flip(direction == 0 ? 0 : 1);
  Flip_Bitmap(image->Bitmap(), direction == 0 ? 0 : 1);
  // A flip keeps the bitmap's size, so the canvas size stays as it is.
  Image_SB_Resize(cell->Scroll_Box);
  image->End_Update();
}

QWidget* TImage_Viewer_Frame::Get_Parent(QWidget* control) const { return control ? control->parentWidget() : nullptr; }

TImage_Canvas* TImage_Viewer_Frame::Get_Cell_Image(QWidget* panel) const {
  // A linear search over the 16 cells; a widget that is not a cell panel gives nullptr.
  for (const TImage_Viewer_Cell& cell : Cells)
    if (cell.Panel == panel) return cell.Image;
  return nullptr;
}

}  // namespace qrn
