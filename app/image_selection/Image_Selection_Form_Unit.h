#pragma once
// The image selection window: one page of slice thumbnails per orientation, built from the study's 64 x 64
// previews through the level/window mapping of the moment; a click selects a slice, a double-click or OK
// gives it to the image viewer's active cell. Each page paints only the thumbnails in view (a small cache
// of painted ones), so a series of thousands of slices opens at once.

#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "app/common/Diverse_Unit.h"
#include "app/image_selection/Image_Selection_Form_Model.h"
#include "app/Viewer_Port_Model.h"

namespace qrn {

class TImage_Viewer_Frame;
class TImage_List;
class TOXT_Control_Panel;
class TOXT_Page_Control;
class TOXT_Tab_Sheet;
class TOXT_Form_Storage;
class TImage_Selection_Form;

// The scroll box of one page: paints the thumbnails of the rows in view and the selection frame.
class TThumbnail_Box : public QAbstractScrollArea {
 public:
  TThumbnail_Box(TImage_Selection_Form& form, uint8_t kind, QWidget* parent);

  // The layout and the sizes of the page's thumbnails (set when they are built and arranged).
  TThumbnail_Layout Layout;
  TThumbnail_Size Size;
  bool Frame_Visible = false;
  TPanel_Rect Frame;  // content coordinates

  int32_t Scroll() const;
  void Set_Scroll(int32_t value);
  // The scroll range after a layout.
  void Update_Range();
  // The thumbnail image under a viewport point, or -1.
  int32_t Thumbnail_At(QPoint viewport_point) const;
  // Painted thumbnails kept (at most Cache_Limit beyond those in view).
  size_t Cached() const { return cache_.size(); }
  void Clear_Cache() { cache_.clear(); }
  static constexpr size_t Cache_Limit = 256;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  const QImage& Thumbnail(int32_t index);
  TImage_Selection_Form& form_;
  uint8_t kind_;
  std::map<int32_t, QImage> cache_;
};

class TImage_Selection_Form : public QDialog, public TViewer_Seam {
 public:
  // `viewer` is the image viewer whose active cell the window reads and sets; `images` the main window's
  // image list (the tab pictures), may be null.
  TImage_Selection_Form(QWidget* owner, const T_DICOM_Data* study, IViewer_Port* port, TImage_Viewer_Frame* viewer,
                        TImage_List* images);
  ~TImage_Selection_Form() override;

  // ---- design data ----
  TOXT_Control_Panel* Bottom_P = nullptr;
  TOXT_Control_Panel* Buttons_P = nullptr;
  QPushButton* OK_B = nullptr;
  QPushButton* Cancel_B = nullptr;
  TOXT_Page_Control* Image_Selection_PC = nullptr;
  TOXT_Tab_Sheet* Axial_TS = nullptr;
  TOXT_Tab_Sheet* Coronal_TS = nullptr;
  TOXT_Tab_Sheet* Sagittal_TS = nullptr;
  TOXT_Control_Panel *Axial_P = nullptr, *Coronal_P = nullptr, *Sagittal_P = nullptr;
  TThumbnail_Box *Axial_SB = nullptr, *Coronal_SB = nullptr, *Sagittal_SB = nullptr;
  QTimer* Resize_Timer = nullptr;
  TOXT_Form_Storage* OXT_Form_Storage = nullptr;

  // ---- run-time state, by slice kind (entry 4 = the axial page) ----
  std::array<TOXT_Tab_Sheet*, Slice_Kind_Count> Pages{};
  std::array<TThumbnail_Box*, Slice_Kind_Count> Scroll_Boxes{};
  std::array<int32_t, Slice_Kind_Count> Slice_Counts{};
  std::array<double, Slice_Kind_Count> Aspect_Ratios{};
  std::array<bool, Slice_Kind_Count> Thumbnails_Built{};
  // The colour table each built page was mapped through.
  std::array<std::unique_ptr<TColor_LUT>, Slice_Kind_Count> Thumbnail_LUTs;
  int32_t Selected_Index = 0;
  uint8_t Slice_Kind = 0;

  // ---- events ----
  void FormCreate();
  void FormClose();
  void FormResize();
  void Resize_TimerTimer();
  void Image_Selection_PCChanging(bool& allow_change);
  void Image_Selection_PCChange();
  void OK_BClick();
  void Thumbnail_Click(int32_t index);
  void Thumbnail_DblClick(int32_t index);

  void Arrange_Images();
  void Show_Selected_Image();

  // The scroll box of the current page.
  TThumbnail_Box* Current_Box() const { return Scroll_Boxes[Slice_Kind]; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int result) override;

 private:
  void Create_Layout(TImage_List* images);
  void Build_Thumbnails(uint8_t kind);
  // Gives the selection to the image viewer's active cell.
  void Apply_Selection();
  TImage_Viewer_Frame* viewer_;
  bool closed_ = false;
};

}  // namespace qrn
