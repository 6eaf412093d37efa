/*
 * Holds the tab control's tab list, its image index list, its layout, its drawing and its input.
 * TTabStrings and TImageIndexStrings are views over the control's items_ vector (caption, object,
 * image index) and its selected_ index. Each edit keeps selected_ on the same tab, then relays the
 * strip through Tabs_Changed or Relayout. Relayout measures the captions and hands them to
 * layout_, which places the tabs and the page; the children are then aligned to Display_Rect and
 * the control is repainted. Every user selection, whether by mouse, arrow keys or Alt accelerators
 * caught by an application-wide filter, goes through User_Select: it asks OnChanging through
 * Can_Change first and fires OnChange afterwards.
 */
#include "components/OXT_Tab_Control_Unit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "base/Numeric_Unit.h"
#include "platform/Align_Unit.h"
#include "platform/Image_List.h"
#include "platform/System_Colors.h"

namespace qrn {

// Always throws an EList_Error whose message names the operation. The bounds checks below call it,
// so an index out of range never reaches items_.
void Raise_Tab_Access_Error(const char* operation) {
  throw EList_Error(std::string("Tab control access error\r\nViolation occured in ") + operation);
}

// ---- TTabStrings ----

int TTabStrings::Count() const { return int(control_.items_.size()); }

QString TTabStrings::Get(int index) const {
  if (index < 0 || index >= Count()) Raise_Tab_Access_Error("TTabStrings.Get");
  return control_.items_[size_t(index)].caption;
}

// A new caption changes the tab's measured width, so the strip is laid out again unless an update
// is open.
void TTabStrings::Put(int index, const QString& caption) {
  if (index < 0 || index >= Count()) Raise_Tab_Access_Error("TTabStrings.Put");
  control_.items_[size_t(index)].caption = caption;
  control_.Tabs_Changed();
}

QObject* TTabStrings::Get_Object(int index) const {
  if (index < 0 || index >= Count()) Raise_Tab_Access_Error("TTabStrings.GetObject");
  return control_.items_[size_t(index)].object;
}

// The object is neither drawn nor measured, so no relayout follows.
void TTabStrings::Put_Object(int index, QObject* object) {
  if (index < 0 || index >= Count()) Raise_Tab_Access_Error("TTabStrings.PutObject");
  control_.items_[size_t(index)].object = object;
}

// A negative index throws, but an index past the end is clamped to Count: Insert(99, ...) on three
// tabs inserts at 3.
void TTabStrings::Insert(int index, const QString& caption, QObject* object) {
  if (index < 0) Raise_Tab_Access_Error("TTabStrings.Insert");
  index = std::min(index, Count());
  // New tabs start without an image (-1). The selection then moves so it stays on the same tab:
  // with tab 2 selected, an insert at 1 or 2 makes it 3, and an insert at 3 leaves it at 2. A
  // control that had tabs but no selection keeps -1.
  control_.items_.insert(control_.items_.begin() + index, {caption, object, -1});
  // The first tab of an empty control becomes the selected one.
  if (control_.items_.size() == 1)
    control_.selected_ = 0;
  else if (control_.selected_ >= index)
    ++control_.selected_;
  control_.Tabs_Changed();
}

// Returns the index the new tab got, which is always the old count.
int TTabStrings::Add(const QString& caption, QObject* object) {
  const int index = Count();
  Insert(index, caption, object);
  return index;
}

void TTabStrings::Delete(int index) {
  if (index < 0 || index >= Count()) Raise_Tab_Access_Error("TTabStrings.Delete");
  control_.items_.erase(control_.items_.begin() + index);
  // The selection is lost with its tab; a later tab keeps its selection.
  if (control_.selected_ == index)
    control_.selected_ = -1;
  else if (control_.selected_ > index)
    --control_.selected_;
  // Only a relayout follows; no OnChange fires, even when the selected tab was the one deleted.
  control_.Tabs_Changed();
}

// Leaves the control without a selection. Assign, by contrast, selects the first of its captions.
void TTabStrings::Clear() {
  control_.items_.clear();
  control_.selected_ = -1;
  control_.Tabs_Changed();
}

void TTabStrings::Move(int from, int to) {
  // Moving a tab onto itself returns before any range check, so Move(99, 99) does not throw.
  if (from == to) return;
  if (from < 0 || from >= Count()) Raise_Tab_Access_Error("TTabStrings.Get");
  if (to < 0 || to >= Count()) Raise_Tab_Access_Error("TTabStrings.Insert");
  auto& items = control_.items_;
  // The item is copied before erase, which would invalidate a reference into the vector.
  const auto item = items[size_t(from)];
  const bool was_selected = control_.selected_ == from;
  const int selected_caption = control_.selected_;
  items.erase(items.begin() + from);
  // `to` is the tab's final position, counted after it was taken out.
  items.insert(items.begin() + to, item);
  if (was_selected) {
    control_.selected_ = to;
  } else if (selected_caption >= 0) {
    // Example: tabs a b c d e with d (3) selected; moving b from 1 to 4 gives a c d e b. Then s
    // goes 3 → 2 (it lay after `from`), and 2 < 4 leaves it at 2, which is where d now is.
    int s = selected_caption;
    if (s > from) --s;
    if (s >= to) ++s;
    control_.selected_ = s;
  }
  control_.Tabs_Changed();
}

// Captions are compared without case and the first match wins, so duplicate captions give the
// lowest index. Returns -1 when no caption matches.
int TTabStrings::Index_Of(const QString& caption) const {
  for (int i = 0; i < Count(); ++i)
    if (control_.items_[size_t(i)].caption.compare(caption, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// The flag is not counted, so a single End_Update ends any number of nested Begin_Update calls.
// While it is set, Tabs_Changed and Relayout do nothing, and a batch of edits is laid out only
// once.
void TTabStrings::Begin_Update() {
  control_.updating_ = true;
  control_.setUpdatesEnabled(false);
}

// Always lays out and re-enables painting, even when no Begin_Update came before.
void TTabStrings::End_Update() {
  control_.updating_ = false;
  control_.setUpdatesEnabled(true);
  control_.Relayout();
}

// Replaces every tab and drops their objects and image indexes, then selects the first caption.
// Neither OnChanging nor OnChange fires.
void TTabStrings::Assign(const QStringList& captions) {
  Begin_Update();
  control_.items_.clear();
  control_.selected_ = -1;
  for (const QString& c : captions) control_.items_.push_back({c, nullptr, -1});
  if (!captions.isEmpty()) control_.selected_ = 0;
  End_Update();
}

QStringList TTabStrings::Strings() const {
  QStringList out;
  for (const auto& item : control_.items_) out << item.caption;
  return out;
}

// ---- TImageIndexStrings ----

int TImageIndexStrings::Count() const { return int(control_.items_.size()); }

// Image indexes as text; a tab without an image gives "-1".
QString TImageIndexStrings::Get(int index) const {
  if (index < 0 || index >= Count()) Raise_Tab_Access_Error("TImageIndexStrings.Get");
  return QString::number(control_.items_[size_t(index)].image_index);
}

// An index past the end is ignored silently, while a negative index throws.
void TImageIndexStrings::Put(int index, const QString& text) {
  if (index >= Count()) return;
  if (index < 0) Raise_Tab_Access_Error("TImageIndexStrings.Put");
  // Spaces around the text are trimmed first. Any negative result, including the -1 default, is
  // stored as -1.
  int value = Str_To_Int_Default(text.trimmed().toStdString(), -1);
  if (value < 0) value = -1;
  control_.items_[size_t(index)].image_index = value;
  control_.Relayout();
}

// Writes to successive tabs starting at add_position_, which only grows here. Once it passes the
// count, Put drops the text.
void TImageIndexStrings::Add(const QString& text) { Put(add_position_++, text); }

void TImageIndexStrings::Assign(const QStringList& indexes) {
  // Only the first min(Count, size) tabs change. Three tabs with five indexes set three of them;
  // five tabs with three indexes leave tabs 3 and 4 as they were. Each Put lays out again.
  const int n = std::min(Count(), int(indexes.size()));
  for (int i = 0; i < n; ++i) Put(i, indexes[i]);
}

QStringList TImageIndexStrings::Strings() const {
  QStringList out;
  for (int i = 0; i < Count(); ++i) out << Get(i);
  return out;
}

// ---- TOXT_Custom_Tab_Control ----

TOXT_Custom_Tab_Control::TOXT_Custom_Tab_Control(QWidget* parent)
    : QWidget(parent), tab_strings_(*this), tab_disabled_color_(clBtnShadow) {
  resize(289, 193);
  // Aligned children are placed inside Display_Rect rather than the whole widget, so they stay
  // clear of the tab band.
  aligner_ = Attach_Standard_Align(this, [this](const QRect&) { return Display_Rect(); });
  // When the enabled state changes, the children follow it and the tabs are repainted in their new
  // colours.
  new TEnabled_Rule(this, [this](bool enabled) {
    Propagate_Enabled(this, enabled);
    update();
  });
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  // The inactive font is a copy of the font at construction. A later font change relays the tabs
  // but leaves this copy as it is.
  tab_inactive_font_ = font();
  // This filter is application-wide, so Alt+key presses in any widget of the same window reach
  // eventFilter as accelerators.
  qApp->installEventFilter(this);
  Relayout();
}

TOXT_Custom_Tab_Control::~TOXT_Custom_Tab_Control() {
  images_.Reset();
  // No layout pass may run on the half-destroyed control while its children go.
  delete aligner_;
  aligner_ = nullptr;
}

void TOXT_Custom_Tab_Control::Tabs_Changed() {
  if (!updating_) Relayout();
}

void TOXT_Custom_Tab_Control::Relayout() {
  if (updating_) return;
  const QFontMetrics fm(font());
  std::vector<TTab_Measure> measures;
  measures.reserve(items_.size());
  // Each tab is measured by its trimmed caption without accelerator marks. It counts as having an
  // image only when a list is set and its index is 0 or more.
  for (const auto& item : items_)
    measures.push_back({fm.horizontalAdvance(Strip_Accelerators(Trim_Caption(item.caption))),
                        Images() != nullptr && item.image_index >= 0});
  TTab_Strip_Options o;
  o.position = tab_position_;
  o.vertical = vertical_tabs_;
  o.buttons = button_style_;
  o.multi_line = multi_line_;
  o.show_tabs = show_tabs_;
  o.tab_width = tab_width_;
  o.tab_height = tab_height_;
  // The layout also gets the font height, the image size (0 by 0 without a list), the selection
  // and the widget size; the children are then realigned to the new page.
  layout_.Layout(measures, fm.height(), Images() ? Images()->Width() : 0, Images() ? Images()->Height() : 0, selected_,
                 width(), height(), o);
  Align_Children();
  update();
}

// Selection set by code: -1 clears it, and values that are out of range or unchanged are ignored.
// Unlike User_Select, neither OnChanging nor OnChange fires.
void TOXT_Custom_Tab_Control::Set_TabIndex(int index) {
  if (index < -1 || index >= int(items_.size()) || index == selected_) return;
  selected_ = index;
  Relayout();
}

// Delegates to layout_. The mouse handlers treat a negative result as "no tab here".
int TOXT_Custom_Tab_Control::IndexOfTabAt(const QPoint& point) const { return layout_.Hit_Test(point.x(), point.y()); }

QRect TOXT_Custom_Tab_Control::Tab_Rect(int index) const {
  const TTab_Rect r = layout_.Tab_Rect(index);
  return QRect(r.Left, r.Top, r.Width(), r.Height());
}

// Right and Bottom lie one past the edge, hence the -1. Example: a page from (2,24) to (287,191)
// gives the children (2,26)-(286,190).
QRect TOXT_Custom_Tab_Control::Display_Rect() const {
  const TTab_Rect r = layout_.Display_Rect();
  // The children start 2 pixels below the page's top.
  return QRect(QPoint(r.Left, r.Top + 2), QPoint(r.Right - 1, r.Bottom - 1));
}

// Setting the same list again does nothing. A new list is connected so that its later changes
// relay the tabs, and the control is laid out at once.
void TOXT_Custom_Tab_Control::Set_Images(TImage_List* images) {
  if (images == Images()) return;
  images_.Connect(images, [this] { Image_List_Changed(); });
  Image_List_Changed();
}

void TOXT_Custom_Tab_Control::Image_List_Changed() {
  Relayout();
  update();
}

int TOXT_Custom_Tab_Control::Tab_Image_Index(int index) const {
  // Errors carry the TImageIndexStrings names, so they read the same as errors raised through the
  // strings view.
  if (index < 0 || index >= int(items_.size())) Raise_Tab_Access_Error("TImageIndexStrings.Get");
  return items_[size_t(index)].image_index;
}

void TOXT_Custom_Tab_Control::Set_Tab_Image_Index(int index, int image_index) {
  if (index < 0 || index >= int(items_.size())) Raise_Tab_Access_Error("TImageIndexStrings.Put");
  // Any negative index is stored as -1, meaning no image.
  items_[size_t(index)].image_index = image_index < 0 ? -1 : image_index;
  Relayout();
}

TColor TOXT_Custom_Tab_Control::Color() const { return Control_Color(this); }

void TOXT_Custom_Tab_Control::Set_Color(TColor color) {
  if (color == Color()) return;
  Set_Control_Color(this, color);
  update();
}

// Goes through TTabStrings::Move, so the selection follows the moved tab.
void TOXT_Custom_Tab_Control::Shift_Tab(int from, int to) { tab_strings_.Move(from, to); }

void TOXT_Custom_Tab_Control::Align_Children() {
  if (aligner_) aligner_->Realign();
}

// Button style forces horizontal tabs along the top. While it is on, Set_TabPosition and
// Set_VerticalTabs throw.
void TOXT_Custom_Tab_Control::Set_ButtonStyle(bool value) {
  if (value == button_style_) return;
  button_style_ = value;
  vertical_tabs_ = false;
  tab_position_ = tpTopLeft;
  Relayout();
}

void TOXT_Custom_Tab_Control::Set_FlatButtons(bool value) {
  if (value == flat_buttons_) return;
  flat_buttons_ = value;
  update();
}

void TOXT_Custom_Tab_Control::Set_FlatSeperators(bool value) {
  flat_seperators_ = value;
  update();
}

void TOXT_Custom_Tab_Control::Set_HotTrack(bool value) {
  if (value == hot_track_) return;
  hot_track_ = value;
  update();
}

void TOXT_Custom_Tab_Control::Set_Image_Offset_X(int value) {
  if (value == image_offset_x_) return;
  image_offset_x_ = value;
  update();
}

void TOXT_Custom_Tab_Control::Set_Image_Offset_Y(int value) {
  if (value == image_offset_y_) return;
  image_offset_y_ = value;
  update();
}

// MultiLine and ScrollOpposite are kept consistent: turning MultiLine off clears ScrollOpposite,
// and turning ScrollOpposite on sets MultiLine.
void TOXT_Custom_Tab_Control::Set_MultiLine(bool value) {
  if (value == multi_line_) return;
  multi_line_ = value;
  if (!value) scroll_opposite_ = false;
  Relayout();
}

void TOXT_Custom_Tab_Control::Set_ScrollOpposite(bool value) {
  if (value == scroll_opposite_) return;
  scroll_opposite_ = value;
  if (value) multi_line_ = true;
  Relayout();
}

void TOXT_Custom_Tab_Control::Set_Show_Tab_Text(bool value) {
  if (value == show_tab_text_) return;
  show_tab_text_ = value;
  update();
}

void TOXT_Custom_Tab_Control::Set_Show_Tabs(bool value) {
  if (value == show_tabs_) return;
  show_tabs_ = value;
  Relayout();
}

void TOXT_Custom_Tab_Control::Set_TabDisabledColor(TColor value) {
  if (value == tab_disabled_color_) return;
  tab_disabled_color_ = value;
  update();
}

void TOXT_Custom_Tab_Control::Set_TabInactiveColor(TColor value) {
  if (value == tab_inactive_color_) return;
  tab_inactive_color_ = value;
  update();
}

void TOXT_Custom_Tab_Control::Set_TabInactiveFont(const QFont& font) {
  tab_inactive_font_ = font;
  update();
}

void TOXT_Custom_Tab_Control::Set_TabHeight(int value) {
  // A negative value throws; 0 is accepted and passed to the layout as it is. Set_TabWidth follows
  // the same rule.
  if (value < 0)
    throw EInvalid_Operation(std::string("Eigenschaft ") + Class_Name() + " außerhalb des gültigen Bereichs");
  if (value == tab_height_) return;
  tab_height_ = value;
  Relayout();
}

void TOXT_Custom_Tab_Control::Set_TabWidth(int value) {
  if (value < 0)
    throw EInvalid_Operation(std::string("Eigenschaft ") + Class_Name() + " außerhalb des gültigen Bereichs");
  if (value == tab_width_) return;
  tab_width_ = value;
  Relayout();
}

void TOXT_Custom_Tab_Control::Set_TabPosition(TOXT_Tab_Position value) {
  // Throws in button style even when the value equals the current position.
  if (button_style_) throw EInvalid_Operation("Buttons are only supported when aligned along the top");
  if (value == tab_position_) return;
  tab_position_ = value;
  Relayout();
}

void TOXT_Custom_Tab_Control::Set_TextRotation(TOXT_Text_Rotation value) {
  if (value == text_rotation_) return;
  text_rotation_ = value;
  update();
}

void TOXT_Custom_Tab_Control::Set_UseMSDrawing(bool value) {
  if (value == use_ms_drawing_) return;
  use_ms_drawing_ = value;
  update();
}

void TOXT_Custom_Tab_Control::Set_VerticalTabs(bool value) {
  if (button_style_) throw EInvalid_Operation("Buttons are only supported when aligned along the top");
  if (value == vertical_tabs_) return;
  vertical_tabs_ = value;
  Relayout();
}

// Without a handler every change is allowed. changing_tab_ holds the candidate only while
// OnChanging runs, and the previous value is put back on return and on exception, so nested calls
// stay consistent. DrawTab also calls this for each unselected tab on every paint to pick its
// colour, so OnChanging runs during painting with changing_tab_ set to that tab.
bool TOXT_Custom_Tab_Control::Can_Change(int candidate) {
  bool allow = true;
  if (!OnChanging) return allow;
  const int previous = changing_tab_;
  changing_tab_ = candidate;
  try {
    OnChanging(this, allow);
  } catch (...) {
    changing_tab_ = previous;
    throw;
  }
  changing_tab_ = previous;
  return allow;
}

void TOXT_Custom_Tab_Control::Change() {
  if (OnChange) OnChange(this);
}

// Invalid or unchanged indexes return false without asking anyone, and a veto from OnChanging
// leaves the selection. Otherwise the layout is redone before OnChange, so the handler sees the
// new page.
bool TOXT_Custom_Tab_Control::User_Select(int index) {
  if (index < 0 || index >= int(items_.size()) || index == selected_) return false;
  if (!Can_Change(index)) return false;
  selected_ = index;
  Relayout();
  Change();
  return true;
}

// The first tab whose caption has `key` as its accelerator claims the key, even when the control
// cannot take focus or the tab is already selected. Returning true makes the filter consume the
// key.
bool TOXT_Custom_Tab_Control::Dialog_Char(QChar key) {
  for (int i = 0; i < int(items_.size()); ++i) {
    if (!Is_Accelerator(key, items_[size_t(i)].caption)) continue;
    const bool can_focus = isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus;
    if (can_focus && i != selected_) User_Select(i);
    return true;
  }
  return false;
}

// ---- drawing ----

void TOXT_Custom_Tab_Control::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor face = To_QColor(Color());
  p.fillRect(rect(), face);
  // With the tabs hidden, only the face colour is painted, without a page border.
  if (!show_tabs_) return;
  if (!button_style_) Draw_Page_Border(p);
  const int n = int(items_.size());
  // canvas_ points to the painter only while DrawTab runs, so an override or OnDrawTab can draw.
  // If drawing throws, it is cleared and the painter state restored before the exception goes on.
  auto draw = [&](int i) {
    Draw_Tab_Frame(p, i);
    p.save();
    p.setFont(font());
    p.setBrush(To_QColor(clBtnFace));
    TTab_Rect r = layout_.Draw_Rect(i);
    canvas_ = &p;
    try {
      DrawTab(items_[size_t(i)].caption, i, r);
    } catch (...) {
      canvas_ = nullptr;
      p.restore();
      throw;
    }
    canvas_ = nullptr;
    p.restore();
  };
  // The selected tab is drawn last so its frame lies over its neighbours.
  for (int i = 0; i < n; ++i)
    if (i != selected_) draw(i);
  if (selected_ >= 0 && selected_ < n) draw(selected_);
  // The page's right and bottom edges, redrawn over the tab area's.
  if (!button_style_ && tab_position_ == tpTopLeft && !vertical_tabs_) {
    const int W = width(), H = height();
    // Without tabs, the band edge stands in for the first tab's bottom.
    const int first_bottom = n > 0 ? layout_.Tab_Rect(0).Bottom : layout_.Band_Edge();
    // The face colour wipes the inner line and the shadow draws the outer one. The right edge
    // starts at the first tab's bottom so it does not cross the tab row.
    p.setPen(To_QColor(clBtnFace));
    p.drawLine(W - 2, first_bottom + 1, W - 2, H - 2);
    p.drawLine(1, H - 2, W - 2, H - 2);
    p.setPen(To_QColor(clBtnShadow));
    p.drawLine(W - 1, first_bottom, W - 1, H - 1);
    p.drawLine(0, H - 1, W - 2, H - 1);
  }
}

void TOXT_Custom_Tab_Control::Draw_Page_Border(QPainter& p) {
  // The page lies on the page side of Band_Edge: below it for top tabs, above it for bottom tabs,
  // and right or left of it for vertical tabs. It gets a highlight on top and left, a dark shadow
  // on right and bottom, and an inner shadow line one pixel in.
  const int W = width(), H = height(), e = layout_.Band_Edge();
  QRect pane;
  if (!vertical_tabs_)
    pane = tab_position_ == tpTopLeft ? QRect(QPoint(0, e), QPoint(W - 1, H - 1))
                                      : QRect(QPoint(0, 0), QPoint(W - 1, e - 1));
  else
    pane = tab_position_ == tpTopLeft ? QRect(QPoint(e, 0), QPoint(W - 1, H - 1))
                                      : QRect(QPoint(0, 0), QPoint(e - 1, H - 1));
  p.setPen(To_QColor(clBtnHighlight));
  p.drawLine(pane.topLeft(), pane.topRight());
  p.drawLine(pane.topLeft(), pane.bottomLeft());
  p.setPen(To_QColor(cl3DDkShadow));
  p.drawLine(pane.topRight(), pane.bottomRight());
  p.drawLine(pane.bottomLeft(), pane.bottomRight());
  p.setPen(To_QColor(clBtnShadow));
  p.drawLine(pane.right() - 1, pane.top() + 1, pane.right() - 1, pane.bottom() - 1);
  p.drawLine(pane.left() + 1, pane.bottom() - 1, pane.right() - 1, pane.bottom() - 1);
}

void TOXT_Custom_Tab_Control::Draw_Tab_Frame(QPainter& p, int index) {
  const TTab_Rect r = layout_.Tab_Rect(index);
  const QColor light = To_QColor(clBtnHighlight);
  const QColor shadow = To_QColor(clBtnShadow);
  const QColor dark = To_QColor(cl3DDkShadow);
  if (button_style_) {
    // The selected button looks pressed (dark top-left, light bottom-right). Flat buttons draw
    // only the pressed frame.
    const bool down = index == selected_;
    if (flat_buttons_ && !down) return;
    const QRect q(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
    p.setPen(down ? dark : light);
    p.drawLine(q.topLeft(), q.topRight());
    p.drawLine(q.topLeft(), q.bottomLeft());
    p.setPen(down ? light : dark);
    p.drawLine(q.bottomLeft(), q.bottomRight());
    p.drawLine(q.topRight(), q.bottomRight());
    return;
  }
  // The frame in tab coordinates: u along the band, v from the outer edge towards the page.
  const bool vertical = vertical_tabs_, far_side = tab_position_ == tpBottomRight;
  const int len = vertical ? r.Height() : r.Width();
  const int thick = vertical ? r.Width() : r.Height();
  // Maps (u, v) so that one set of lines serves all four sides. For bottom tabs v = 0 is r.Bottom
  // - 1; for vertical tabs on the left, u runs down from r.Top.
  auto at = [&](int u, int v) {
    if (!vertical) return far_side ? QPoint(r.Left + u, r.Bottom - 1 - v) : QPoint(r.Left + u, r.Top + v);
    return far_side ? QPoint(r.Right - 1 - v, r.Top + u) : QPoint(r.Left + v, r.Top + u);
  };
  auto line = [&](const QColor& c, int u0, int v0, int u1, int v1) {
    p.setPen(c);
    p.drawLine(at(u0, v0), at(u1, v1));
  };
  // An outline with a clipped corner: highlight up the start side, one corner pixel and the outer
  // edge; shadow and dark shadow down the end side. The page-side edge stays open.
  line(light, 0, thick - 1, 0, 2);
  line(light, 1, 1, 1, 1);
  line(light, 2, 0, len - 3, 0);
  line(shadow, len - 2, 1, len - 2, thick - 1);
  line(dark, len - 1, 2, len - 1, thick - 1);
}

void TOXT_Custom_Tab_Control::Draw_Caption(QPainter& p, const QString& text, const TTab_Rect& r, int shift, int sel,
                                           bool embossed) {
  // Taken before draw_at changes the pen.
  const QColor pen = p.pen().color();
  const int flags = int(Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextExpandTabs);
  auto draw_at = [&](int dx, int dy, const QColor& c) {
    p.setPen(c);
    // Horizontal text is centred vertically in r, moved down by shift.
    if (text_rotation_ == trHorizontal) {
      const QRect q(QPoint(r.Left + dx, r.Top + shift + dy), QPoint(r.Right - 1 + dx, r.Bottom + shift - 1 + dy));
      p.drawText(q, flags | Qt::AlignVCenter | Qt::AlignLeft, text);
      return;
    }
    // Rotated text is clipped to the tab, centred across its width and offset by sel. Top or left
    // tabs turn it -90° from r.Top + tw, so it reads upwards; the other side turns it +90° from
    // r.Top.
    const QFontMetrics fm(p.font());
    const int tw = fm.horizontalAdvance(Strip_Accelerators(text)), th = fm.height();
    p.save();
    p.setClipRect(QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)));
    if (tab_position_ == tpTopLeft) {
      p.translate(sel + r.Left + (r.Right - r.Left) / 2 - th / 2 + dx, r.Top + tw + dy);
      p.rotate(-90);
    } else {
      p.translate(sel + r.Left + (r.Right - r.Left) / 2 + th / 2 + dx, r.Top + dy);
      p.rotate(90);
    }
    p.drawText(QRect(0, 0, tw, th), flags | Qt::AlignLeft | Qt::AlignTop, text);
    p.restore();
  };
  // Embossed text is a highlight copy one pixel down-right under a shadow copy. It ignores the pen
  // colour DrawTab chose.
  if (embossed) {
    draw_at(1, 1, To_QColor(clBtnHighlight));
    draw_at(0, 0, To_QColor(clBtnShadow));
  } else {
    draw_at(0, 0, pen);
  }
}

void TOXT_Custom_Tab_Control::DrawTab(const QString& caption, int index, TTab_Rect& rect) {
  QPainter* p = canvas_;
  // Does nothing outside paintEvent, where canvas_ is null. An OnDrawTab handler replaces all
  // default content drawing; the frame is already drawn by then.
  if (!p) return;
  if (OnDrawTab) {
    OnDrawTab(this, caption, index, rect);
    return;
  }
  const bool selected = index == selected_;
  QColor back;
  // With use_ms_drawing_ every tab gets the control's colour and font. Otherwise unselected tabs
  // get the inactive font and the inactive colour, or the disabled colour when OnChanging refuses
  // them.
  if (use_ms_drawing_) {
    back = To_QColor(Color());
    p->setFont(font());
  } else if (selected) {
    back = To_QColor(Color());
    p->setFont(font());
  } else {
    back = To_QColor(Can_Change(index) ? tab_inactive_color_ : tab_disabled_color_);
    p->setFont(tab_inactive_font_);
  }
  p->setPen(palette().color(QPalette::WindowText));
  if (hot_track_ && index == tracker_.Hot()) p->setPen(To_QColor(clHighlight));
  p->fillRect(QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1)), back);
  const QString text = Trim_Caption(caption);
  const TImage_List* images = Images();
  int image_index = -1;
  // The index is checked only when a list is set, since only then is an image looked up.
  if (images) {
    if (index < 0 || index >= int(items_.size())) Raise_Tab_Access_Error("TOXT_Custom_Tab_Control.DrawTab");
    image_index = items_[size_t(index)].image_index;
  }
  // Tab_Content_Layout places the icon and the text area. Its shift and sel are passed on to
  // Draw_Caption, and the icon is drawn only when it reports one.
  const TTab_Content c =
      Tab_Content_Layout(rect, selected, vertical_tabs_, image_index != -1, images ? images->Width() : 0,
                         images ? images->Height() : 0, image_offset_x_, image_offset_y_);
  if (c.has_icon) images->Draw(*p, c.icon_x, c.icon_y, image_index, true);
  if (show_tab_text_) Draw_Caption(*p, text, c.text, c.shift, c.sel, Tab_Text_Embossed(index));
}

// ---- input ----

void TOXT_Custom_Tab_Control::Set_Hot(int index) {
  // OnTabTrack, the hint and the repaint follow only when tracker_.Set_Hot reports a change.
  if (!tracker_.Set_Hot(index)) return;
  if (OnTabTrack) OnTabTrack(this, index);
  Tab_Hint(index);
  if (hot_track_) update();
}

void TOXT_Custom_Tab_Control::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  Set_Hot(IndexOfTabAt(pos));
  if (event->button() == Qt::LeftButton) {
    // Button-style controls take focus on a click only with focus_buttons_.
    if ((focus_buttons_ || !button_style_) && focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    const int index = IndexOfTabAt(pos);
    // A click on another tab goes through User_Select, so a veto keeps the old tab. Shifting then
    // records whichever tab is selected after the click.
    if (index >= 0 && index != selected_) User_Select(index);
    if (allow_tab_shifting_) tracker_.Press(selected_);
  }
  QWidget::mousePressEvent(event);
}

void TOXT_Custom_Tab_Control::mouseMoveEvent(QMouseEvent* event) {
  Set_Hot(IndexOfTabAt(event->position().toPoint()));
  if (allow_tab_shifting_) {
    // While shifting is allowed, the cursor shows whether the dragged tab can drop here.
    switch (tracker_.Cursor(event->buttons() & Qt::LeftButton)) {
      case TTab_Tracker::cNo: setCursor(Qt::ForbiddenCursor); break;
      case TTab_Tracker::cDrag: setCursor(Qt::DragMoveCursor); break;
      default: unsetCursor(); break;
    }
  }
  QWidget::mouseMoveEvent(event);
}

void TOXT_Custom_Tab_Control::mouseReleaseEvent(QMouseEvent* event) {
  if (allow_tab_shifting_ && event->button() == Qt::LeftButton) {
    Set_Hot(IndexOfTabAt(event->position().toPoint()));
    // A finished drag moves the tab through Shift_Tab, with the selection following, and then
    // fires OnTabShift.
    if (const auto move = tracker_.Release()) {
      Shift_Tab(move->first, move->second);
      unsetCursor();
      if (OnTabShift) OnTabShift(this);
    }
  }
  QWidget::mouseReleaseEvent(event);
}

void TOXT_Custom_Tab_Control::leaveEvent(QEvent* event) {
  // Only hot tracking forgets the hot tab, without an event or a hint.
  if (hot_track_ && tracker_.Set_Hot(-1)) update();
  QWidget::leaveEvent(event);
}

void TOXT_Custom_Tab_Control::keyPressEvent(QKeyEvent* event) {
  const bool vertical = vertical_tabs_;
  int step = 0;
  // Arrow keys along the band step the selection: left/right for horizontal tabs, up/down for
  // vertical ones. With no selection, either arrow picks tab 0. Steps past either end are accepted
  // without wrapping or selecting.
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    if (event->key() == (vertical ? Qt::Key_Up : Qt::Key_Left)) step = -1;
    if (event->key() == (vertical ? Qt::Key_Down : Qt::Key_Right)) step = 1;
  }
  if (step != 0) {
    const int target = selected_ < 0 ? 0 : selected_ + step;
    if (target >= 0 && target < int(items_.size())) User_Select(target);
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TOXT_Custom_Tab_Control::eventFilter(QObject* watched, QEvent* event) {
  // Takes Alt+key presses (Alt alone or with Shift or keypad, never with Ctrl or Meta) from any
  // widget of this control's window while the control is visible.
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const auto mods = key->modifiers() & ~Qt::KeypadModifier;
  if (!(mods & Qt::AltModifier) || (mods & (Qt::ControlModifier | Qt::MetaModifier))) return false;
  auto* target = static_cast<QWidget*>(watched);
  if (target->window() != window() || !isVisible()) return false;
  QChar c;
  // Letters and digits come from the key code (upper case for letters); other keys use the first
  // character of their text.
  if ((key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) || (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9))
    c = QChar(key->key());
  else if (!key->text().isEmpty())
    c = key->text().at(0);
  if (c.isNull()) return false;
  // The key is consumed only when a tab claimed it.
  return Dialog_Char(c);
}

void TOXT_Custom_Tab_Control::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Tab rows and the page depend on the widget size.
  Relayout();
}

void TOXT_Custom_Tab_Control::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // Tab widths and heights follow the font metrics, so the strip is measured again.
    Relayout();
  }
}

// ---- TOXT_Tab_Control ----

TOXT_Tab_Control::TOXT_Tab_Control(QWidget* parent) : TOXT_Custom_Tab_Control(parent), image_indexes_(*this) {}

void TOXT_Tab_Control::Tab_Hint(int index) {
  // Hides any shown tooltip first. For -1, or an index past the hint list, no new hint is set.
  QToolTip::hideText();
  if (index >= 0 && index < int(tab_hints_.size())) Set_Hint(Trim_Caption(tab_hints_[index]));
}

}  // namespace qrn
