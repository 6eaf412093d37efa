#pragma once
// The offscreen platform has no OpenGL, so every main window tells once that the volume viewer is
// disabled. This sink counts those notices and hands every other message to the inner sink.

#include <vector>

#include "base/Message_Sink_Unit.h"

struct Graphics_Notice_Filter : qrn::IMessage_Sink {
  qrn::IMessage_Sink* inner = nullptr;
  std::vector<qrn::TMessage_Request> notices;
  int Message(const qrn::TMessage_Request& r) override {
    if (r.caption != "System requirements") return inner->Message(r);
    notices.push_back(r);
    return qrn::mrOk;
  }
};
