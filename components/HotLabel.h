#pragma once
// A label whose caption is an internet or mail address: underlined navy text, hand cursor, and a click
// hands the address to the desktop's opener (platform's Open_Url, which tests replace).

#include <QLabel>
#include <functional>
#include <string>

#include "base/Exception_Unit.h"

namespace qrn {

class EHot_Label_URL_Error : public Exception {
 public:
  using Exception::Exception;
};

class TOXT_Hot_Label : public QLabel {
 public:
  // The address a new label shows.
  static const char* const Default_URL;

  explicit TOXT_Hot_Label(QWidget* parent = nullptr);

  // Captions must start with "http://", "mailto", "file:" or "ftp://" (any case) while this is on.
  bool ValidateURL() const { return validate_url_; }
  // Switching it on with a caption that fails: the default caption, then the error is raised again.
  void Set_ValidateURL(bool value);

  virtual void Set_Default_Caption();
  // An empty address passes; otherwise EHot_Label_URL_Error: Protocol not recognised for URL "...".
  virtual void Check_URL(const std::string& address);
  // Checked first while ValidateURL; a refused caption leaves the old one.
  virtual void Set_Caption(const std::string& value);
  virtual std::string Get_Caption() const;

  // The click: an enabled label with a caption opens it (a failure raises EHot_Label_URL_Error and
  // OnClick is not fired); then OnClick.
  void Click();
  std::function<void()> OnClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool validate_url_ = false;
};

}  // namespace qrn
