/*
 * Keeps a page control's sheets, tabs and active page in step, and lets a sheet be torn off into a
 * floating tool window and docked back. pages_ is the page order, and tab i belongs to the i-th
 * page whose tab is shown. order_ keeps each sheet's rank, torn-off sheets included, so
 * Sheet_Docked can restore the positions. The control and its sheets point at each other through
 * page_control_, home_ and floating_window_, and each side clears the other's pointer when it is
 * destroyed. A press in the grab area becomes a drag past the threshold, shows a frame while the
 * mouse moves, and calls Float on release.
 */
#include "components/OXT_Page_Control_Unit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRubberBand>
#include <QToolTip>
#include <algorithm>
#include <cstdlib>

#include "base/Message_Sink_Unit.h"
#include "platform/Align_Unit.h"
#include "platform/Image_List.h"
#include "platform/System_Colors.h"

namespace qrn {

namespace {

template <class T>
int Index_In(const std::vector<T*>& v, const T* item) {
  const auto it = std::find(v.begin(), v.end(), item);
  return it == v.end() ? -1 : int(it - v.begin());
}

template <class T>
void Erase(std::vector<T*>& v, const T* item) {
  v.erase(std::remove(v.begin(), v.end(), item), v.end());
}

}  // namespace

// ---- TOXT_Page_Control ----

TOXT_Page_Control::TOXT_Page_Control(QWidget* parent) : TOXT_Custom_Tab_Control(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TOXT_Page_Control::~TOXT_Page_Control() {
  // Child sheets are destroyed later, by the base widget's destructor. With page_control_ cleared,
  // their destructors skip Remove_Page on this half-destroyed control.
  for (TOXT_Tab_Sheet* s : pages_) {
    s->page_control_ = nullptr;
    s->tab_shown_ = false;
  }
  // Torn-off sheets forget their home now, not when it is half gone.
  for (TOXT_Tab_Sheet* s : order_)
    if (s->home_ == this) s->home_ = nullptr;
  pages_.clear();
  order_.clear();
  active_ = nullptr;
}

TOXT_Tab_Sheet* TOXT_Page_Control::Pages(int index) const {
  return index >= 0 && index < PageCount() ? pages_[size_t(index)] : nullptr;
}

TOXT_Tab_Sheet* TOXT_Page_Control::Sheet_Of_Tab(int tab) const {
  if (tab < 0 || tab >= Tabs().Count()) return nullptr;
  return qobject_cast<TOXT_Tab_Sheet*>(Tabs().Get_Object(tab));
}

void TOXT_Page_Control::Set_ActivePage(TOXT_Tab_Sheet* sheet) {
  // A sheet of another control is ignored, but null is accepted and deactivates the current page.
  if (sheet && sheet->page_control_ != this) return;
  Change_Active_Page(sheet);
  // The tab selection follows the new page; a sheet without a shown tab gets TabIndex -1, which
  // selects no tab.
  if (!sheet)
    Set_TabIndex(-1);
  else if (active_ == sheet)
    Set_TabIndex(sheet->TabIndex());
}

void TOXT_Page_Control::Change_Active_Page(TOXT_Tab_Sheet* sheet) {
  if (sheet == active_) return;
  // show() below reaches TOXT_Tab_Sheet::setVisible, which would call Set_ActivePage again because
  // active_ does not yet name the new sheet; the flag stops that re-entry.
  activating_ = true;
  QWidget* focus = QApplication::focusWidget();
  // Focus moves only if it was inside the page being left.
  const bool had_focus = active_ && focus && (focus == active_ || active_->isAncestorOf(focus));
  if (sheet) {
    // The new sheet is raised and shown before the old one is hidden.
    sheet->raise();
    sheet->show();
  }
  TOXT_Tab_Sheet* old = active_;
  active_ = sheet;
  if (old) old->hide();
  if (had_focus) {
    QWidget* target = nullptr;
    // Focus goes to the first enabled, focusable and visible child in findChildren order, or to
    // the control itself when the sheet has none.
    if (sheet && sheet->isEnabled())
      for (QWidget* w : sheet->findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus && w->isEnabled() && w->isVisibleTo(sheet)) {
          target = w;
          break;
        }
    (target ? target : static_cast<QWidget*>(this))->setFocus(Qt::TabFocusReason);
  }
  activating_ = false;
}

void TOXT_Page_Control::Update_Active_Page() {
  // No tab selected leaves the active page as it is.
  if (TabIndex() >= 0) Set_ActivePage(Sheet_Of_Tab(TabIndex()));
}

void TOXT_Page_Control::Insert_Page(TOXT_Tab_Sheet* sheet) {
  pages_.push_back(sheet);
  // A sheet that is docking back is already in order_ and keeps its rank.
  if (Index_In(order_, sheet) < 0) order_.push_back(sheet);
  sheet->page_control_ = this;
  sheet->Update_Tab_Shown();
}

void TOXT_Page_Control::Remove_Page(TOXT_Tab_Sheet* sheet, bool keep_order) {
  // Deactivation and tab removal come first, while page_control_ and pages_ still hold the sheet,
  // because Hide_Tab and TabIndex count through them.
  if (sheet == active_) Set_ActivePage(nullptr);
  if (sheet->tab_shown_) sheet->Hide_Tab();
  sheet->page_control_ = nullptr;
  Erase(pages_, sheet);
  if (!keep_order) Erase(order_, sheet);
}

void TOXT_Page_Control::Move_Page(TOXT_Tab_Sheet* sheet, int from, int to) {
  const int old_tab = sheet->TabIndex();
  // For pages A B C, moving A from 0 to 2 gives B C A, and order_ puts A after C; moving C to 0
  // gives C A B, and order_ puts C before A.
  pages_.erase(pages_.begin() + from);
  pages_.insert(pages_.begin() + to, sheet);
  // The original order follows an explicit move: the sheet goes before its new successor.
  Erase(order_, sheet);
  if (to + 1 < PageCount())
    order_.insert(order_.begin() + Index_In(order_, pages_[size_t(to + 1)]), sheet);
  else if (to > 0)
    order_.insert(order_.begin() + Index_In(order_, pages_[size_t(to - 1)]) + 1, sheet);
  else
    order_.push_back(sheet);
  // old_tab was read before the reorder; the new tab index is read after it, from the updated
  // pages_.
  if (sheet->tab_shown_) Tabs().Move(old_tab, sheet->TabIndex());
}

TOXT_Tab_Sheet* TOXT_Page_Control::Find_Next_Page(TOXT_Tab_Sheet* current, bool forward) const {
  // With no current page the search starts at -1.
  const int start = current ? Index_In(pages_, current) : -1;
  const int i = Next_Position(PageCount(), start, forward, [this](int p) { return pages_[size_t(p)]->TabVisible(); });
  return i >= 0 ? pages_[size_t(i)] : nullptr;
}

void TOXT_Page_Control::Select_Next_Page(bool forward) {
  TOXT_Tab_Sheet* page = Find_Next_Page(active_, forward);
  // Only a different page, and only when Can_Change accepts its tab index.
  if (page && page != active_ && Can_Change(page->TabIndex())) {
    Set_ActivePage(page);
    Change();
  }
}

void TOXT_Page_Control::Change() {
  // Selecting a tab through the base control only moves the tab index; this brings the active page
  // in line before the base Change runs.
  Change_Active_Page(Sheet_Of_Tab(TabIndex()));
  TOXT_Custom_Tab_Control::Change();
}

void TOXT_Page_Control::Tab_Hint(int index) {
  QToolTip::hideText();
  if (index < 0) {
    // A negative index shows the active page's own Hint; otherwise the hovered tab's TabHint.
    if (active_) Set_Hint(Trim_Caption(active_->Hint()));
  } else if (TOXT_Tab_Sheet* s = Sheet_Of_Tab(index)) {
    Set_Hint(Trim_Caption(s->TabHint()));
  }
}

bool TOXT_Page_Control::Tab_Text_Embossed(int index) const {
  const TOXT_Tab_Sheet* s = Sheet_Of_Tab(index);
  // A tab's caption is embossed when its sheet is not enabled on its own.
  return s && !Own_Enabled(s);
}

bool TOXT_Page_Control::Dialog_Char(QChar key) {
  // A matching accelerator always consumes the key, even when the page cannot be switched to.
  // Set_ActivePage has already switched the page, so only the base Change runs.
  for (TOXT_Tab_Sheet* page : pages_) {
    if (!Is_Accelerator(key, page->Caption())) continue;
    if (page != active_ && isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus && Can_Change(page->TabIndex())) {
      Set_ActivePage(page);
      TOXT_Custom_Tab_Control::Change();
    }
    return true;
  }
  return false;
}

void TOXT_Page_Control::Shift_Tab(int from, int to) {
  TOXT_Tab_Sheet* s = Sheet_Of_Tab(from);
  TOXT_Tab_Sheet* t = Sheet_Of_Tab(to);
  // Tab positions skip sheets with hidden tabs, so the sheet moves to the target sheet's page
  // index, not to the tab number.
  if (s && t) s->Set_PageIndex(t->PageIndex());
}

void TOXT_Page_Control::keyPressEvent(QKeyEvent* event) {
  const auto mods = event->modifiers();
  if (mods & Qt::ControlModifier) {
    // Ctrl+Tab goes forward; Ctrl+Shift+Tab, seen as Backtab or as Tab with Shift, goes back.
    if (event->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier)) {
      Select_Next_Page(true);
      event->accept();
      return;
    }
    if (event->key() == Qt::Key_Backtab || (event->key() == Qt::Key_Tab && (mods & Qt::ShiftModifier))) {
      Select_Next_Page(false);
      event->accept();
      return;
    }
  }
  TOXT_Custom_Tab_Control::keyPressEvent(event);
}

void TOXT_Page_Control::Sheet_Torn_Off() {
  ++floating_count_;
  if (OnFloatChange) OnFloatChange(this, fsFloating);
}

void TOXT_Page_Control::Sheet_Docked() {
  --floating_count_;
  // For each page, its StaticPageIndex and its rank in order_. Dock_Order turns these into the new
  // page order.
  std::vector<int> statics, ranks;
  for (TOXT_Tab_Sheet* p : pages_) {
    statics.push_back(p->StaticPageIndex());
    ranks.push_back(Index_In(order_, p));
  }
  std::vector<TOXT_Tab_Sheet*> sorted;
  for (int i : Dock_Order(statics, ranks)) sorted.push_back(pages_[size_t(i)]);
  pages_ = sorted;
  // Tabs again in page order, each with its icon.
  Tabs().Begin_Update();
  Tabs().Clear();
  for (TOXT_Tab_Sheet* p : pages_)
    if (p->tab_shown_) {
      const int t = Tabs().Add(p->Caption(), p);
      items_[size_t(t)].image_index = p->image_index_ < 0 ? -1 : p->image_index_;
    }
  Tabs().End_Update();
  // The selected tab is set again, because tab positions shifted while the list was rebuilt.
  Set_TabIndex(active_ ? active_->TabIndex() : -1);
  if (OnFloatChange) OnFloatChange(this, fsDocked);
}

// ---- TOXT_Tab_Sheet ----

TOXT_Tab_Sheet::TOXT_Tab_Sheet(QWidget* parent) : QWidget(parent) {
  // Hidden until its page is activated; otherwise it would cover the active page.
  hide();
  resize(0, 0);
  setAutoFillBackground(true);
  qrn::Set_Align(this, alClient);
  // Children are aligned within Client_Area, which leaves out the grip band.
  Attach_Standard_Align(this, [this](const QRect&) { return Client_Area(); });
  if (auto* pc = qobject_cast<TOXT_Page_Control*>(parent)) Set_PageControl(pc);
}

TOXT_Tab_Sheet::~TOXT_Tab_Sheet() {
  // Deletes any leftover drag frame, which is a top-level widget of its own.
  Hide_Frame();
  if (floating_window_) {
    // Cleared so the window's destructor or close does not reach this dying sheet; the window
    // itself is freed later through deleteLater.
    floating_window_->sheet_ = nullptr;
    floating_window_->deleteLater();
  }
  // A floating sheet was removed with keep_order, so its rank in order_ and the floating count are
  // undone here.
  if (floating_ && home_) {
    --home_->floating_count_;
    Erase(home_->order_, this);
  }
  if (page_control_) page_control_->Remove_Page(this, false);
}

TOXT_Floating_Form* TOXT_Tab_Sheet::Floating_Window() const { return floating_window_; }

void TOXT_Tab_Sheet::Set_PageControl(TOXT_Page_Control* control) {
  if (control == page_control_) return;
  // Leaving a control also drops the sheet's rank in order_.
  if (page_control_) page_control_->Remove_Page(this, false);
  setParent(control);
  if (control) control->Insert_Page(this);
}

int TOXT_Tab_Sheet::PageIndex() const { return page_control_ ? Index_In(page_control_->pages_, this) : -1; }

void TOXT_Tab_Sheet::Set_PageIndex(int index) {
  if (!page_control_) return;
  const int last = page_control_->PageCount() - 1;
  // With 3 pages only 0..2 are valid; 3 throws EList_Error.
  if (index < 0 || index > last)
    throw EList_Error(
        QStringLiteral("%1 ist ein ungültiger Wert für PageIndex. PageIndex muß einen Wert zwischen 0 und %2 besitzen")
            .arg(index)
            .arg(last)
            .toStdString());
  const int from = PageIndex();
  if (from != index) page_control_->Move_Page(this, from, index);
}

int TOXT_Tab_Sheet::TabIndex() const {
  // Counts the shown tabs before this sheet: with A (shown), B (hidden) and C (shown), C gets 1.
  if (!tab_shown_ || !page_control_) return -1;
  int n = 0;
  for (TOXT_Tab_Sheet* p : page_control_->pages_) {
    if (p == this) return n;
    if (p->tab_shown_) ++n;
  }
  return -1;
}

void TOXT_Tab_Sheet::Set_Caption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  if (tab_shown_ && page_control_) page_control_->Tabs().Put(TabIndex(), caption);
}

void TOXT_Tab_Sheet::Show_Tab() {
  // Set before TabIndex, which returns -1 while the tab is not shown.
  tab_shown_ = true;
  const int t = TabIndex();
  page_control_->Tabs().Insert(t, caption_, this);
  // Copies an image index that was stored while no tab existed.
  page_control_->items_[size_t(t)].image_index = image_index_ < 0 ? -1 : image_index_;
  page_control_->Relayout();
  page_control_->Update_Active_Page();
}

void TOXT_Tab_Sheet::Hide_Tab() {
  // Read before clearing tab_shown_, after which TabIndex would be -1.
  const int t = TabIndex();
  tab_shown_ = false;
  page_control_->Tabs().Delete(t);
  page_control_->Update_Active_Page();
}

void TOXT_Tab_Sheet::Update_Tab_Shown() {
  const bool want = page_control_ && tab_visible_;
  if (want == tab_shown_) return;
  if (want)
    Show_Tab();
  else if (page_control_)
    Hide_Tab();
  else
    tab_shown_ = false;
}

void TOXT_Tab_Sheet::Set_TabVisible(bool value) {
  if (value == tab_visible_) return;
  tab_visible_ = value;
  // A floating sheet has no tab; Insert_Page applies the value when it docks back.
  if (!floating_) Update_Tab_Shown();
}

int TOXT_Tab_Sheet::ImageIndex() const {
  if (tab_visible_ && !floating_ && tab_shown_ && page_control_) {
    const int t = TabIndex();
    if (t < 0 || t >= page_control_->Tabs().Count()) Raise_Tab_Access_Error("TOXT_Tab_Sheet.GetImageIndex");
  }
  return image_index_;
}

void TOXT_Tab_Sheet::Set_ImageIndex(int value) {
  if (!tab_shown_ || !page_control_) {
    // Without a shown tab the value is only stored; Show_Tab applies it later.
    image_index_ = value;
    return;
  }
  const int t = TabIndex();
  if (t < 0 || t >= page_control_->Tabs().Count()) Raise_Tab_Access_Error("TOXT_Tab_Sheet.SetImageIndex");
  page_control_->Set_Tab_Image_Index(t, value);
  image_index_ = value;
}

void TOXT_Tab_Sheet::Realign() {
  if (TAligner* a = TAligner::Of(this)) a->Realign();
}

void TOXT_Tab_Sheet::Set_Dragable(bool value) {
  if (value == dragable_) return;
  dragable_ = value;
  Realign();
  update();
}

void TOXT_Tab_Sheet::Set_GripAlign(TOXT_Grip_Align value) {
  // No equality check, so setting the same value still realigns and repaints.
  grip_align_ = value;
  Realign();
  update();
}

void TOXT_Tab_Sheet::Set_FloatOnTop(bool value) {
  if (value == float_on_top_) return;
  float_on_top_ = value;
  // Only switching the option on while floating moves an open window under the home window.
  // Reparenting hides the window and can move it, so its position is restored and it is shown
  // again.
  if (floating_ && value && floating_window_ && home_) {
    const QPoint pos = floating_window_->pos();
    floating_window_->setParent(home_->window(), Qt::Tool);
    floating_window_->move(pos);
    floating_window_->show();
  }
}

QRect TOXT_Tab_Sheet::Grip_Band() const {
  const int W = width(), H = height();
  switch (grip_align_) {
    // For a 100×50 sheet, gaRight gives the band (93, 0, 7, 50) and the grab area (93, 30, 7, 20).
    // The grab area sits at the bottom for gaRight, at the right end for gaTop, and at the top or
    // left start otherwise.
    case gaRight: return QRect(W - kGrip_Band, 0, kGrip_Band, H);
    case gaTop: return QRect(0, 0, W, kGrip_Band);
    case gaBottom: return QRect(0, H - kGrip_Band, W, kGrip_Band);
    default: return QRect(0, 0, kGrip_Band, H);
  }
}

QRect TOXT_Tab_Sheet::Grab_Area() const {
  const int W = width(), H = height();
  switch (grip_align_) {
    case gaRight: return QRect(W - kGrip_Band, H - kGrab_Length, kGrip_Band, kGrab_Length);
    case gaTop: return QRect(W - kGrab_Length, 0, kGrab_Length, kGrip_Band);
    case gaBottom: return QRect(0, H - kGrip_Band, kGrab_Length, kGrip_Band);
    default: return QRect(0, 0, kGrip_Band, kGrab_Length);
  }
}

QRect TOXT_Tab_Sheet::Client_Area() const {
  QRect r = rect();
  // The grip band is taken out only while the sheet is dragable and docked.
  if (!dragable_ || floating_) return r;
  switch (grip_align_) {
    case gaRight: r.setRight(r.right() - kGrip_Band); break;
    case gaTop: r.setTop(r.top() + kGrip_Band); break;
    case gaBottom: r.setBottom(r.bottom() - kGrip_Band); break;
    default: r.setLeft(r.left() + kGrip_Band); break;
  }
  return r;
}

void TOXT_Tab_Sheet::setVisible(bool visible) {
  QWidget::setVisible(visible);
  // Showing a sheet makes it the active page of its control.
  if (visible && page_control_ && page_control_->active_ != this && !page_control_->activating_)
    page_control_->Set_ActivePage(this);
}

void TOXT_Tab_Sheet::paintEvent(QPaintEvent*) {
  if (!dragable_ || floating_) return;
  QPainter p(this);
  p.fillRect(Grip_Band(), To_QColor(clBtnFace));
  const QColor d = To_QColor(Own_Enabled(this) ? clActiveCaption : clInactiveCaption);
  const QColor hi = To_QColor(clBtnHighlight);
  const int W = width(), H = height();
  // b is the band's inner offset across the grip: 0 for left and top, and the last 5 pixels for
  // right and bottom.
  const int b = grip_align_ == gaBottom ? H - 5 : grip_align_ == gaRight ? W - 5 : 0;
  const bool across = grip_align_ == gaTop || grip_align_ == gaBottom;
  auto dot = [&](int g, int c, const QColor& colour) {
    p.setPen(colour);
    if (across)
      p.drawPoint(g, c);
    else
      p.drawPoint(c, g);
  };
  // Five steps 4 pixels apart cover the 20-pixel grab area. Each step draws two 2×2 dot blocks,
  // offset diagonally, in the highlight and caption colours.
  for (int i = 0; i <= 4; ++i) {
    int g;
    switch (grip_align_) {
      case gaTop: g = W - 4 * i - 4; break;
      case gaRight: g = H - 4 * i - 4; break;
      default: g = 4 * i; break;
    }
    dot(g, b, hi);
    dot(g + 1, b, d);
    dot(g, b + 1, d);
    dot(g + 1, b + 1, d);
    dot(g + 2, b + 3, hi);
    dot(g + 3, b + 3, d);
    dot(g + 2, b + 4, d);
    dot(g + 3, b + 4, d);
  }
}

void TOXT_Tab_Sheet::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // Only the left button inside the grab area of a docked sheet arms a drag, and only if the
  // control allows floating.
  if (event->button() == Qt::LeftButton && dragable_ && !floating_ && page_control_ &&
      page_control_->Allows_Floating() && Grab_Area().contains(pos)) {
    pressed_ = true;
    float_size_ = size();
    // grab_offset_ keeps the pointer at the same spot in the frame as it was in the sheet.
    drag_point_ = grab_offset_ = pos;
    frame_message_shown_ = false;
  }
  QWidget::mousePressEvent(event);
}

void TOXT_Tab_Sheet::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (pressed_) {
    // Pressing at (2,5) and moving to (2,9) gives dy = 4, which is above the threshold of 3, so
    // the drag starts.
    if (std::abs(pos.x() - drag_point_.x()) > kDrag_Threshold ||
        std::abs(pos.y() - drag_point_.y()) > kDrag_Threshold) {
      pressed_ = false;
      dragging_ = true;
      drag_point_ = pos;
      Draw_Frame();
    }
  } else if (dragging_) {
    drag_point_ = pos;
    Draw_Frame();
  }
  QWidget::mouseMoveEvent(event);
}

void TOXT_Tab_Sheet::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    if (dragging_) {
      Hide_Frame();
      dragging_ = false;
      Float();
    } else if (pressed_) {
      pressed_ = false;
      update();
    }
  }
  QWidget::mouseReleaseEvent(event);
}

bool TOXT_Tab_Sheet::Frame_Available() const { return QGuiApplication::primaryScreen() != nullptr; }

void TOXT_Tab_Sheet::Draw_Frame() {
  // With the grab point at (2,5) and the pointer at global (400,300), the frame's top-left is
  // (398,295), at the sheet's size.
  float_rect_ = QRect(mapToGlobal(drag_point_) - grab_offset_, float_size_);
  if (!Frame_Available()) {
    // Once per drag: the drag goes on without a frame.
    if (!frame_message_shown_) {
      frame_message_shown_ = true;
      Show_Plain_Message("", "Could not retreive Desktop Window device context.");
    }
    return;
  }
  // Created once per drag as a top-level rubber band; Hide_Frame deletes it, and the QPointer then
  // reads null.
  if (!frame_) frame_ = new QRubberBand(QRubberBand::Rectangle, nullptr);
  frame_->setGeometry(float_rect_);
  frame_->show();
}

// Deleting null is a no-op, so this is harmless when no frame exists.
void TOXT_Tab_Sheet::Hide_Frame() { delete frame_.data(); }

void TOXT_Tab_Sheet::Float() {
  if (floating_ || !page_control_ || !page_control_->Allows_Floating()) return;
  TOXT_Page_Control* home = page_control_;
  // home_ is kept while floating so Dock_Back knows where to return.
  home_ = home;
  if (float_size_.isEmpty()) float_size_ = size();
  // Torn off without a drag: the window opens where the sheet was.
  if (float_rect_.isNull()) float_rect_ = QRect(mapToGlobal(QPoint(0, 0)), float_size_);
  // keep_order preserves the sheet's rank in order_. Remove_Page also clears the active page, so
  // the next call picks a new one.
  home->Remove_Page(this, true);
  // Set after Remove_Page, so Client_Area and paintEvent drop the grip from here on.
  floating_ = true;
  home->Select_Next_Page(true);
  home->Sheet_Torn_Off();
  if (!floating_window_) {
    // The window is built on the first tear-off and reused after each later one, because docking
    // back only hides it.
    auto* window = new TOXT_Floating_Form(float_on_top_ ? home->window() : nullptr);
    // A window without an owner still goes with the form of its page control.
    if (!float_on_top_) QObject::connect(home->window(), &QObject::destroyed, window, &QObject::deleteLater);
    if (home->Images() && image_index_ != -1) {
      const QImage icon = home->Images()->Image(image_index_);
      if (!icon.isNull()) window->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    }
    window->setWindowTitle(caption_);
    window->resize(float_size_);
    window->sheet_ = this;
    floating_window_ = window;
  }
  floating_window_->move(float_rect_.topLeft());
  if (OnFloatChange) OnFloatChange(this, fsFloating);
  // Reparenting hides the sheet, so it is shown again after Realign fits it to the window.
  setParent(floating_window_);
  Realign();
  floating_window_->show();
  show();
}

void TOXT_Tab_Sheet::Dock_Back() {
  if (!floating_) return;
  // The window is hidden, not closed, so it can be reused for the next tear-off.
  if (floating_window_) floating_window_->hide();
  // Cleared before Set_PageControl, so the sheet regains its tab and grip when it is reinserted.
  floating_ = false;
  TOXT_Page_Control* home = home_;
  // Without its page control the sheet stays in the window and goes with it.
  if (!home) return;
  // Insert_Page appends the sheet at the end; Sheet_Docked then sorts it into place and rebuilds
  // the tabs.
  Set_PageControl(home);
  home->Sheet_Docked();
  home->Set_ActivePage(this);
  home_ = nullptr;
  if (OnFloatChange) OnFloatChange(this, fsDocked);
}

void TOXT_Tab_Sheet::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    update();
    // The grip colours and the embossed tab caption both depend on the enabled state.
    if (page_control_) page_control_->update();
  }
}

// ---- TOXT_Floating_Form ----

TOXT_Floating_Form::TOXT_Floating_Form(QWidget* owner) : QWidget(owner, Qt::Tool) {
  // Closing frees the window, and a floating window closing on its own does not end the
  // application.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_QuitOnClose, false);
  setObjectName(QStringLiteral("TFloatingForm"));
  setWindowTitle(QString());
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);
  // Lets the sheet, aligned as client, fill the window.
  Attach_Standard_Align(this);
}

TOXT_Floating_Form::~TOXT_Floating_Form() {
  // Clears the sheet's pointer now; the QPointer would only clear it later, during QObject
  // destruction.
  if (sheet_) sheet_->floating_window_ = nullptr;
}

void TOXT_Floating_Form::closeEvent(QCloseEvent* event) {
  // The sheet goes home before the window is freed.
  if (sheet_) sheet_->Dock_Back();
  // With WA_DeleteOnClose set, accepting the close frees the window.
  event->accept();
}

}  // namespace qrn
