#pragma once
// The information viewer: the summary text of the last header read ("File data") beside the table of its
// DICOM elements ("DICOM Table"), split by a bar whose position the main window stores. It reads the
// study's header text through its seam and uses none of the main window's controls.

#include <QWidget>
#include <string>
#include <vector>

#include "app/information_viewer/Information_Viewer_Model.h"
#include "app/Viewer_Port_Model.h"
#include "components/OXT_Mem_Data_Model.h"

class QTextEdit;

namespace qrn {

class TOXT_Control_Panel;
class TOXT_GroupBoxEx;
class TOXT_DBGrid;
class TSplitter;

class TInformation_Viewer_Frame : public QWidget, public TViewer_Seam {
 public:
  explicit TInformation_Viewer_Frame(QWidget* parent = nullptr);
  ~TInformation_Viewer_Frame() override;

  // ---- design data ----
  TOXT_Control_Panel* Text_P = nullptr;
  TSplitter* Control_Splitter = nullptr;
  TOXT_Control_Panel* Mem_Grid_P = nullptr;
  TOXT_GroupBoxEx* Text_GB = nullptr;
  QTextEdit* Text_RE = nullptr;
  TOXT_GroupBoxEx* Mem_Grid_GB = nullptr;
  TOXT_DBGrid* Mem_Grid = nullptr;
  TMem_Table Mem_T;  // the platform's memory table: a title click does not sort it

  // Fills the table and the text from the study's header text ("No data available" without a study).
  void Show_Data();

  // The width asked of the summary panel: the design's 400 pixels, a stored width or where the user
  // dragged the splitter. A frame too narrow for it and a readable table gives the summary less (at least
  // a third of the frame) and it comes back when the frame widens again.
  int Text_Width() const;
  void Set_Text_Width(int width);

  // Empty hooks of the visibility change.
  virtual void Frame_Shown() {}
  virtual void Frame_Hidden() {}

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Write_Text(const std::vector<TInformation_Line>& lines);
  // The table's width with its fixed columns and room for a value of Value_Room_Chars characters.
  int Table_Width_Needed() const;
  void Fit_Text_Width();
  int text_width_ = 400;
};

}  // namespace qrn
