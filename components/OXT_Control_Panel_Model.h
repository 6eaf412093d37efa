#pragma once
// Toolkit-free layout of the control panel: the priority table of the align orders, the sort keys, the
// layout rectangle and the layout pass over a list of children.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Align_Model.h"

namespace qrn {

enum TCpClientsAlignment : uint8_t { ccaHorizontal, ccaVertical, ccaStacked, ccaHorizontalFixed, ccaVerticalFixed };

enum TCpAlignOrder : uint8_t {
  camTBLR,
  camTLRB,
  camBLRT,
  camLRTB,
  camLTBR,
  camRTBL,
  camTRBL,
  camRBLT,
  camBLTR,
  camLTRB,
  camLBRT,
  camBRTL,
  camRTLB,
  camTLBR
};

using TCpAlignSize = int8_t;  // -1 equal share, 0 own size, 1..100 percent

// The platform's alignment of a caption.
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

inline bool Is_Fixed_Mode(TCpClientsAlignment m) { return m == ccaHorizontalFixed || m == ccaVerticalFixed; }

// First character of a child's sort key, indexed by its Align value.
using TCp_Priority_Table = std::array<char, 6>;
TCp_Priority_Table Cp_Priority_Table(TCpAlignOrder order);

struct TCp_Child {
  TAlign Align = alNone;
  TBounds Bounds;
  bool Visible = true;
  bool Is_Control_Panel = false;  // a control panel honours Align_Size as an alClient child
  int Align_Size = -1;
};

// The sort key of a child (see the layout pass). Counts the size shares of alClient control panels
// into the accumulators in the modes that use them.
std::string Cp_Sort_Key(const TCp_Child& child, TCpClientsAlignment mode, const TCp_Priority_Table& priority);

struct TCp_Margins {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0, Inside = 0, Between = 0;
};

// The rectangle the children are laid out in: the client rectangle less the outer margins, the inset
// (border, bevels, inner margin) and the room of a left- or right-justified caption of width
// `caption_width` (plus the gap between clients).
TRect Cp_Layout_Rect(TRect client, const TCp_Margins& margins, int32_t inset, int32_t caption_width,
                     TAlignment caption_alignment);

// The layout pass: computes the new bounds of the children in `children` (same order) and sets
// `placed[i]` for each child it moved. Returns false when nothing was laid out.
bool Cp_Layout(const std::vector<TCp_Child>& children, TRect rect, TCpClientsAlignment mode,
               const TCp_Priority_Table& priority, int32_t between, std::vector<TBounds>& bounds,
               std::vector<bool>& placed);

}  // namespace qrn
