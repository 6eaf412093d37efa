#include "app/Image_Viewer_Frame_Unit.h"

namespace qrn {

// The main window's controls are not reachable from here yet: frames without an installed host work
// without a study.
IImage_Viewer_Host* Default_Image_Viewer_Host() { return nullptr; }

}  // namespace qrn
