/*
 * Builds one row from three borderless panels (button left, slider in the middle, spin edit right)
 * and keeps slider and edit in step. A slider change is copied into the edit and reported through
 * OnFinalChange, and a final change of the edit is copied into the slider. Range writes go to both
 * widgets and are then reconciled by Range_Written. The restoring_ flag stops the two handlers
 * from feeding each other while a one-value range is being reset.
 */
#include "components/OXT_Button_Slider_Edit_Unit.h"

#include <algorithm>

namespace qrn {

namespace {

// A panel with no bevels that docks by `align` in its parent and lays out its own children in the
// `clients` mode.
TOXT_Control_Panel* Plain_Panel(QWidget* parent, TAlign align, TCpClientsAlignment clients) {
  auto* panel = new TOXT_Control_Panel(parent);
  panel->Set_Align(align);
  panel->Set_AlignClients(clients);
  panel->Set_BevelInner(bvNone);
  panel->Set_BevelOuter(bvNone);
  return panel;
}

}  // namespace

TOXT_Button_Slider_Edit::TOXT_Button_Slider_Edit(QWidget* parent) : TOXT_Control_Panel(parent) {
  Set_MarginInside(1);
  Set_AlignClients(ccaHorizontal);

  Left_Panel_ = Plain_Panel(this, alLeft, ccaVerticalFixed);
  Left_Panel_->resize(23, Left_Panel_->height());
  Button_ = new TOXT_Speed_Button(Left_Panel_);
  Button_->resize(21, 21);
  Button_->Set_Flat(true);
  Button_->Set_AllowAllUp(true);
  Button_->Set_Margin_X(1);
  Button_->Set_Margin_Y(1);
  Button_->Set_GroupIndex(1);

  Right_Panel_ = Plain_Panel(this, alRight, ccaHorizontalFixed);
  Right_Panel_->resize(52, Right_Panel_->height());
  Edit_ = new TOXT_Spin_Edit(Right_Panel_);
  Edit_->resize(50, 21);
  Edit_->OnFinalChange = [this] { Edit_Final_Change(); };

  Client_Panel_ = Plain_Panel(this, alClient, ccaVerticalFixed);
  Slider_ = new TOXT_Slider(Client_Panel_);
  qrn::Set_Align(Slider_, alTop);
  Slider_->resize(Slider_->width(), 21);
  Slider_->OnChange = [this] { Slider_Changed(); };

  // Left panel, client panel, right panel.
  setTabOrder(Slider_, Edit_);
}

// The handlers are cleared before any widget is deleted, so no callback can reach this object
// while it is being torn down; each inner widget is deleted before the panel that holds it.
TOXT_Button_Slider_Edit::~TOXT_Button_Slider_Edit() {
  OnFinalChange = nullptr;
  Slider_->OnChange = nullptr;
  Edit_->OnFinalChange = nullptr;
  delete Edit_;
  delete Right_Panel_;
  delete Slider_;
  delete Client_Panel_;
  delete Button_;
  delete Left_Panel_;
}

void TOXT_Button_Slider_Edit::Slider_Changed() {
  if (restoring_) return;
  // A stale slider position in a one-value range, e.g. min = max = 5 with the slider at 7, is put
  // back to 5 in both widgets. While restoring_ is set, any handler these writes raise returns at
  // once, and OnFinalChange is not called.
  if (Empty_Range() && Slider_->Value() != Edit_->MinValue()) {
    // A range of one value: the slider cannot show it, so it stays at that value and nothing changed.
    restoring_ = true;
    Slider_->Set_Value(Edit_->MinValue());
    Edit_->Set_Value(Edit_->MinValue());
    restoring_ = false;
    return;
  }
  if (Slider_->isVisible()) Slider_->repaint();
  // The edit follows the slider first, so OnFinalChange always sees both widgets holding the new
  // value.
  Edit_->Set_Value(Slider_->Value());
  if (Edit_->isVisible()) Edit_->repaint();
  if (OnFinalChange) OnFinalChange();
}

void TOXT_Button_Slider_Edit::Edit_Final_Change() {
  if (restoring_) return;
  // Only the slider is written here; OnFinalChange is reported from Slider_Changed.
  Slider_->Set_Value(Edit_->Value());
}

// The edit is written before the slider, so Slider_Changed already finds the edit holding the new
// value.
void TOXT_Button_Slider_Edit::Set_Value(int32_t v) {
  Edit_->Set_Value(v);
  Slider_->Set_Value(v);
}

int32_t TOXT_Button_Slider_Edit::Value() const {
  const int32_t v = Slider_->Value();
  const int32_t lo = Edit_->MinValue(), hi = Edit_->MaxValue();
  // std::clamp needs lo <= hi, so an inverted range returns the raw value. With 0 .. 10 and the
  // slider at 12, the result is 10.
  if (lo > hi) return v;
  return std::clamp(v, lo, hi);
}

void TOXT_Button_Slider_Edit::Set_MinValue(int32_t v) {
  Edit_->Set_MinValue(v);
  Slider_->Set_MinValue(v);
  Range_Written();
}

void TOXT_Button_Slider_Edit::Set_MaxValue(int32_t v) {
  Edit_->Set_MaxValue(v);
  Slider_->Set_MaxValue(v);
  Range_Written();
}

// Called after each bound is written; the edit's bounds are the ones that count.
void TOXT_Button_Slider_Edit::Range_Written() {
  const int32_t lo = Edit_->MinValue(), hi = Edit_->MaxValue();
  // A bound the slider refused earlier (minimum not below its maximum then) is taken once the whole
  // range is valid, so no stale bound stays behind.
  if (lo < hi && (Slider_->MinValue() != lo || Slider_->MaxValue() != hi)) Slider_->Set_Range(lo, hi);
  // The slider cannot show a one-value range, so its value is pinned to that value.
  if (lo == hi && Slider_->Value() != lo) Slider_->Set_Value(lo);
  // For example "range : 0 ... 100".
  Edit_->setToolTip(QString::fromStdString("range : " + std::to_string(lo) + " ... " + std::to_string(hi)));
}

std::string TOXT_Button_Slider_Edit::Button_Hint() const { return Button_->toolTip().toStdString(); }

void TOXT_Button_Slider_Edit::Set_Button_Hint(const std::string& hint) {
  Button_->setToolTip(QString::fromStdString(hint));
}

}  // namespace qrn
