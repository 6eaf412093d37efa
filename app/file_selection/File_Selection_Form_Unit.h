#pragma once
// The file selection window: a folder tree beside a file list that shows thumbnails of DICOM, Analyze
// and PNG files (or a details view), a tool bar for the view, the thumbnail size and the overlay, the
// selected/total counter, OK and Cancel. The main window shows it modally for its open action.

#include <QDialog>
#include <string>
#include <vector>

#include "platform/Image_List.h"

class QAction;
class QFileSystemModel;
class QItemSelectionModel;
class QListView;
class QModelIndex;
class QPushButton;
class QTreeView;

namespace qrn {

class TOXT_Control_Panel;
class TOXT_Form_Storage;
class TOXT_Numeric_Edit;
class TOXT_Speed_Button;
class TSplitter;
class TThumbnail_Provider;
class TThumbnail_Model;

// The main window's open-dialog record the window reads and writes.
struct TFile_Selection_Target {
  std::vector<std::string>& Files;  // the chosen full file names (cleared when the window is made)
  std::string& InitialDir;          // the folder shown first, and the last folder on close
};

// The file list: a thumbnail view and a details view over one model and one selection.
class TFile_List_View : public QWidget {
 public:
  enum TView_Style { vsThumbnail, vsReport };
  explicit TFile_List_View(QWidget* parent);
  QListView* Thumbnails = nullptr;
  QTreeView* Details = nullptr;
  TView_Style ViewStyle() const { return style_; }
  void Set_ViewStyle(TView_Style style);
  // The thumbnail edge in pixels.
  int Tag = 0;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  TView_Style style_ = vsThumbnail;
};

class TFile_Selection_Form : public QDialog {
 public:
  // Files past the last one a view shows whose thumbnails are made ahead of a scroll.
  static constexpr int kLook_Ahead = 48;

  TFile_Selection_Form(const TFile_Selection_Target& target, QWidget* parent = nullptr);
  ~TFile_Selection_Form() override;

  TOXT_Control_Panel* Background_P = nullptr;
  TOXT_Control_Panel* Dir_P = nullptr;
  TOXT_Control_Panel* Tool_P = nullptr;
  QTreeView* Dir_TV = nullptr;
  TOXT_Speed_Button* Select_All_B = nullptr;
  TOXT_Speed_Button* Show_Images_B = nullptr;
  TOXT_Speed_Button* Show_List_B = nullptr;
  TOXT_Speed_Button* Thumb_Size_Medium_B = nullptr;
  TOXT_Speed_Button* Thumb_Size_Small_B = nullptr;
  TOXT_Speed_Button* Thumb_Size_Large_B = nullptr;
  TOXT_Speed_Button* Show_Overlay_B = nullptr;
  TOXT_Control_Panel* Files_P = nullptr;
  TOXT_Numeric_Edit* File_N_E = nullptr;
  TSplitter* Splitter1 = nullptr;
  TOXT_Control_Panel* File_P = nullptr;
  TFile_List_View* File_LV = nullptr;
  TOXT_Control_Panel* Bottom_P = nullptr;
  QPushButton* OK_B = nullptr;
  QPushButton* Cancel_B = nullptr;
  TOXT_Form_Storage* OXT_Form_Storage = nullptr;

  QAction* Select_All_A = nullptr;
  QAction* Show_Images_A = nullptr;
  QAction* Show_List_A = nullptr;
  QAction* Large_Thumbs_A = nullptr;
  QAction* Medium_Thumbs_A = nullptr;
  QAction* Small_Thumbs_A = nullptr;
  QAction* Show_Overlay_A = nullptr;

  void FormCreate();
  void FormShow();
  void OK_BClick();
  void FormClose();
  void File_LVChange();
  void Select_All_AExecute();
  void Show_Images_AExecute();
  void Show_List_AExecute();
  void Large_Thumbs_AExecute() { Thumb_Size(Thumb_Size_Large_B, 256); }
  void Medium_Thumbs_AExecute() { Thumb_Size(Thumb_Size_Medium_B, 128); }
  void Small_Thumbs_AExecute() { Thumb_Size(Thumb_Size_Small_B, 64); }
  void Show_Overlay_AExecute();

  // The folder the list shows, and browsing to one (as a click in the tree does).
  QString Current_Folder() const;
  void Browse_To(const QString& folder);
  TThumbnail_Provider* Thumbnails() const { return provider_; }
  QFileSystemModel* File_Model() const { return file_model_; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Create_Controls();
  void Create_Actions();
  void Create_Form_Storage();
  void Thumb_Size(TOXT_Speed_Button* button, int edge);
  void Apply_Edge(int edge);
  void Overlay_Changed();
  void Redraw_Files();
  void Folder_Loaded(const QString& folder);
  QList<QModelIndex> Selected_Rows() const;
  QStringList Selected_Files() const;

  TFile_Selection_Target target_;
  QFileSystemModel* dir_model_ = nullptr;
  QFileSystemModel* file_model_ = nullptr;
  TThumbnail_Model* thumb_model_ = nullptr;
  QItemSelectionModel* selection_ = nullptr;
  TThumbnail_Provider* provider_ = nullptr;
  TImage_List glyphs_{16, 16};  // the tool buttons' pictures
  bool closed_ = false;
};

// Shows the window modally; true when the user pressed OK (or double-clicked a file).
bool Choose_Files_In_Window(QWidget* parent, std::vector<std::string>& files, std::string& folder);

}  // namespace qrn
