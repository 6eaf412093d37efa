#pragma once
// The modal message box: a word-wrapped, centred message, an icon by dialog type, up to nine push
// buttons with German captions in a fixed order, a beep by type, and a position on the screen, at a
// point or centred on a form. Returns the modal result of the button pressed.

#include <QDialog>
#include <cstdint>

class QWidget;

namespace qrn {

enum TMessage_Dialog_Type : uint8_t {
  mdtWarning = 0,
  mdtError = 1,
  mdtInformation = 2,
  mdtConfirmation = 3,
  mdtCustom = 4,
};

// Bit i stands for button i, in creation (and left-to-right) order; bits 9 to 15 are ignored.
using TMessage_Dialog_Buttons = uint16_t;
constexpr TMessage_Dialog_Buttons mdbYes = 1u << 0;
constexpr TMessage_Dialog_Buttons mdbNo = 1u << 1;
constexpr TMessage_Dialog_Buttons mdbOK = 1u << 2;
constexpr TMessage_Dialog_Buttons mdbAbort = 1u << 3;
constexpr TMessage_Dialog_Buttons mdbRetry = 1u << 4;
constexpr TMessage_Dialog_Buttons mdbIgnore = 1u << 5;
constexpr TMessage_Dialog_Buttons mdbAll = 1u << 6;
constexpr TMessage_Dialog_Buttons mdbCancel = 1u << 7;
constexpr TMessage_Dialog_Buttons mdbHelp = 1u << 8;

// Fixed sizes of the layout, in pixels at 96 dots per inch.
constexpr int kMsg_Button_Width = 75;
constexpr int kMsg_Button_Height = 25;
constexpr int kMsg_Button_Gap = 8;
constexpr int kMsg_Margin = 10;
constexpr int kMsg_Icon_Gap = 15;
constexpr int kMsg_Button_Top_Gap = 20;
constexpr int kMsg_Icon_Size = 32;

// The system sound for a dialog type (sounded through Message_Beep): 0x30, 0x10, 0x40, 0x20, and 0 for
// custom and anything above 4.
unsigned Message_Beep_Code(TMessage_Dialog_Type type);

// The dialog form. Buttons close it with their modal result; a result of 0 (Help) does not close it.
class TMessage_Form : public QDialog {
  Q_OBJECT

 public:
  explicit TMessage_Form(QWidget* parent = nullptr);
  int Help_Context() const { return help_context_; }
  void Set_Help_Context(int context) { help_context_ = context; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  int help_context_ = 0;
};

// Builds the dialog, not shown; the caller owns it.
TMessage_Form* Create_Message_Dialog(const QString& message, const QString& caption, TMessage_Dialog_Type type,
                                     TMessage_Dialog_Buttons buttons, uint8_t focus_index);

// Shows the dialog modally at (x, y) (a negative coordinate keeps the screen centring) and returns the
// modal result. The arrow cursor is shown meanwhile; the previous cursor returns on every exit path.
uint16_t Message_Dialog_At(const QString& message, const QString& caption, TMessage_Dialog_Type type,
                           TMessage_Dialog_Buttons buttons, uint8_t focus_index, int help_context, int x, int y);

// Centred on the screen.
uint16_t Message_Dialog(const QString& message, const QString& caption, TMessage_Dialog_Type type,
                        TMessage_Dialog_Buttons buttons, uint8_t focus_index);

// Centred on `form`; without a form, centred on the screen.
uint16_t Message_Dialog_On_Form(const QString& message, const QString& caption, TMessage_Dialog_Type type,
                                TMessage_Dialog_Buttons buttons, uint8_t focus_index, int help_context, QWidget* form);

}  // namespace qrn
