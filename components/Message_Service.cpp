/*
 * Turns a sink request into a call of the message dialog. Text and caption go through
 * Printable_Text with Message_Text_Limit, the request's kind is cast to the dialog type, and its
 * button flags are translated bit by bit. Install_Qt_Message_Service registers one function-local
 * service as the process-wide sink.
 */
#include "components/Message_Service.h"

#include <QString>
#include <utility>

#include "components/Msgdlgs.h"

namespace qrn {

uint16_t Message_Dialog_Buttons_Of(TMsg_Dlg_Buttons buttons) {
  static constexpr std::pair<TMsg_Dlg_Btn, TMessage_Dialog_Buttons> kMap[] = {
      {mbYes, mdbYes},       {mbNo, mdbNo},   {mbOK, mdbOK},         {mbAbort, mdbAbort}, {mbRetry, mdbRetry},
      {mbIgnore, mdbIgnore}, {mbAll, mdbAll}, {mbCancel, mdbCancel}, {mbHelp, mdbHelp},
  };
  TMessage_Dialog_Buttons set = 0;
  // Each request button present in the set adds its dialog flag, other bits are dropped, and an
  // empty set gives 0: mbYes | mbNo becomes mdbYes | mdbNo.
  for (const auto& m : kMap)
    if (buttons & m.first) set |= m.second;
  return set;
}

int TQt_Message_Service::Message(const TMessage_Request& r) {
  const QString text = QString::fromStdString(Printable_Text(r.text, Message_Text_Limit));
  const QString caption = QString::fromStdString(Printable_Text(r.caption, Message_Text_Limit, false));
  const auto type = TMessage_Dialog_Type(r.kind);
  const TMessage_Dialog_Buttons buttons = Message_Dialog_Buttons_Of(r.buttons);
  // Without a main_window callback, or when it returns null, the dialog keeps the screen-centred
  // place that Create_Message_Dialog gave it.
  if (r.centre_on_main_window)
    return Message_Dialog_On_Form(text, caption, type, buttons, 0, 0, main_window ? main_window() : nullptr);
  return Message_Dialog(text, caption, type, buttons, 0);
}

TQt_Message_Service& Install_Qt_Message_Service() {
  // Later calls register the same object again rather than making a new one.
  static TQt_Message_Service service;
  Set_Message_Sink(&service);
  return service;
}

}  // namespace qrn
