// The edits' widgets: focus, keys and text forwarded to the edit model.

#include "components/OXT_Edit_Unit.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>

#include "base/Message_Sink_Unit.h"
#include "platform/Platform_Unit.h"

namespace qrn {

namespace {

// Only a one-character ASCII decimal point is taken, and anything else falls back to '.'. Currency
// decimals keep the default of 2.
TEdit_Locale Application_Locale() {
  const QLocale locale;
  TEdit_Locale l;
  const QString point = locale.decimalPoint();
  l.Decimal_Separator = point.size() == 1 && point[0].unicode() < 128 ? char(point[0].unicode()) : '.';
  l.Currency = locale.currencySymbol().toStdString();
  // Format 0 is used when the locale writes the symbol before the amount, format 3 otherwise.
  l.Currency_Format = locale.toCurrencyString(1.0).startsWith(locale.currencySymbol()) ? 0 : 3;
  return l;
}

}  // namespace

TAbstractEdit::TAbstractEdit(TAbstract_Edit_Model& model, QWidget* parent) : QLineEdit(parent), model_(model) {
  // The model belongs to the derived edit and is not made yet: only the line edit is set up here.
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(this, &QLineEdit::textChanged, this, [this] {
    // showing_ keeps text written by Show_Model_Text from counting as a user change and
    // re-entering the model.
    if (showing_) return;
    Take_Text();
    if (model_.Change()) selectAll();
    if (OnChange) OnChange();
  });
}

void TAbstractEdit::Set_Alignment(TAlignment a) {
  model_.Alignment = a;
  const Qt::Alignment h = a == taLeftJustify ? Qt::AlignLeft : a == taCenter ? Qt::AlignHCenter : Qt::AlignRight;
  setAlignment(h | Qt::AlignVCenter);
}

void TAbstractEdit::Set_ShowAsPanel(bool v) {
  model_.ShowAsPanel = v;
  setFrame(!v);
  setEnabled(!v);
  setAutoFillBackground(!v);
  // A panel is disabled, so it passes the focus on.
  if (v && hasFocus()) focusNextChild();
}

void TAbstractEdit::Show_Model_Text() {
  showing_ = true;
  setText(QString::fromStdString(model_.Text));
  showing_ = false;
}

void TAbstractEdit::Take_Text() {
  // Take_Text runs before every model call that reads Text or Caret, such as Key_Press's check for
  // a minus.
  model_.Text = text().toStdString();
  model_.Caret = cursorPosition();
}

void TAbstractEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // Focused is set first; the selection is applied last so that it covers the text just shown.
  model_.Focused = true;
  model_.Enter();
  Show_Model_Text();
  if (OnEnter) OnEnter();
  if (model_.Select_All) selectAll();
}

bool TAbstractEdit::Cancel_Button_Active() const {
  // At focus-out, focusWidget is the widget receiving the focus. A push button whose ModalResult
  // property equals mrCancel skips the checks.
  const auto* button = qobject_cast<const QPushButton*>(QApplication::focusWidget());
  return button && button->property("ModalResult").toInt() == mrCancel;
}

void TAbstractEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  Take_Text();
  TExit_Result result = TExit_Result::Left;
  Guarded([&] {
    try {
      result = model_.Exit(Cancel_Button_Active());
    } catch (const EFieldNeeded&) {
      result = TExit_Result::Refused;
      setFocus();
      throw;
    }
  });
  // A refused exit keeps the focus and leaves Focused true. A cancelled exit clears Focused but
  // fires no OnExit and keeps the typed text shown.
  if (result == TExit_Result::Refused) {
    setFocus();
    return;
  }
  model_.Focused = false;
  if (result == TExit_Result::Left) {
    if (OnExit) OnExit();
    Show_Model_Text();
  }
}

void TAbstractEdit::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  // Keys without exactly one character, and Delete, bypass the model's filter.
  if (typed.size() != 1 || event->key() == Qt::Key_Delete) {
    QLineEdit::keyPressEvent(event);  // navigation, deletion, shortcuts
    return;
  }
  Take_Text();
  bool move_focus = false;
  const char32_t ch = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ? 13 : typed[0].unicode();
  if (model_.Key_Press(ch, move_focus)) {
    QLineEdit::keyPressEvent(event);
  } else if (move_focus) {
    focusNextChild();
  } else if (ch == 13) {
    // The key is ignored so that it propagates to the parent, for example to a dialog's default
    // button.
    event->ignore();  // Enter reaches the form's default button
  }
}

TOXT_Numeric_Edit::TOXT_Numeric_Edit(QWidget* parent) : TAbstractEdit(model_, parent), model_(Application_Locale()) {
  // Warnings go out through Message_Sink as a warning box with an OK button.
  model_.Show_Warning = [](const std::string& text) {
    TMessage_Request r;
    r.caption = "Warning";
    r.text = text;
    r.kind = TMsg_Dlg_Type::mtWarning;
    r.buttons = mbOK;
    Message_Sink().Message(r);
  };
}

double TOXT_Numeric_Edit::Number() {
  Take_Text();
  return model_.Number();
}

void TOXT_Numeric_Edit::Set_Number(double x) {
  // Taking the text first lets Reformat's zdNotBlank test see what is shown.
  Take_Text();
  model_.Set_Number(x);
  Show_Model_Text();
}

}  // namespace qrn
