/*
 * Draws a framed group box whose caption can sit at twelve places, and lays out its children
 * inside the frame. TGroupBoxOptions holds the caption spacing, border, font and place, and calls
 * OnChange on each change; the box wires OnChange to update(). paintEvent fills the box colour and
 * draws the frame from Gb_Frame_Rect. Paint_Caption then draws the text clipped to
 * Gb_Caption_Rect, or turned on the sides. Children are aligned in Client_Rect, so whatever
 * changes its size calls Realign.
 */
#include "components/OXT_GroupBoxEx.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include "platform/Canvas_Unit.h"
#include "platform/System_Colors.h"

namespace qrn {

// ---- TGroupBoxOptions ----

TGroupBoxOptions::TGroupBoxOptions() : caption_font_(QApplication::font()) {}

void TGroupBoxOptions::Set_CaptionSpaces(bool v) {
  // Setters return on an unchanged value so that no repaint is asked for; Set_CaptionFont always
  // notifies.
  if (v == caption_spaces_) return;
  caption_spaces_ = v;
  Changed();
}

void TGroupBoxOptions::Set_ShowBorder(bool v) {
  if (v == show_border_) return;
  show_border_ = v;
  Changed();
}

void TGroupBoxOptions::Set_CaptionFont(const QFont& font) {
  caption_font_ = font;
  Changed();
}

void TGroupBoxOptions::Set_CaptionPos(TGroupBoxCaptionPos v) {
  // Values past gbRightBottom are ignored, so the geometry functions get one of the twelve defined
  // places.
  if (v == caption_pos_ || v > gbRightBottom) return;
  caption_pos_ = v;
  Changed();
}

bool Is_TrueType_Font(const QFont& font) {
  static const char* const kBitmapFonts[] = {"MS Sans Serif", "MS Serif", "System",     "Fixedsys",
                                             "Terminal",      "Courier",  "Small Fonts"};
  // The listed families count as not turnable whatever the font database says. Other fonts must be
  // smoothly scalable in the family they resolve to.
  for (const char* name : kBitmapFonts)
    if (font.family().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return false;
  return QFontDatabase::isSmoothlyScalable(QFontInfo(font).family());
}

// ---- TCustomGroupBoxEx ----

TCustomGroupBoxEx::TCustomGroupBoxEx(QWidget* parent) : QWidget(parent) {
  advanced_.OnChange = [this] { update(); };
  resize(185, 105);
  aligner_ = Attach_Standard_Align(this, [this](const QRect&) { return Client_Rect(); });
  // On a change of the box's enabled state, the box repaints, since the caption look depends on
  // it, and passes the state to the children. Each child for which OnEnableDisableQuery sets
  // handled is reported as handled.
  new TEnabled_Rule(this, [this](bool enabled) {
    update();
    Propagate_Enabled(this, enabled, [this](QWidget* child, bool e) {
      bool handled = false;
      if (OnEnableDisableQuery) OnEnableDisableQuery(this, child, e, handled);
      return handled;
    });
  });
}

TCustomGroupBoxEx::~TCustomGroupBoxEx() { aligner_->Detach(); }

void TCustomGroupBoxEx::Set_Caption(const std::string& text) {
  if (text == caption_) return;
  caption_ = text;
  update();
}

TColor TCustomGroupBoxEx::Color() const { return Control_Color(this); }

void TCustomGroupBoxEx::Set_Color(TColor c) {
  Set_Control_Color(this, c);
  update();
}

void TCustomGroupBoxEx::Set_Ctl3D(bool v) {
  if (v == ctl3d_) return;
  ctl3d_ = v;
  // The inset of Client_Rect switches between 1 and 2 pixels, so the children are laid out again.
  aligner_->Realign();
  update();
}

QRect TCustomGroupBoxEx::Client_Rect() const {
  QRect r = rect();
  // Uses the widget font, not the caption font. For 185x105 with a 16-pixel line and Ctl3D, the
  // client rectangle sits at (2,18) and is 181x85.
  r.setTop(r.top() + QFontMetrics(font()).height());
  const int inset = ctl3d_ ? 2 : 1;
  return r.adjusted(inset, inset, -inset, -inset);
}

void TCustomGroupBoxEx::changeEvent(QEvent* e) {
  // A new control font moves the top of Client_Rect.
  if (e->type() == QEvent::FontChange) aligner_->Realign();
  QWidget::changeEvent(e);
}

void TCustomGroupBoxEx::paintEvent(QPaintEvent*) {
  QPainter p(this);
  Fill_Rect(p, {0, 0, width(), height()}, Color());
  p.setFont(advanced_.CaptionFont());
  const QFontMetrics fm(advanced_.CaptionFont());
  TRect f = Gb_Frame_Rect(advanced_.CaptionPos(), width(), height(), fm.height());
  TColor frame = clWindowFrame;
  // With Ctl3D, the highlight frame is drawn with Left and Top one pixel in. The shadow frame goes
  // over it with Right and Bottom one pixel in, giving a two-tone line.
  if (ctl3d_) {
    f.Left += 1;
    f.Top += 1;
    if (advanced_.ShowBorder()) Frame_Rect(p, f, clBtnHighlight);
    f = {f.Left - 1, f.Top - 1, f.Right - 1, f.Bottom - 1};
    frame = clBtnShadow;
  }
  if (advanced_.ShowBorder()) Frame_Rect(p, f, frame);
  if (!caption_.empty()) Paint_Caption(p);
}

void TCustomGroupBoxEx::Paint_Caption(QPainter& p) {
  const TGroupBoxCaptionPos pos = advanced_.CaptionPos();
  const QString t = QString::fromStdString(Gb_Caption_Text(caption_, advanced_.CaptionSpaces(), pos));
  const QFontMetrics fm(advanced_.CaptionFont());
  const int th = fm.height(), tw = fm.horizontalAdvance(t);
  bool handled = false;
  const bool enabled = isEnabled();
  const QColor back = To_QColor(Color());
  QColor font_colour = palette().color(QPalette::WindowText);

  // One output of the text with its cell at (x, y) in the current coordinates; opaque draws the cell
  // in the box colour first.
  auto out = [&](int x, int y, const QColor& colour, bool opaque) {
    if (opaque) p.fillRect(QRect(x, y, tw, th), back);
    p.setPen(colour);
    p.drawText(QRect(x, y, tw, th), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, t);
  };

  // Top and bottom captions are clipped to the caption rectangle and placed by Gb_Text_Align. For
  // example, Left 8, Width() 161 and a 61-pixel text, centred, start at 58.
  if (!Gb_Is_Side(pos)) {
    TRect r = Gb_Caption_Rect(pos, width(), height(), th);
    if (OnPaintCaptionBackground) OnPaintCaptionBackground(this, p, r, handled);
    auto x_in = [&](const TRect& rr) {
      switch (Gb_Text_Align(pos)) {
        case TGb_Text_Align::Centre: return rr.Left + (rr.Width() - tw) / 2;
        case TGb_Text_Align::Right: return rr.Right - tw;
        default: return rr.Left;
      }
    };
    p.save();
    p.setClipRect(To_QRect(r));
    if (enabled) {
      out(x_in(r), r.Top, font_colour, !handled);
    } else {
      out(x_in(r), r.Top, To_QColor(clBtnHighlight), !handled);
      r = {r.Left - 1, r.Top - 1, r.Right - 1, r.Bottom - 1};
      p.setClipRect(To_QRect(r));
      out(x_in(r), r.Top, To_QColor(clBtnShadow), false);
    }
    p.restore();
    return;
  }

  // Side captions are not drawn at all in fonts that cannot be turned.
  if (!Is_TrueType_Font(advanced_.CaptionFont())) return;
  const TRect r = Gb_Caption_Rect(pos, width(), height(), th);
  if (OnPaintCaptionBackground) OnPaintCaptionBackground(this, p, r, handled);
  const TGb_Side_Start s = Gb_Side_Start(pos, width(), height(), tw, th);
  auto turned = [&](int x, int y, const QColor& colour, bool opaque) {
    p.save();
    p.translate(x, y);
    // Escapement 900 rotates a quarter turn anticlockwise so the text reads upward; 2700 rotates
    // clockwise for downward text.
    p.rotate(s.Escapement == 900 ? -90 : 90);
    out(0, 0, colour, opaque);
    p.restore();
  };
  if (enabled) {
    turned(s.X, s.Y, font_colour, !handled);
  } else {
    turned(s.X, s.Y, To_QColor(clBtnHighlight), !handled);
    turned(s.X - 1, s.Y - 1, To_QColor(clBtnShadow), false);
  }
}

}  // namespace qrn
