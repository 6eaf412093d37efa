#pragma once
// The pictures of the main window's actions and tabs (16 x 16) and of the lookup-table kinds (32 x 16),
// drawn at start-up.

namespace qrn {

class TImage_List;

enum TGlyph : int {
  gOpen,
  gSave,
  gPrint,
  gInformation,
  gHelp,
  gQuit,
  gImage_Viewer,
  gMPR_Viewer,
  gVolume_Viewer,
  gInformation_Viewer,
  gSelect_Image,
  gLayout_1,
  gLayout_2,
  gLayout_4,
  gLayout_6,
  gLayout_9,
  gLayout_16,
  gZoom_1_1,
  gZoom_Fit,
  gZoom_Larger,
  gZoom_Smaller,
  gInterpolate,
  gRotate_Left,
  gRotate_Right,
  gFlip_Horizontal,
  gFlip_Vertical,
  gGrid,
  gMeasure,
  gFrame,
  gFPS,
  gMIP,
  gReset,
  gInvert,
  gTransparency_Reset,
  gAxial,
  gCoronal,
  gSagittal,
  gSlice_Transparency,
  gBrightness,
  gResolution_Low,
  gResolution_Medium,
  gResolution_High,
  gStereo,
  gEye_Distance,
  gRed_Blue,
  gBlue_Red,
  gRed_Green,
  gGreen_Red,
  gLighting,
  gClipping_Reset,
  gTurn_X,
  gTurn_Y,
  gTurn_Z,
  gRotate_Camera,
  Glyph_Count
};

void Draw_Action_Glyphs(TImage_List& list);
void Draw_LUT_Glyphs(TImage_List& list);

}  // namespace qrn
