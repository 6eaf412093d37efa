#pragma once
// The small progress window of a load or a texture rebuild: a title, one line of status text and a
// segmented progress bar in percent. Its progress step lets pending events run.

#include <QLabel>
#include <QWidget>
#include <string>

#include "app/study/File_Interface_Unit.h"

namespace qrn {

class TOXT_Control_Panel;
class TOXT_Progress_Bar;

class TStatus_Form : public QWidget, public IStatus_Window {
 public:
  // `owner` only centres the window; it stays a window of its own.
  explicit TStatus_Form(QWidget* owner = nullptr);
  ~TStatus_Form() override;

  // Shows the window centred on its owner (or the screen) and paints it at once.
  void Show_Status();

  void Set_Title(const std::string& value) override;
  void Set_Status_Text(const std::string& value) override;
  void Set_Progress(int32_t value) override;

  TOXT_Control_Panel* Background_P = nullptr;
  TOXT_Control_Panel* Status_Text_P = nullptr;
  TOXT_Control_Panel* Status_0_P = nullptr;
  QLabel* Status_L = nullptr;
  TOXT_Control_Panel* Status_1_P = nullptr;
  TOXT_Progress_Bar* Status_G = nullptr;

  // Number of repaints of the bar (tests look at it).
  int Bar_Repaints() const { return bar_repaints_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  QWidget* owner_;
  int bar_repaints_ = 0;
};

}  // namespace qrn
