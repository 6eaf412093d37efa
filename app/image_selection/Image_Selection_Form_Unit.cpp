/*
 * A dialog with one tab per orientation, in which the user picks a slice from a grid of thumbnails
 * for an image viewer cell. Each TThumbnail_Box scroll area paints only the panels in view, using
 * its Layout and Size; it fetches and scales previews on demand into a cache that it prunes. The
 * form holds the orientation in Slice_Kind and the slice in Selected_Index. On a page change the
 * form builds that page's sizes and colour table once; Arrange_Images then lays out the grid, sets
 * the scroll range and places the selection frame. OK or a double-click writes the orientation,
 * then the position, to the viewer.
 */
#include "app/image_selection/Image_Selection_Form_Unit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "app/study/File_Interface_Unit.h"
#include "app/image_viewer/Image_Canvas_Unit.h"
#include "app/image_viewer/Image_Viewer_Frame_Unit.h"
#include "app/common/Program_Glyphs.h"
#include "components/OXT_Control_Panel_Unit.h"
#include "components/OXT_Page_Control_Unit.h"
#include "components/OXT_Store_Unit.h"
#include "platform/Align_Unit.h"
#include "platform/Platform_Unit.h"
#include "platform/System_Colors.h"

namespace qrn {

namespace {

// The pen colour of the selection frames (the colour of the image viewer's active cell panel).
constexpr TColor Selection_Frame_Color = 0x0020FFFF;

TOXT_Control_Panel* Panel(QWidget* parent, const char* name, TAlign align, TBevelCut outer) {
  auto* p = new TOXT_Control_Panel(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->Set_Caption("");
  p->Set_BevelOuter(outer);
  p->Set_Align(align);
  return p;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The scroll box of a page

TThumbnail_Box::TThumbnail_Box(TImage_Selection_Form& form, uint8_t kind, QWidget* parent)
    : QAbstractScrollArea(parent), form_(form), kind_(kind) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  verticalScrollBar()->setTracking(true);
  verticalScrollBar()->setSingleStep(8);
  // Opaque, because paintEvent fills the whole viewport before drawing.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

int32_t TThumbnail_Box::Scroll() const { return verticalScrollBar()->value(); }

void TThumbnail_Box::Set_Scroll(int32_t value) { verticalScrollBar()->setValue(value); }

// The range stops where the last row's bottom meets the view's bottom. Content 500 high in a
// 200-high viewport gives 0 .. 300.
void TThumbnail_Box::Update_Range() {
  const int32_t page = viewport()->height();
  verticalScrollBar()->setPageStep(std::max(page, 1));
  verticalScrollBar()->setRange(0, std::max(0, Layout.Content_Height() - page));
  viewport()->update();
}

int32_t TThumbnail_Box::Thumbnail_At(QPoint p) const {
  // A viewport point becomes a content point by adding the scroll. x needs no change, since there
  // is no horizontal scrolling.
  const int32_t y = p.y() + Scroll();
  const int32_t index = Layout.Index_At(p.x(), y);
  if (index < 0) return -1;
  const TPanel_Rect panel = Layout.Panel(index);
  const int32_t ix = p.x() - panel.Left - Size.Image_Left, iy = y - panel.Top - Size.Image_Top;
  // Only a hit on the image itself counts, not one on the panel's border or on the space beside a
  // non-square image.
  return ix >= 0 && iy >= 0 && ix < Size.Image_Width && iy < Size.Image_Height ? index : -1;
}

// Thumbnails are made on first request and kept by index. Without a study or a colour table a null
// image is cached, and paintEvent then draws no picture for that panel.
const QImage& TThumbnail_Box::Thumbnail(int32_t index) {
  auto it = cache_.find(index);
  if (it != cache_.end()) return it->second;
  QImage image;
  const TColor_LUT* lut = form_.Thumbnail_LUTs[kind_].get();
  if (form_.Study() && lut) {
    TBitmap32 preview;
    form_.Study()->Get_Preview_Bitmap(kind_, index, preview, *lut);
    // A copy first: at the preview's own size scaled() would share the preview's pixels.
    image = Wrap_Bitmap(preview, QImage::Format_RGB32)
                .copy()
                .scaled(Size.Image_Width, Size.Image_Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return cache_.emplace(index, std::move(image)).first->second;
}

void TThumbnail_Box::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), To_QColor(clBtnFace));
  const int32_t scroll = Scroll();
  // Only panels that overlap the view are drawn, in viewport coordinates (content top minus
  // scroll).
  const auto [first, end] = Layout.Visible_Range(scroll, viewport()->height());
  const QColor shadow = To_QColor(clBtnShadow), highlight = To_QColor(clBtnHighlight);
  for (int32_t i = first; i < end; ++i) {
    const TPanel_Rect r = Layout.Panel(i);
    const QRect panel(r.Left, r.Top - scroll, r.Width, r.Height);
    p.fillRect(panel, shadow);
    // Outer bevel lowered, inner bevel raised.
    const auto bevel = [&p](const QRect& b, const QColor& top_left, const QColor& bottom_right) {
      p.fillRect(b.left(), b.top(), b.width(), 1, top_left);
      p.fillRect(b.left(), b.top(), 1, b.height(), top_left);
      p.fillRect(b.left(), b.bottom(), b.width(), 1, bottom_right);
      p.fillRect(b.right(), b.top(), 1, b.height(), bottom_right);
    };
    bevel(panel, shadow, highlight);
    // The inner bevel sits one pixel inside the outer one, so together they fill the two-pixel
    // Thumbnail_Border.
    bevel(panel.adjusted(1, 1, -1, -1), highlight, shadow);
    const QImage& image = Thumbnail(i);
    if (!image.isNull()) p.drawImage(panel.left() + Size.Image_Left, panel.top() + Size.Image_Top, image);
  }
  if (Frame_Visible) {
    QPen pen(To_QColor(Selection_Frame_Color));
    pen.setWidth(Selection_Frame_Pen);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // QPainter centres strokes on the path. Shifting the rectangle half a pen inward keeps the
    // two-pixel stroke within Frame, exactly over the two pixels around the panel.
    const double half = Selection_Frame_Pen / 2.0;
    p.drawRect(QRectF(Frame.Left + half, Frame.Top - scroll + half, Frame.Width - Selection_Frame_Pen,
                      Frame.Height - Selection_Frame_Pen));
  }
  // Keep the painted thumbnails in view and a few more; drop the rest when the cache has grown.
  if (cache_.size() > Cache_Limit) {
    // Once the cache is over Cache_Limit, every entry outside first .. end is dropped, including
    // those of panels just scrolled out.
    for (auto it = cache_.begin(); it != cache_.end();)
      it = it->first < first || it->first >= end ? cache_.erase(it) : std::next(it);
  }
}

void TThumbnail_Box::mousePressEvent(QMouseEvent* event) {
  const int32_t index = Thumbnail_At(event->position().toPoint());
  // A press outside every image is ignored.
  if (index >= 0) Guarded([&] { form_.Thumbnail_Click(index); });
}

void TThumbnail_Box::mouseDoubleClickEvent(QMouseEvent* event) {
  const int32_t index = Thumbnail_At(event->position().toPoint());
  if (index >= 0) Guarded([&] { form_.Thumbnail_DblClick(index); });
}

// The scroll bar's value is read at paint time, so scrolling needs only a repaint.
void TThumbnail_Box::scrollContentsBy(int, int) { viewport()->update(); }

// ---------------------------------------------------------------------------------------------------
// The window

TImage_Selection_Form::TImage_Selection_Form(QWidget* owner, const T_DICOM_Data* study, IViewer_Port* port,
                                             TImage_Viewer_Frame* viewer, TImage_List* images)
    : QDialog(owner), viewer_(viewer) {
  setObjectName(QStringLiteral("Image_Selection_Form"));
  Set_Study(study);
  Set_Port(port);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  setFont(font);
  resize(471, 334);
  setMinimumSize(200, 200);
  Attach_Standard_Align(this);
  Create_Layout(images);
  // The window's placement, nothing else, in the program's ini file.
  OXT_Form_Storage = new TOXT_Form_Storage(this);
  OXT_Form_Storage->setObjectName(QStringLiteral("OXT_Form_Storage"));
  OXT_Form_Storage->IniFileName = "qrn.ini";
  OXT_Form_Storage->IniSection = "TImage_Selection_Form";
  // Every resize restarts this 500 ms timer, so the grid is rearranged once, after resizing
  // pauses.
  Resize_Timer = new QTimer(this);
  Resize_Timer->setObjectName(QStringLiteral("Resize_Timer"));
  Resize_Timer->setInterval(500);
  Resize_Timer->setSingleShot(false);
  connect(Resize_Timer, &QTimer::timeout, this, [this] { Guarded([this] { Resize_TimerTimer(); }); });
  FormCreate();
}

TImage_Selection_Form::~TImage_Selection_Form() { OXT_Form_Storage->Form_Destroy(); }

void TImage_Selection_Form::Create_Layout(TImage_List* images) {
  Bottom_P = Panel(this, "Bottom_P", alBottom, bvRaised);
  Bottom_P->resize(471, 35);
  Buttons_P = Panel(Bottom_P, "Buttons_P", alNone, bvNone);
  Buttons_P->resize(160, 25);
  // The filter recentres Buttons_P whenever Bottom_P is resized.
  Bottom_P->installEventFilter(this);
  OK_B = new QPushButton(QStringLiteral("OK"), Buttons_P);
  OK_B->setObjectName(QStringLiteral("OK_B"));
  OK_B->setGeometry(0, 0, 75, 25);
  OK_B->setDefault(true);
  connect(OK_B, &QPushButton::clicked, this, [this] { Guarded([this] { OK_BClick(); }); });
  Cancel_B = new QPushButton(QStringLiteral("Cancel"), Buttons_P);
  Cancel_B->setObjectName(QStringLiteral("Cancel_B"));
  Cancel_B->setGeometry(85, 0, 75, 25);
  // Cancel rejects directly; reject reaches done, so FormClose runs on this path too.
  connect(Cancel_B, &QPushButton::clicked, this, &QDialog::reject);

  Image_Selection_PC = new TOXT_Page_Control(this);
  Image_Selection_PC->setObjectName(QStringLiteral("Image_Selection_PC"));
  Image_Selection_PC->Set_Images(images);
  Image_Selection_PC->Set_TabWidth(45);
  Image_Selection_PC->Set_Show_Tab_Text(false);
  Image_Selection_PC->Set_Image_Offset_X(8);
  Image_Selection_PC->Set_Image_Offset_Y(1);
  Image_Selection_PC->Set_HotTrack(false);
  Set_Align(Image_Selection_PC, alClient);

  struct TPage_Design {
    TOXT_Tab_Sheet** sheet;
    const char* sheet_name;
    const char* caption;
    int image;
    TOXT_Control_Panel** panel;
    const char* panel_name;
    TThumbnail_Box** box;
    const char* box_name;
  };
  // The rows follow orientation order 0 axial, 1 coronal, 2 sagittal, so the loop index is each
  // box's kind.
  const TPage_Design pages[3] = {
      {&Axial_TS, "Axial_TS", "&Axial", gAxial, &Axial_P, "Axial_P", &Axial_SB, "Axial_SB"},
      {&Coronal_TS, "Coronal_TS", "&Coronal", gCoronal, &Coronal_P, "Coronal_P", &Coronal_SB, "Coronal_SB"},
      {&Sagittal_TS, "Sagittal_TS", "&Sagittal", gSagittal, &Sagittal_P, "Sagittal_P", &Sagittal_SB, "Sagittal_SB"},
  };
  for (uint8_t kind = 0; kind < 3; ++kind) {
    const TPage_Design& d = pages[kind];
    auto* sheet = new TOXT_Tab_Sheet(Image_Selection_PC);
    sheet->setObjectName(QString::fromLatin1(d.sheet_name));
    sheet->Set_PageControl(Image_Selection_PC);
    sheet->Set_Caption(QString::fromLatin1(d.caption));
    sheet->Set_ImageIndex(d.image);
    *d.sheet = sheet;
    *d.panel = Panel(sheet, d.panel_name, alClient, bvLowered);
    // Each box keeps its kind so it picks the matching colour table and previews.
    auto* box = new TThumbnail_Box(*this, kind, *d.panel);
    box->setObjectName(QString::fromLatin1(d.box_name));
    Set_Align(box, alClient);
    *d.box = box;
  }
  // Tab changes are refused unless the study is a volume.
  Image_Selection_PC->OnChanging = [this](TOXT_Custom_Tab_Control*, bool& allow) { Image_Selection_PCChanging(allow); };
  Image_Selection_PC->OnChange = [this](TOXT_Custom_Tab_Control*) { Guarded([this] { Image_Selection_PCChange(); }); };
}

void TImage_Selection_Form::FormCreate() {
  // Five entries, so that Slice_Kind 4, used when the viewer's kind is not an orientation, selects
  // the axial page. Entry 3 is never chosen.
  Pages = {Axial_TS, Coronal_TS, Sagittal_TS, nullptr, Axial_TS};
  Scroll_Boxes = {Axial_SB, Coronal_SB, Sagittal_SB, nullptr, Axial_SB};
  const T_DICOM_Data* d = Study();
  Slice_Counts = {d ? d->Slice_Count_Axial : 0, d ? d->Slice_Count_Coronal : 0, d ? d->Slice_Count_Sagittal : 0, 0, 0};
  Aspect_Ratios = {d ? d->Aspect_XY : 1.0, d ? d->Aspect_XZ : 1.0, d ? d->Aspect_YZ : 1.0, 1.0, d ? d->Aspect_XY : 1.0};
  Thumbnails_Built.fill(false);

  // Without a viewer the kind is 4, which opens the axial page.
  const TSlice_Kind kind = viewer_ ? viewer_->Slice_Kind() : TSlice_Kind(4);
  Slice_Kind = kind <= 2 ? kind : 4;
  Image_Selection_PC->Set_ActivePage(Pages[Slice_Kind]);
  // The viewer's position is taken as it is; Image_Selection_PCChange clamps it to the page's
  // slice count.
  Selected_Index = viewer_ ? viewer_->Position() : 0;
  // Called directly. It resets Slice_Kind to the active page's index in 0 .. 2 and builds that
  // page.
  Image_Selection_PCChange();
}

void TImage_Selection_Form::Image_Selection_PCChanging(bool& allow_change) {
  allow_change = Study() && Study()->Is_Volume;
}

void TImage_Selection_Form::Image_Selection_PCChange() {
  TOXT_Tab_Sheet* page = Image_Selection_PC->ActivePage();
  Slice_Kind = uint8_t(page ? std::clamp(page->PageIndex(), 0, 2) : 0);
  TThumbnail_Box* box = Current_Box();
  box->Frame_Visible = false;
  box->viewport()->update();
  // A position carried over from another orientation may exceed this one's count, so it is
  // clamped; it becomes 0 when the orientation is empty.
  Selected_Index = Clamp_Selected_Index(Selected_Index, Slice_Counts[Slice_Kind]);
  // Each page's sizes and colour table are built once per window, with the level and window of
  // that moment.
  if (!Thumbnails_Built[Slice_Kind]) Build_Thumbnails(Slice_Kind);
  Arrange_Images();
}

// The thumbnails of a page: their sizes and the colour table of the level/window of the moment. The
// pictures themselves are painted from the previews when they come into view.
void TImage_Selection_Form::Build_Thumbnails(uint8_t kind) {
  const TWait_Cursor wait;
  TThumbnail_Box* box = Scroll_Boxes[kind];
  const T_DICOM_Data* d = Study();
  const auto axes = Get_Plane_Axes(kind);
  // The preview edges of the page's two axes, or 64 pixels each without a study.
  const int32_t edge_h = d ? d->Preview_Size[axes.first] : 64, edge_v = d ? d->Preview_Size[axes.second] : 64;
  box->Size = Thumbnail_Size(edge_h, edge_v, Aspect_Ratios[kind]);
  // Cached pictures were scaled to the old Size, so they are dropped.
  box->Clear_Cache();
  auto lut = std::make_unique<TColor_LUT>();
  if (d) {
    const uint8_t lut_kind = viewer_ ? viewer_->LUT_Kind() : 0;
    const bool inverted = viewer_ && viewer_->Inverted_Color();
    // The level and window come from the port; the colour scheme and the inversion come from the
    // viewer, or 0 and not inverted without one.
    Build_Color_LUT(*lut, lut_kind, d->Get_Pixel_Type(), Port().Level_Window_Level(), Port().Level_Window_Window(),
                    inverted, d->Signed_Data);
  }
  Thumbnail_LUTs[kind] = std::move(lut);
  Thumbnails_Built[kind] = true;
}

void TImage_Selection_Form::Arrange_Images() {
  // Until the window is shown the viewport has no real size; showEvent calls this again.
  if (!isVisible() || !Thumbnails_Built[Slice_Kind]) return;
  const TWait_Cursor wait;
  TThumbnail_Box* box = Current_Box();
  box->Frame_Visible = false;
  const int32_t count = Slice_Counts[Slice_Kind];
  // The client width without the vertical scroll bar, and with it when the rows will not fit.
  QScrollBar* bar = box->verticalScrollBar();
  const int32_t bar_width = bar->sizeHint().width();
  // Adding the bar's width back while the bar is visible gives the width without the bar, which is
  // the widest the grid can use.
  const int32_t full = box->viewport()->width() + (bar->isVisible() ? bar_width : 0);
  box->Layout.Arrange(count, box->Size.Panel_Width, box->Size.Panel_Height, full);
  if (box->Layout.Content_Height() > box->viewport()->height())
    box->Layout.Arrange(count, box->Size.Panel_Width, box->Size.Panel_Height, full - bar_width);
  box->Update_Range();
  Show_Selected_Image();
}

void TImage_Selection_Form::Show_Selected_Image() {
  setWindowTitle(QString::fromStdString(Selected_Image_Caption(Slice_Kind, Selected_Index)));
  TThumbnail_Box* box = Current_Box();
  // An empty page gets only its caption, because no panel exists to frame.
  if (Selected_Index < 0 || Selected_Index >= box->Layout.Count()) return;
  const TPanel_Rect panel = box->Layout.Panel(Selected_Index);
  // Scroll first, then set the frame. The frame is stored in content coordinates and painted
  // relative to the new scroll.
  box->Set_Scroll(Scroll_To_Show(panel, box->Scroll(), box->viewport()->height()));
  box->Frame = Selection_Frame(panel);
  box->Frame_Visible = true;
  box->viewport()->update();
}

void TImage_Selection_Form::Thumbnail_Click(int32_t index) {
  Selected_Index = index;
  Show_Selected_Image();
}

void TImage_Selection_Form::Thumbnail_DblClick(int32_t index) {
  Selected_Index = index;
  Apply_Selection();
  // accept goes through done, so FormClose runs after the viewer has been updated.
  accept();
}

void TImage_Selection_Form::OK_BClick() {
  Apply_Selection();
  accept();
}

// The orientation first: the viewer holds a position to the slices of the cell's orientation.
void TImage_Selection_Form::Apply_Selection() {
  if (!viewer_) return;
  viewer_->Set_Slice_Kind(Slice_Kind);
  viewer_->Set_Position(Selected_Index);
}

void TImage_Selection_Form::FormResize() {
  // Restarting delays the arrangement until 500 ms after the last resize.
  Resize_Timer->stop();
  Resize_Timer->start();
}

void TImage_Selection_Form::Resize_TimerTimer() {
  // Stopped so that the repeating timer fires only once per pause.
  Resize_Timer->stop();
  Arrange_Images();
}

void TImage_Selection_Form::FormClose() {
  // closed_ makes repeated calls to done do this work only once.
  if (closed_) return;
  closed_ = true;
  // Saves the window's placement, then frees the colour tables and cached pictures of the pages
  // that were built.
  OXT_Form_Storage->Form_Close();
  Resize_Timer->stop();
  Image_Selection_PC->hide();
  for (uint8_t kind = 0; kind < 3; ++kind) {
    if (!Thumbnails_Built[kind]) continue;
    Scroll_Boxes[kind]->Clear_Cache();
    Thumbnail_LUTs[kind].reset();
  }
}

void TImage_Selection_Form::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The first real arrangement happens here, when the sizes are known.
  Arrange_Images();
}

void TImage_Selection_Form::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The check skips resizes that arrive before the constructor has created the timer.
  if (Resize_Timer) FormResize();
}

// The buttons stay centred in the bottom panel.
bool TImage_Selection_Form::eventFilter(QObject* watched, QEvent* event) {
  // Centred by half the spare room: a 471 x 35 panel puts the 160 x 25 buttons at (155, 5).
  if (watched == Bottom_P && event->type() == QEvent::Resize)
    Buttons_P->move((Bottom_P->width() - Buttons_P->width()) / 2, (Bottom_P->height() - Buttons_P->height()) / 2);
  return QDialog::eventFilter(watched, event);
}

void TImage_Selection_Form::done(int result) {
  // accept, reject and the window's close button all end in done, so the cleanup runs on every way
  // out.
  FormClose();
  QDialog::done(result);
}

}  // namespace qrn
