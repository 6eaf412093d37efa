/*
 * Builds and shows the modal message box. Create_Message_Dialog measures the text against half the
 * screen width, cuts it if too tall, lays out an optional standard icon, the text and one button
 * per set bit of the mask, and centres the form on the screen. Message_Dialog_At and
 * Message_Dialog_On_Form then move it and hand it to Show_Modal, which owns it, shows the arrow
 * cursor, beeps by type and runs exec. A button ends the dialog with its result code; Escape
 * presses the button marked as cancel, and the close box gives 2.
 */
#include "components/Msgdlgs.h"

#include "base/Beep_Unit.h"
#include "platform/Window_Stacking.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <memory>
#include <vector>

namespace qrn {

namespace {

// One entry per bit of the button mask: the object name, the caption with its & accelerator, the
// code passed to done(), and whether the button starts as the default or the cancel button.
struct Button_Info {
  const char* name;
  const char* caption;
  int result;
  bool is_default;
  bool is_cancel;
};

// Indexed by bit number, so bit 0 is Yes and bit 8 is Help; Help's result 0 means its click leaves
// the dialog open (see the connect below).
constexpr Button_Info kButtons[9] = {
    {"btnYes", "&Ja", 6, true, false},
    {"btnNo", "&Nein", 7, false, true},
    {"btnOK", "&Bestätigen", 1, true, false},
    {"btnAbort", "&Abbrechen", 3, false, false},
    {"btnRetry", "&Wiederholen", 4, false, false},
    {"btnIgnore", "&Ignorieren", 5, false, false},
    {"btnAll", "&Alle", 8, false, false},
    {"btnCancel", "Abbrechen", 2, false, true},
    {"btnHelp", "&Hilfe", 0, false, false},
};

// Dynamic property on the button that Escape presses; set for each button below and adjusted after
// the loop.
const char* const kCancel_Property = "qrn_cancel";

// The message text, word-wrapped and centred line by line; draws with the flags it was measured with.
class TMessage_Label : public QWidget {
 public:
  TMessage_Label(const QString& text, int flags, QWidget* parent) : QWidget(parent), text_(text), flags_(flags) {}

 protected:
  // Drawn with the same flags it was measured with in Create_Message_Dialog, so the lines wrap
  // exactly as the computed geometry expects; AlignTop keeps the first line at the top edge.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), flags_ | Qt::AlignTop, text_);
  }

 private:
  QString text_;
  int flags_;
};

// Without a primary screen a 640 x 480 rectangle is used, so layout still gets sizes.
QRect Screen_Rect() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 640, 480);
}

// The room a message box may take: the screen without its panels.
QRect Available_Rect() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
}

// Only direct children are searched, and the first button whose property is true is returned.
QPushButton* Cancel_Button(QWidget* form) {
  for (QPushButton* b : form->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
    if (b->property(kCancel_Property).toBool()) return b;
  return nullptr;
}

// Restores the cursor in effect before the dialog on every exit path.
class TArrow_Cursor {
 public:
  TArrow_Cursor() { QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor)); }
  ~TArrow_Cursor() { QApplication::restoreOverrideCursor(); }
  TArrow_Cursor(const TArrow_Cursor&) = delete;
  TArrow_Cursor& operator=(const TArrow_Cursor&) = delete;
};

// Ownership is taken first, so the form is deleted even if the beep or the stacking call throws;
// the cursor guard, declared later, is destroyed first. The result is the code the form's done()
// received.
uint16_t Show_Modal(TMessage_Form* dialog, TMessage_Dialog_Type type) {
  // The dialog is freed on every exit path, exceptions from handlers included.
  std::unique_ptr<TMessage_Form> owner(dialog);
  TArrow_Cursor cursor;
  Message_Beep(Message_Beep_Code(type));
  Keep_Above_Own_Windows(dialog);  // never behind the program's windows that stay on top
  return uint16_t(dialog->exec());
}

}  // namespace

// Maps each of the four icon types to a code for Message_Beep; any other type gives 0.
unsigned Message_Beep_Code(TMessage_Dialog_Type type) {
  switch (type) {
    case mdtWarning: return 0x30;
    case mdtError: return 0x10;
    case mdtInformation: return 0x40;
    case mdtConfirmation: return 0x20;
    default: return 0;
  }
}

TMessage_Form::TMessage_Form(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {}

// Only a bare Escape is handled here; Escape with modifiers and every other key go to QDialog.
void TMessage_Form::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Escape presses the cancel button; without one it does nothing.
    if (QPushButton* cancel = Cancel_Button(this)) cancel->click();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// The window's close box.
void TMessage_Form::reject() { done(2); }

TMessage_Form* Create_Message_Dialog(const QString& message, const QString& caption, TMessage_Dialog_Type type,
                                     TMessage_Dialog_Buttons buttons, uint8_t focus_index) {
  auto* form = new TMessage_Form();
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  form->setFont(font);
  const QFontMetrics fm(font);
  const QRect screen = Screen_Rect();

  // The whole message is measured. A word longer than the line (a long file name) breaks anywhere, so
  // that the text stays inside the box.
  const QRect limit(0, 0, screen.width() / 2, 0);
  int flags = int(Qt::TextWordWrap | Qt::AlignHCenter);
  QString text = message;
  // The width limit is half the screen and the height 0, so boundingRect returns as many wrapped
  // lines as the text needs.
  QRect text_rect = fm.boundingRect(limit, flags, text);
  if (text_rect.width() > limit.width()) {
    flags |= Qt::TextWrapAnywhere;
    text_rect = fm.boundingRect(limit, flags, text);
  }
  // The box never grows past the screen: a text too tall for it is cut where it fills the room left
  // beside the buttons and the window's frame, and "..." ends it.
  const int room = std::max(fm.height(), Available_Rect().height() - kMsg_Button_Height - kMsg_Button_Top_Gap -
                                             kMsg_Button_Gap - 2 * kMsg_Margin - 4 * fm.height());
  // Binary search for the longest prefix that still fits with "...": fits always fits and over
  // never does, so the loop ends with over = fits + 1. For a 1000-character message the first try
  // is 500 characters.
  if (text_rect.height() > room) {
    qsizetype fits = 0, over = message.size();
    while (over - fits > 1) {
      const qsizetype mid = fits + (over - fits) / 2;
      if (fm.boundingRect(limit, flags, message.left(mid) + QStringLiteral("...")).height() <= room)
        fits = mid;
      else
        over = mid;
    }
    text = message.left(fits) + QStringLiteral("...");
    text_rect = fm.boundingRect(limit, flags, text);
  }
  const int tw = text_rect.width();
  const int th = text_rect.height();
  auto* label = new TMessage_Label(text, flags, form);
  label->setObjectName(QStringLiteral("Message"));
  label->setGeometry(0, 0, tw, th);

  QLabel* image = nullptr;
  int iw = 0, ih = 0;
  // Types up to mdtConfirmation get an icon, chosen by using the type as index into kIcons; later
  // types get none.
  if (type <= mdtConfirmation) {
    static constexpr QStyle::StandardPixmap kIcons[4] = {QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                                         QStyle::SP_MessageBoxInformation,
                                                         QStyle::SP_MessageBoxQuestion};
    image = new QLabel(form);
    image->setObjectName(QStringLiteral("Image"));
    image->setPixmap(form->style()->standardIcon(kIcons[type], nullptr, form).pixmap(kMsg_Icon_Size, kMsg_Icon_Size));
    iw = ih = kMsg_Icon_Size;
    image->setGeometry(kMsg_Margin, kMsg_Margin, iw, ih);
  }

  // Content width: the text, a margin on each side, and the icon with its gap when there is one.
  const int cw = tw + 2 * kMsg_Margin + (image ? iw + kMsg_Icon_Gap : 0);
  const int ch = (image ? std::max(ih, th) : th) + kMsg_Margin;

  std::vector<QPushButton*> created;
  // Records which button each mask bit produced, for the default and cancel adjustments after the
  // loop.
  QPushButton* by_bit[9] = {};
  for (int bit = 0; bit < 9; ++bit) {
    if (!(buttons & (1u << bit))) continue;
    const Button_Info& info = kButtons[bit];
    auto* b = new QPushButton(QString::fromUtf8(info.caption), form);
    b->setObjectName(QString::fromLatin1(info.name));
    b->resize(kMsg_Button_Width, kMsg_Button_Height);
    b->setAutoDefault(true);
    b->setDefault(info.is_default);
    b->setProperty(kCancel_Property, info.is_cancel);
    const int result = info.result;
    QObject::connect(b, &QPushButton::clicked, form, [form, result] {
      if (result != 0) form->done(result);
    });
    created.push_back(b);
    by_bit[bit] = b;
    // focus_index counts created buttons, not bits: with Yes, No and Cancel, focus_index 1 focuses
    // No.
    if (int(created.size()) == focus_index + 1) b->setFocus(Qt::OtherFocusReason);
  }
  // Without a focus button the first control of the form takes the focus, as forms do on showing.
  if (focus_index >= created.size() && !created.empty()) created.front()->setFocus(Qt::OtherFocusReason);
  // With both No and Cancel present, only Cancel answers Escape.
  if (by_bit[1] && by_bit[7]) by_bit[1]->setProperty(kCancel_Property, false);
  // With both Yes and OK present, only OK stays the default button.
  if (by_bit[0] && by_bit[2]) by_bit[0]->setDefault(false);
  // A lone OK also answers Escape, so Escape then closes with OK's result 1.
  if (by_bit[2] && created.size() == 1) by_bit[2]->setProperty(kCancel_Property, true);

  const int n = int(created.size());
  // Button row width: with 3 buttons, three widths, two gaps and 30; the 30 gives 15 on each side,
  // matched by the +15 when the row is placed.
  const int bw = n * kMsg_Button_Width + (n - 1) * kMsg_Button_Gap + 30;
  const int bh = kMsg_Button_Height + kMsg_Button_Top_Gap + kMsg_Button_Gap;

  // An empty caption takes the application's display name as title.
  const QString title = caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
  form->setWindowTitle(title);
  // Wide enough for the title plus 50, at least 150, and for both the content and the button row;
  // at least 55 high.
  const int client_w = std::max({fm.horizontalAdvance(title) + 50, 150, cw, bw});
  const int client_h = std::max(55, ch + bh);
  form->setFixedSize(client_w, client_h);

  int content_bottom;
  // The shorter of icon and text is centred vertically on the taller; content_bottom is the taller
  // one's bottom edge, below which the buttons go.
  if (image && ih > th) {
    label->move(label->x(), kMsg_Margin + ih / 2 - th / 2);
    content_bottom = image->y() + ih;
  } else {
    label->move(label->x(), kMsg_Margin);
    if (image) image->move(image->x(), th / 2 - ih / 2 + kMsg_Margin);
    content_bottom = label->y() + label->height();
  }
  // The text sits right of the icon, or at the left margin when there is none.
  label->move(image ? image->x() + iw + kMsg_Icon_Gap : kMsg_Margin, label->y());

  // Buttons are laid left to right in bit order, starting where the centred row begins.
  int x = client_w / 2 - bw / 2 + 15;
  for (QPushButton* b : created) {
    b->move(x, content_bottom + kMsg_Button_Top_Gap);
    x += b->width() + kMsg_Button_Gap;
  }

  // Centred on the whole screen rather than the available area; the callers may move it
  // afterwards.
  form->move(screen.x() + screen.width() / 2 - client_w / 2, screen.y() + screen.height() / 2 - client_h / 2);
  return form;
}

uint16_t Message_Dialog_At(const QString& message, const QString& caption, TMessage_Dialog_Type type,
                           TMessage_Dialog_Buttons buttons, uint8_t focus_index, int help_context, int x, int y) {
  TMessage_Form* dialog = Create_Message_Dialog(message, caption, type, buttons, focus_index);
  dialog->Set_Help_Context(help_context);
  // A negative x or y keeps the centred coordinate for that axis, so Message_Dialog's -1, -1
  // leaves the dialog centred.
  dialog->move(x >= 0 ? x : dialog->x(), y >= 0 ? y : dialog->y());
  return Show_Modal(dialog, type);
}

uint16_t Message_Dialog(const QString& message, const QString& caption, TMessage_Dialog_Type type,
                        TMessage_Dialog_Buttons buttons, uint8_t focus_index) {
  // Help context 0 and a position of -1, -1, so the dialog stays centred on the screen.
  return Message_Dialog_At(message, caption, type, buttons, focus_index, 0, -1, -1);
}

uint16_t Message_Dialog_On_Form(const QString& message, const QString& caption, TMessage_Dialog_Type type,
                                TMessage_Dialog_Buttons buttons, uint8_t focus_index, int help_context, QWidget* form) {
  TMessage_Form* dialog = Create_Message_Dialog(message, caption, type, buttons, focus_index);
  dialog->Set_Help_Context(help_context);
  if (form) {
    // Centred on the form's frame geometry, title bar included; without a form the dialog stays
    // centred on the screen.
    const QRect f = form->frameGeometry();
    dialog->move(f.x() + f.width() / 2 - dialog->width() / 2, f.y() + f.height() / 2 - dialog->height() / 2);
  }
  return Show_Modal(dialog, type);
}

}  // namespace qrn
