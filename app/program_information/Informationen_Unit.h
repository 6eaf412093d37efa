#pragma once
// The program information window: title, version, notices, system requirements, acknowledgements, the
// product link, an animated logo and the 64 x 64 picture whose fractal animation (Informationen_Model)
// runs once the OK button is shown, until OK, Enter, Esc or the close box ends it.

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <random>

#include "app/program_information/Informationen_Model.h"

class QMovie;
class QPushButton;

namespace qrn {

class TOXT_Control_Panel;
class TOXT_Hot_Label;

class TInformationen_Form : public QWidget {
 public:
  // A window of its own, freed with its owner; it frees itself when closed.
  explicit TInformationen_Form(QWidget* owner = nullptr);
  ~TInformationen_Form() override;

  // Shows or hides the OK button; showing it starts the animation 200 ms later.
  void Set_Confirm_Visible(bool value);

  TOXT_Control_Panel* Background_P = nullptr;
  TOXT_Control_Panel* Programmentwicklung_P = nullptr;
  TOXT_Control_Panel* Programmentwicklung_0_P = nullptr;
  TOXT_Control_Panel* Fraktal_P = nullptr;
  TOXT_Control_Panel* Fraktal_Paint_P = nullptr;
  QLabel* Fraktal_Paint_I = nullptr;
  TOXT_Control_Panel* Programmentwicklung_1_P = nullptr;
  QLabel* Informationen_L[9] = {};  // Informationen_0_L .. Informationen_8_L
  TOXT_Control_Panel* Internet_P = nullptr;
  QLabel* QRN_Logo = nullptr;
  TOXT_Hot_Label* Informationen_10_L = nullptr;
  TOXT_Control_Panel* Bestaetigen_P = nullptr;
  QPushButton* Bestaetigen_B = nullptr;
  QTimer* Start_Timer = nullptr;
  // Steps the animation: one fade step or one frame every 10 ms. Created by Run_Fractal_Animation.
  QTimer* Fade_Timer = nullptr;

  int32_t Fractal_Width = 64, Fractal_Height = 64;
  bool Stop_Requested = false;
  // The running animation (none before the start and after the end).
  const TFractal_Animation* Animation() const { return animation_.get(); }

  void FormCreate();
  void Start_TimerTimer();
  void Run_Fractal_Animation();
  void Fade_TimerTimer();
  void Bestaetigen_BClick();
  void Fraktal_Paint_PDblClick();
  void QRN_LogoClick();
  void Open_Internet_Link();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Create_Layout();
  void Draw_Fractal(const TRGB_Image& image);
  void End_Animation();

  std::unique_ptr<TFractal_Animation> animation_;
  QMovie* logo_movie_ = nullptr;
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace qrn
