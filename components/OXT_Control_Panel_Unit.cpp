/*
 * Implements the control panel widget on top of the layout model. Each setter ignores an unchanged
 * or out-of-range value, then realigns, repaints or does both. The TAligner calls Align_Controls,
 * which snapshots the child widgets into TCp_Child records, runs Cp_Layout on Layout_Rect and
 * moves only the children it placed. During loading, aligning is switched off; stored Align values
 * are applied and aligning is switched back on in Loaded. paintEvent fills the background and
 * draws the bevels, the border, the caption and the separator.
 */
#include "components/OXT_Control_Panel_Unit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include "platform/Canvas_Unit.h"
#include "platform/System_Colors.h"

namespace qrn {

TOXT_Custom_Control_Panel::TOXT_Custom_Control_Panel(QWidget* parent)
    : QWidget(parent), priority_(Cp_Priority_Table(camTBLR)), bevel_colors_{clBtnHighlight, clBtnShadow, clBtnFace} {
  // paintEvent fills the whole rectangle first, so no background needs to be erased beforehand.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(185, 41);
  // Detached in the destructor, so the layout callback cannot run on a destroyed panel.
  aligner_ = new TAligner(this, [this](const QRect& client) { Align_Controls(client); });
  // A change of the enabled state repaints the panel and passes the state on to its children.
  new TEnabled_Rule(this, [this](bool enabled) {
    update();
    Propagate_Enabled(this, enabled);
  });
}

TOXT_Custom_Control_Panel::~TOXT_Custom_Control_Panel() { aligner_->Detach(); }

void TOXT_Custom_Control_Panel::Set_BevelInner(TBevelCut v) {
  if (v == bevel_inner_) return;
  bevel_inner_ = v;
  Realign();
  update();
}

void TOXT_Custom_Control_Panel::Set_BevelOuter(TBevelCut v) {
  if (v == bevel_outer_) return;
  bevel_outer_ = v;
  Realign();
  update();
}

void TOXT_Custom_Control_Panel::Set_BevelWidth(int32_t v) {
  // Widths below 1 are ignored.
  if (v == bevel_width_ || v < 1) return;
  bevel_width_ = v;
  Realign();
  update();
}

void TOXT_Custom_Control_Panel::Set_BorderWidth(int32_t v) {
  // Negative border widths are ignored.
  if (v == border_width_ || v < 0) return;
  border_width_ = v;
  Realign();
  update();
}

TColor TOXT_Custom_Control_Panel::Color() const { return Control_Color(this); }

void TOXT_Custom_Control_Panel::Set_Color(TColor c) {
  if (c == Color()) return;
  Set_Control_Color(this, c);
  update();
}

void TOXT_Custom_Control_Panel::Set_AlignClients(TCpClientsAlignment mode) {
  if (mode == align_clients_) return;
  {
    // Switching modes resizes no child: the layout pass gives the clients their sizes.
    client_resizing_ = true;
    struct Clear {
      bool& f;
      ~Clear() { f = false; }
    } clear{client_resizing_};
    align_clients_ = mode;
  }
  Realign();
}

void TOXT_Custom_Control_Panel::Set_AlignOrder(TCpAlignOrder order) {
  // Orders past camTLBR are ignored; the priority table is rebuilt for the new order.
  if (order == align_order_ || order > camTLBR) return;
  align_order_ = order;
  priority_ = Cp_Priority_Table(order);
  Realign();
}

void TOXT_Custom_Control_Panel::Set_AlignSize(TCpAlignSize size) {
  if (size == align_size_ || size < -1 || size > 100) return;
  align_size_ = size;
  // AlignSize matters only to the parent's layout, so a parent control panel is realigned and
  // nothing happens for any other parent.
  Update_Align_Size_Parent();
}

void TOXT_Custom_Control_Panel::Update_Align_Size_Parent() {
  if (auto* p = dynamic_cast<TOXT_Custom_Control_Panel*>(parentWidget())) p->Realign();
}

TColor TOXT_Custom_Control_Panel::Get_Bevel_Color(int index) const {
  // An index outside 0 .. 2 reads as clBtnFace.
  return index >= 0 && index < 3 ? bevel_colors_[size_t(index)] : clBtnFace;
}

void TOXT_Custom_Control_Panel::Set_Bevel_Color(int index, TColor color) {
  if (index < 0 || index >= 3 || bevel_colors_[size_t(index)] == color) return;
  bevel_colors_[size_t(index)] = color;
  update();
}

void TOXT_Custom_Control_Panel::Set_Caption(const std::string& text) {
  if (text == caption_) return;
  caption_ = text;
  Realign();
  update();
}

void TOXT_Custom_Control_Panel::Set_CaptionAlignment(TAlignment a) {
  if (a == caption_alignment_) return;
  caption_alignment_ = a;
  update();
  Realign();
}

void TOXT_Custom_Control_Panel::Set_CaptionSize(uint16_t size) {
  if (size == caption_size_) return;
  caption_size_ = size;
  update();
  Realign();
}

void TOXT_Custom_Control_Panel::Set_Separator(const std::string& text) {
  if (text == separator_) return;
  separator_ = text;
  update();
  Realign();
}

int32_t TOXT_Custom_Control_Panel::Get_Layout_Value(int index) const {
  // The index is checked here; Set_Layout_Value also relies on this check before it writes.
  if (index < 0 || index > 6) {
    char buf[64];
    std::snprintf(buf, sizeof buf, ": Unkown property index (%d)!", index);
    throw Exception(Class_Name() + buf);
  }
  return layout_values_[size_t(index)];
}

void TOXT_Custom_Control_Panel::Set_Layout_Value(int index, int32_t value) {
  if (Get_Layout_Value(index) == value) return;
  layout_values_[size_t(index)] = value;
  Realign();
  update();
}

std::vector<int> TOXT_Custom_Control_Panel::AlignCtrls() const {
  std::vector<int> out;
  for (QWidget* w : Child_Controls(this)) out.push_back(int(Align_Of(w)));
  return out;
}

void TOXT_Custom_Control_Panel::Set_AlignCtrls(const std::vector<int>& aligns) {
  stored_aligns_ = aligns;
  has_stored_aligns_ = true;
  // Outside loading the values are applied at once.
  if (!Loading()) Loaded();
}

void TOXT_Custom_Control_Panel::Loading_Started() { aligner_->Disable_Align(); }

void TOXT_Custom_Control_Panel::Loaded() {
  // Stored values are matched to the children by position, and extras on either side are ignored.
  // A value outside alNone .. alClient becomes alNone. The Release guard clears the stored values
  // and switches aligning back on even if Set_Align throws.
  if (has_stored_aligns_) {
    aligner_->Disable_Align();
    struct Release {
      TOXT_Custom_Control_Panel* p;
      ~Release() {
        p->stored_aligns_.clear();
        p->has_stored_aligns_ = false;
        p->aligner_->Enable_Align();
      }
    } release{this};
    const std::vector<QWidget*> kids = Child_Controls(this);
    for (size_t i = 0; i < kids.size() && i < stored_aligns_.size(); ++i) {
      const int a = stored_aligns_[i];
      qrn::Set_Align(kids[i], a >= alNone && a <= alClient ? TAlign(a) : alNone);
    }
  }
  // Aligning that is still switched off, as it is after Loading_Started, is switched back on; when
  // it was on, a realign is requested directly.
  if (aligner_->Align_Disabled())
    aligner_->Enable_Align();
  else
    Realign();
}

void TOXT_Custom_Control_Panel::Realign() { aligner_->Realign(); }

int32_t TOXT_Custom_Control_Panel::Caption_Width() const {
  // A non-zero CaptionSize is used as it is; otherwise the width of the caption plus the separator
  // is measured in the current font.
  if (caption_size_ != 0) return caption_size_;
  return QFontMetrics(font()).horizontalAdvance(QString::fromStdString(caption_ + separator_));
}

TRect TOXT_Custom_Control_Panel::Layout_Rect() const {
  const TCp_Margins m{layout_values_[0], layout_values_[1], layout_values_[2],
                      layout_values_[3], layout_values_[4], layout_values_[5]};
  // Example: no border, a raised outer bevel of width 1, no inner bevel and MarginInside 1 give an
  // inset of 2.
  int32_t inset = border_width_;
  if (bevel_outer_ != bvNone) inset += bevel_width_;
  if (bevel_inner_ != bvNone) inset += bevel_width_;
  inset += m.Inside;
  return Cp_Layout_Rect(TRect{0, 0, width(), height()}, m, inset, Caption_Width(), caption_alignment_);
}

void TOXT_Custom_Control_Panel::Align_Controls(const QRect&) {
  // The client rectangle is not used: Layout_Rect is recomputed from the widget size.
  if (client_resizing_) return;
  const std::vector<QWidget*> kids = Child_Controls(this);
  if (kids.empty()) return;
  std::vector<TCp_Child> items;
  items.reserve(kids.size());
  for (QWidget* w : kids) {
    TCp_Child c;
    c.Align = Align_Of(w);
    c.Bounds = Bounds_Of(w);
    // isHidden is used rather than isVisible, so the children of a panel that is not shown yet
    // still take part in the layout.
    c.Visible = !w->isHidden();
    if (auto* cp = dynamic_cast<TOXT_Control_Panel*>(w)) {
      c.Is_Control_Panel = true;
      c.Align_Size = cp->AlignSize();
    }
    items.push_back(c);
  }
  std::vector<TBounds> bounds;
  std::vector<bool> placed;
  // layout_values_[5] is MarginBetweenClients, the gap placed between clients.
  if (!Cp_Layout(items, Layout_Rect(), align_clients_, priority_, layout_values_[5], bounds, placed)) return;
  try {
    for (size_t i = 0; i < kids.size(); ++i)
      if (placed[i]) Set_Bounds(kids[i], bounds[i]);
  } catch (Exception& e) {
    // The panel's object name is added to the message, so a failure can be traced to this panel
    // before the exception goes on.
    e.Set_Message(e.Message() + "\n" + objectName().toStdString() + ".AlignCtrls");
    throw;
  }
}

void TOXT_Custom_Control_Panel::changeEvent(QEvent* event) {
  // The font decides the caption width and so the layout rectangle.
  if (event->type() == QEvent::FontChange) Realign();
  QWidget::changeEvent(event);
}

void TOXT_Custom_Control_Panel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QFontMetrics fm(font());
  TRect r{0, 0, width(), height()};
  Fill_Rect(p, r, Color());
  const int sep_w = fm.horizontalAdvance(QString::fromStdString(separator_));
  const int line_h = fm.height();
  const auto& m = layout_values_;
  r.Left += m[0];
  r.Top += m[1];
  r.Right -= m[2];
  r.Bottom -= m[3];
  auto bevel = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    TColor tl = bevel_colors_[0], br = bevel_colors_[1];
    if (cut == bvLowered) std::swap(tl, br);
    Frame_3D(p, r, tl, br, bevel_width_);
  };
  bevel(bevel_outer_);
  // The border is drawn in the face colour only when that colour differs from the background;
  // otherwise its width is simply skipped.
  if (border_width_ > 0 && bevel_colors_[2] != Color()) {
    Frame_3D(p, r, bevel_colors_[2], bevel_colors_[2], border_width_);
  } else {
    r.Left += border_width_;
    r.Top += border_width_;
    r.Right -= border_width_;
    r.Bottom -= border_width_;
  }
  bevel(bevel_inner_);

  const int32_t inside = m[4], offset = m[6];
  // A positive offset places the caption line below the top, a negative one above the bottom, and
  // zero centres it. For Top 2, Bottom 39 and a line height of 16, the centred Top is (2 + 39 −
  // 16) / 2 = 12.
  if (offset > 0)
    r.Top = r.Top + inside + offset;
  else if (offset < 0)
    r.Top = r.Bottom - line_h - inside + offset;
  else
    r.Top = (r.Top + r.Bottom - line_h) / 2;
  r.Bottom = r.Top + line_h;
  const int32_t cap_w =
      caption_size_ != 0 ? caption_size_ : fm.horizontalAdvance(QString::fromStdString(caption_)) + sep_w;
  // With the caption left- or right-justified, the caption rectangle leaves out the separator
  // width, which is drawn beside it afterwards.
  if (caption_alignment_ == taLeftJustify) {
    r.Left = r.Left + inside;
    r.Right = r.Left + cap_w - sep_w;
  } else if (caption_alignment_ == taRightJustify) {
    r.Right = r.Right - inside;
    r.Left = r.Right - cap_w + sep_w;
  } else {
    r.Left = (r.Left + r.Right - cap_w - sep_w) / 2;
    r.Right = r.Left + cap_w;
  }
  // The caption is drawn from a buffer of 255 characters, as the platform's text call took it.
  const QString caption = QString::fromStdString(caption_).left(255);
  const int h_align = caption_alignment_ == taLeftJustify    ? Qt::AlignLeft
                      : caption_alignment_ == taRightJustify ? Qt::AlignRight
                                                             : Qt::AlignHCenter;
  p.setFont(font());
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(To_QRect(r), h_align | Qt::AlignVCenter | Qt::TextExpandTabs | Qt::TextDontClip, caption);
  // The separator goes to the left of a right-justified caption and to the right of any other
  // caption.
  if (!separator_.empty()) {
    TRect s = r;
    if (caption_alignment_ == taRightJustify) {
      s.Right = s.Left;
      s.Left = s.Right - sep_w;
    } else {
      s.Left = s.Right;
      s.Right = s.Left + sep_w;
    }
    p.drawText(To_QRect(s), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs | Qt::TextDontClip,
               QString::fromStdString(separator_));
  }
}

}  // namespace qrn
