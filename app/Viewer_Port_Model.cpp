/*
 * Hands back the installed port, or one shared inert port when none is set.
 */
#include "app/Viewer_Port_Model.h"

namespace qrn {

IViewer_Port& TViewer_Seam::Port() const {
  static TInert_Viewer_Port inert;
  return port_ ? *port_ : inert;
}

}  // namespace qrn
