#pragma once
// The pictures of the file selection window's tool buttons (16 x 16), drawn when the window is made.

namespace qrn {

class TImage_List;

enum TFile_Selection_Glyph : int {
  fgSelect_All,
  fgShow_Images,
  fgShow_List,
  fgSmall_Thumbs,
  fgMedium_Thumbs,
  fgLarge_Thumbs,
  fgShow_Overlay,
  File_Selection_Glyph_Count
};

void Draw_File_Selection_Glyphs(TImage_List& list);

}  // namespace qrn
