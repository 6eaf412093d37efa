/*
 * Gives a QLabel link behaviour. The constructor styles it, switches validation on and sets the
 * default caption, and every caption change passes through Set_Caption, which checks the scheme
 * while validation is on. A left-button release inside the label runs Click under Guarded; Click
 * opens the address through Open_Url and then fires OnClick.
 */
#include "components/HotLabel.h"

#include <QMouseEvent>
#include <cctype>

#include "platform/Platform_Unit.h"

namespace qrn {

namespace {
// Compared case-insensitively with as many leading characters of the address, in this order.
const char* const kSchemes[] = {"http://", "mailto", "file:", "ftp://"};

// Only the first prefix.size() characters are compared, so text shorter than the prefix never
// matches, and "MAILTO:someone" matches "mailto".
bool Starts_With_No_Case(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}
}  // namespace

const char* const TOXT_Hot_Label::Default_URL = "http://en.wikipedia.org/wiki/DICOM";

TOXT_Hot_Label::TOXT_Hot_Label(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setCursor(Qt::PointingHandCursor);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));  // navy
  setPalette(p);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  // validate_url_ starts false, so this call really switches validation on and checks the still
  // empty caption, which passes.
  Set_ValidateURL(true);
  Set_Default_Caption();
}

void TOXT_Hot_Label::Set_ValidateURL(bool value) {
  // Setting the value it already has returns at once, without checking the caption again.
  if (value == validate_url_) return;
  validate_url_ = value;
  if (!value) return;
  try {
    Check_URL(Get_Caption());
  } catch (const EHot_Label_URL_Error&) {
    Set_Default_Caption();
    throw;
  }
}

void TOXT_Hot_Label::Set_Default_Caption() {
  try {
    // If Check_URL refuses the default address, the label falls back to an empty caption.
    Set_Caption(Default_URL);
  } catch (const EHot_Label_URL_Error&) {
    Set_Caption("");
  }
}

void TOXT_Hot_Label::Check_URL(const std::string& address) {
  if (address.empty()) return;
  for (const char* scheme : kSchemes)
    if (Starts_With_No_Case(address, scheme)) return;
  throw EHot_Label_URL_Error("Protocol not recognised for URL \"" + address + "\"");
}

void TOXT_Hot_Label::Set_Caption(const std::string& value) {
  if (validate_url_) Check_URL(value);
  setText(QString::fromStdString(value));
}

std::string TOXT_Hot_Label::Get_Caption() const { return text().toStdString(); }

void TOXT_Hot_Label::Click() {
  const std::string address = Get_Caption();
  // A disabled label or an empty caption skips opening, but OnClick still fires.
  if (isEnabled() && !address.empty() && !Open_Url(address))
    throw EHot_Label_URL_Error("Can't activate browser or e-mail program for URL \"" + address + "\"");
  if (OnClick) OnClick();
}

void TOXT_Hot_Label::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // Only a left button released inside the label counts, so moving off the label before releasing
  // cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Guarded([this] { Click(); });
}

}  // namespace qrn
