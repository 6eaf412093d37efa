/*
 * Builds a fixed-size, always-on-top dialog from nested panels: a status text panel, and below it
 * a bottom panel holding a "Status" label over an inner panel with a bold yellow-text progress
 * bar. The owner only decides placement: Show_Status centres the window on the owner's frame while
 * it is visible, otherwise on the primary screen's available area. Every setter repaints at once
 * instead of waiting for the event loop. Set_Progress repaints the bar only on a changed value and
 * counts those repaints. A close request that comes from the window system is ignored, so the
 * window stays until code closes or frees it.
 */
#include "app/study/Status_Unit.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "base/Message_Pump_Unit.h"
#include "components/OXT_Control_Panel_Unit.h"
#include "components/OXT_Progress_Bar_Unit.h"
#include "platform/Align_Unit.h"

namespace qrn {

TStatus_Form::TStatus_Form(QWidget* owner)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      owner_(owner) {
  setObjectName(QStringLiteral("Status_Form"));
  // A close only hides the form; the object lives on until whoever holds it deletes it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(11);
  setFont(font);
  // The child sizes follow from this: 392 wide less the background panel's 2 + 2 margins leaves
  // the 388 given to the bottom panel.
  setFixedSize(392, 113);
  Attach_Standard_Align(this);

  Background_P = new TOXT_Control_Panel(this);
  Background_P->setObjectName(QStringLiteral("Background_P"));
  Background_P->Set_Caption("");
  Background_P->Set_BevelOuter(bvNone);
  Background_P->Set_MarginLeft(2);
  Background_P->Set_MarginTop(2);
  Background_P->Set_MarginRight(2);
  Background_P->Set_MarginBottom(2);
  Background_P->Set_MarginBetweenClients(4);
  Background_P->Set_AlignClients(ccaVertical);
  Background_P->Set_Align(alClient);

  Status_0_P = new TOXT_Control_Panel(Background_P);
  Status_0_P->setObjectName(QStringLiteral("Status_0_P"));
  Status_0_P->Set_Caption("");
  Status_0_P->Set_BevelInner(bvRaised);
  Status_0_P->Set_BevelOuter(bvLowered);
  Status_0_P->Set_AlignClients(ccaVerticalFixed);
  Status_0_P->resize(388, 54);
  Status_0_P->Set_Align(alBottom);

  // The panel stacks its children by their top edges: the label above the bar's panel.
  Status_L = new QLabel(QStringLiteral("Status"), Status_0_P);
  Status_L->setObjectName(QStringLiteral("Status_L"));
  Status_L->setAlignment(Qt::AlignCenter);
  // The label and the bar's panel start 4 pixels in, and 4 + 380 + 4 fills the bottom panel's 388.
  Status_L->setGeometry(4, 2, 380, 16);
  Set_Align(Status_L, alTop);

  Status_1_P = new TOXT_Control_Panel(Status_0_P);
  Status_1_P->setObjectName(QStringLiteral("Status_1_P"));
  Status_1_P->Set_Caption("");
  Status_1_P->Set_BevelInner(bvRaised);
  Status_1_P->Set_BevelOuter(bvLowered);
  Status_1_P->Set_MarginLeft(4);
  Status_1_P->Set_MarginRight(4);
  Status_1_P->setGeometry(4, 25, 380, 25);
  Status_1_P->Set_Align(alBottom);

  Status_G = new TOXT_Progress_Bar(Status_1_P);
  Status_G->setObjectName(QStringLiteral("Status_G"));
  Status_G->Set_BorderStyle(st95None);
  Status_G->Set_ShowText(true);
  QFont bar_font(QStringLiteral("MS Sans Serif"));
  bar_font.setPixelSize(11);
  bar_font.setBold(true);
  Status_G->setFont(bar_font);
  QPalette pal = Status_G->palette();
  // Both colour roles are set, so the bar's text is yellow whichever of them the bar paints with.
  pal.setColor(QPalette::WindowText, QColor(255, 255, 0));
  pal.setColor(QPalette::Text, QColor(255, 255, 0));
  Status_G->setPalette(pal);
  Status_G->Set_Align(alClient);

  Status_Text_P = new TOXT_Control_Panel(Background_P);
  Status_Text_P->setObjectName(QStringLiteral("Status_Text_P"));
  Status_Text_P->Set_BevelInner(bvRaised);
  Status_Text_P->Set_BevelOuter(bvLowered);
  Status_Text_P->Set_Caption("");
  Status_Text_P->Set_Align(alClient);

  // Starts the bar at 0 so a freshly shown window never shows an old value.
  FormCreate();
}

TStatus_Form::~TStatus_Form() = default;

void TStatus_Form::FormCreate() { Status_G->Set_Progress(0); }

void TStatus_Form::Show_Status() {
  QRect area;
  if (owner_ && owner_->isVisible())
    area = owner_->frameGeometry();
  else if (const QScreen* s = QGuiApplication::primaryScreen())
    area = s->availableGeometry();
  // With no visible owner and no screen, the rectangle stays invalid and the window keeps its
  // position. For the 392 x 113 window, the top-left corner lands 196 left of and 56 above the
  // centre.
  if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
  show();
  // repaint paints synchronously, so the window appears even while the caller blocks the event
  // loop.
  repaint();
}

void TStatus_Form::Set_Title(const std::string& value) {
  setWindowTitle(QString::fromStdString(value));
  repaint();
}

void TStatus_Form::Set_Status_Text(const std::string& value) {
  Status_Text_P->Set_Caption(value);
  Status_Text_P->repaint();
}

void TStatus_Form::Set_Progress(int32_t value) {
  // Runs before the equality check, so events are processed on every call, even when the value has
  // not changed.
  Process_Messages();
  // An unchanged value costs no repaint, so Bar_Repaints counts only real changes of the bar.
  if (value == Status_G->Progress()) return;
  Status_G->Set_Progress(value);
  Status_G->repaint();
  ++bar_repaints_;
}

void TStatus_Form::closeEvent(QCloseEvent* event) {
  // The user cannot close it; the study frees it when the work ends.
  if (event->spontaneous())
    event->ignore();
  else
    QWidget::closeEvent(event);
}

}  // namespace qrn
