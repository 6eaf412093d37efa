#pragma once
// The main window.

#include <QWidget>

namespace qrn {

class TMain_Form : public QWidget {
  Q_OBJECT
 public:
  explicit TMain_Form(QWidget* parent = nullptr);
  ~TMain_Form() override;

 protected:
  void FormCreate();
};

// The one main window of the program (null before it is created and after it is destroyed).
extern TMain_Form* Main_Form;

}  // namespace qrn
