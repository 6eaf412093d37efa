#pragma once
// The tool button: a glyph (and optionally a caption), latching in groups, flat with hot tracking, and
// the picture of the action it is tied to.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "components/OXT_Speed_Button_Glyph.h"
#include "platform/Align_Unit.h"
#include "platform/Component_State.h"

class QAction;

namespace qrn {

class TImage_List;

class TOXT_Speed_Button : public QWidget, public TComponent_State {
 public:
  explicit TOXT_Speed_Button(QWidget* parent = nullptr);
  ~TOXT_Speed_Button() override;

  bool As_Icon() const { return core_.As_Icon; }
  void Set_As_Icon(bool v);
  bool Show_Caption() const { return show_caption_; }
  void Set_Show_Caption(bool v);
  bool AllowAllUp() const { return core_.AllowAllUp(); }
  void Set_AllowAllUp(bool v) { core_.Set_AllowAllUp(v); }
  int32_t GroupIndex() const { return core_.GroupIndex(); }
  void Set_GroupIndex(int32_t v) { core_.Set_GroupIndex(v); }
  bool Down() const { return core_.Down; }
  void Set_Down(bool v) { core_.Set_Down(v); }
  bool Flat() const { return core_.Flat; }
  void Set_Flat(bool v);
  const QImage& Glyph() const { return glyph_.Glyph_Bitmap().Image; }
  void Set_Glyph(const QImage& image);
  // Image `index` of `images` as the glyph, drawn on the colour the button keys out (as an action gives
  // its glyph), so that no pixel of the picture itself is taken for the transparent one.
  void Set_Glyph(const TImage_List& images, int index);
  TButtonLayout Layout() const { return layout_; }
  void Set_Layout(TButtonLayout v);
  int32_t Margin_X() const { return margin_x_; }
  void Set_Margin_X(int32_t v);
  int32_t Margin_Y() const { return margin_y_; }
  void Set_Margin_Y(int32_t v);
  int NumGlyphs() const { return glyph_.Glyph_Count(); }
  void Set_NumGlyphs(int v);
  int32_t Spacing() const { return spacing_; }
  void Set_Spacing(int32_t v);
  bool Transparent() const { return transparent_; }
  void Set_Transparent(bool v);
  const std::string& Caption() const { return caption_; }
  void Set_Caption(const std::string& text);
  bool Enabled() const { return Own_Enabled(this); }
  void Set_Enabled(bool v) { Set_Control_Enabled(this, v); }
  QAction* Action() const { return action_; }
  void Set_Action(QAction* action);

  Button_State State() const { return core_.State; }
  bool Mouse_In_Control() const { return core_.Mouse_In_Control; }
  bool Dragging() const { return core_.Dragging; }
  TOXT_Button_Glyph& Glyph_Object() { return glyph_; }
  TSpeed_Button_Model& Core() { return core_; }

  // The action's execute, else OnClick.
  void Click();

  std::function<void()> OnClick;
  std::function<void()> OnDblClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void Loaded() override;

 private:
  void Action_Change();
  void Copy_Action_Image();
  void Update_Mnemonic();

  TOXT_Button_Glyph glyph_;
  TSpeed_Button_Model core_;
  bool show_caption_ = false;
  TButtonLayout layout_ = blGlyphLeft;
  int32_t spacing_ = 4;
  bool transparent_ = true;
  int32_t margin_x_ = 3, margin_y_ = 3;
  std::string caption_;
  QPointer<QAction> action_;
  QMetaObject::Connection action_link_;
  bool action_checked_ = false;  // the action's check state as last passed on
  int shortcut_id_ = 0;
};

}  // namespace qrn
