#pragma once
// The layout panel of every window: margins, a caption with a separator, bevel colours, and its own
// layout of the children by sorted keys in one of five modes.

#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "base/Color_Unit.h"
#include "base/Exception_Unit.h"
#include "components/OXT_Control_Panel_Model.h"
#include "platform/Align_Unit.h"
#include "platform/Bevel_Cut.h"
#include "platform/Component_State.h"

namespace qrn {

class TOXT_Custom_Control_Panel : public QWidget, public TComponent_State {
 public:
  explicit TOXT_Custom_Control_Panel(QWidget* parent = nullptr);
  ~TOXT_Custom_Control_Panel() override;

  // The class name used in messages.
  virtual std::string Class_Name() const { return "TOXT_Custom_Control_Panel"; }

  // Platform panel properties.
  TBevelCut BevelInner() const { return bevel_inner_; }
  void Set_BevelInner(TBevelCut v);
  TBevelCut BevelOuter() const { return bevel_outer_; }
  void Set_BevelOuter(TBevelCut v);
  int32_t BevelWidth() const { return bevel_width_; }
  void Set_BevelWidth(int32_t v);
  int32_t BorderWidth() const { return border_width_; }
  void Set_BorderWidth(int32_t v);
  TColor Color() const;
  void Set_Color(TColor c);
  TAlign Align() const { return Align_Of(this); }
  void Set_Align(TAlign a) { qrn::Set_Align(this, a); }
  bool Enabled() const { return Own_Enabled(this); }
  void Set_Enabled(bool v) { Set_Control_Enabled(this, v); }

  // Own properties.
  TCpClientsAlignment AlignClients() const { return align_clients_; }
  void Set_AlignClients(TCpClientsAlignment mode);
  TCpAlignOrder AlignOrder() const { return align_order_; }
  void Set_AlignOrder(TCpAlignOrder order);
  TCpAlignSize AlignSize() const { return align_size_; }
  void Set_AlignSize(TCpAlignSize size);
  TColor Get_Bevel_Color(int index) const;
  void Set_Bevel_Color(int index, TColor color);
  TColor BevelHighlight() const { return Get_Bevel_Color(0); }
  void Set_BevelHighlight(TColor c) { Set_Bevel_Color(0, c); }
  TColor BevelShadow() const { return Get_Bevel_Color(1); }
  void Set_BevelShadow(TColor c) { Set_Bevel_Color(1, c); }
  TColor BevelFace() const { return Get_Bevel_Color(2); }
  void Set_BevelFace(TColor c) { Set_Bevel_Color(2, c); }
  const std::string& Caption() const { return caption_; }
  void Set_Caption(const std::string& text);
  TAlignment CaptionAlignment() const { return caption_alignment_; }
  void Set_CaptionAlignment(TAlignment a);
  uint16_t CaptionSize() const { return caption_size_; }
  void Set_CaptionSize(uint16_t size);
  const std::string& Separator() const { return separator_; }
  void Set_Separator(const std::string& text);

  // Margins and caption offset by index: 0 MarginLeft, 1 MarginTop, 2 MarginRight, 3 MarginBottom,
  // 4 MarginInside, 5 MarginBetweenClients, 6 CaptionOffset. Another index raises Exception.
  int32_t Get_Layout_Value(int index) const;
  void Set_Layout_Value(int index, int32_t value);
  int32_t MarginLeft() const { return Get_Layout_Value(0); }
  void Set_MarginLeft(int32_t v) { Set_Layout_Value(0, v); }
  int32_t MarginTop() const { return Get_Layout_Value(1); }
  void Set_MarginTop(int32_t v) { Set_Layout_Value(1, v); }
  int32_t MarginRight() const { return Get_Layout_Value(2); }
  void Set_MarginRight(int32_t v) { Set_Layout_Value(2, v); }
  int32_t MarginBottom() const { return Get_Layout_Value(3); }
  void Set_MarginBottom(int32_t v) { Set_Layout_Value(3, v); }
  int32_t MarginInside() const { return Get_Layout_Value(4); }
  void Set_MarginInside(int32_t v) { Set_Layout_Value(4, v); }
  int32_t MarginBetweenClients() const { return Get_Layout_Value(5); }
  void Set_MarginBetweenClients(int32_t v) { Set_Layout_Value(5, v); }
  int32_t CaptionOffset() const { return Get_Layout_Value(6); }
  void Set_CaptionOffset(int32_t v) { Set_Layout_Value(6, v); }

  // The children's Align values in child order. Written while loading, applied when loading ends.
  std::vector<int> AlignCtrls() const;
  void Set_AlignCtrls(const std::vector<int>& aligns);

  // Runs the layout pass now (it also runs by itself on show, hide, move and resize of a child).
  void Realign();
  // The rectangle the children are laid out in, for the current client rectangle.
  TRect Layout_Rect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void Loading_Started() override;
  void Loaded() override;

 private:
  void Align_Controls(const QRect& client);
  int32_t Caption_Width() const;
  void Update_Align_Size_Parent();

  TBevelCut bevel_inner_ = bvNone;
  TBevelCut bevel_outer_ = bvRaised;
  int32_t bevel_width_ = 1;
  int32_t border_width_ = 0;
  TCpAlignOrder align_order_ = camTBLR;
  TCp_Priority_Table priority_;
  uint16_t caption_size_ = 0;
  std::string separator_;
  std::string caption_ = " ";
  TAlignment caption_alignment_ = taCenter;
  bool client_resizing_ = false;
  TCpAlignSize align_size_ = -1;
  TCpClientsAlignment align_clients_ = ccaHorizontal;
  std::array<int32_t, 7> layout_values_{};  // margins and caption offset by index
  std::vector<int> stored_aligns_;
  bool has_stored_aligns_ = false;
  std::array<TColor, 3> bevel_colors_;
  TAligner* aligner_;
};

class TOXT_Control_Panel : public TOXT_Custom_Control_Panel {
 public:
  explicit TOXT_Control_Panel(QWidget* parent = nullptr) : TOXT_Custom_Control_Panel(parent) {}
  std::string Class_Name() const override { return "TOXT_Control_Panel"; }
};

}  // namespace qrn
