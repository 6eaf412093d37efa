// The file selection window: controls, actions, the stored layout, browsing and the thumbnail list.

#include "app/file_selection/File_Selection_Form_Unit.h"

#include <QAbstractFileIconProvider>
#include <QAction>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>

#include "app/file_selection/DICOM_Loader_Unit.h"
#include "app/file_selection/File_Selection_Glyphs.h"
#include "app/file_selection/File_Selection_Thumbnails.h"
#include "base/Numeric_Unit.h"
#include "components/OXT_Control_Panel_Unit.h"
#include "components/OXT_Edit_Unit.h"
#include "components/OXT_Speed_Button_Unit.h"
#include "components/OXT_Store_Unit.h"
#include "platform/Action_Images.h"
#include "platform/Align_Unit.h"
#include "platform/Splitter_Unit.h"
#include "platform/System_Colors.h"

namespace qrn {

// The file model with thumbnails as decorations and white names. Once the folder is listed (while it is,
// the files shown change with every part that comes in), a thumbnail is asked for when a view shows its
// file, and after the views have drawn, the files just past the last one drawn are asked for too.
class TThumbnail_Model : public QIdentityProxyModel {
 public:
  // The proxy keeps the file model's rows and columns; only decorations and name colour differ.
  TThumbnail_Model(QFileSystemModel* files, TThumbnail_Provider* provider, QObject* parent)
      : QIdentityProxyModel(parent), files_(files), provider_(provider) {
    setSourceModel(files);
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // Thumbnails are asked for only in the name column and only once the folder is listed; a
    // thumbnail not ready yet is a null image, so the model's generic icon shows until `Changed`
    // reports it.
    if (index.column() == 0 && role == Qt::DecorationRole && listed_) {
      const QModelIndex source = mapToSource(index);
      const QString path = files_->filePath(source);
      if (Thumbnail_Kind_Of(path.toStdString()) != TThumbnail_Kind::None) {
        // The row is noted before the thumbnail is asked for, so even a file whose thumbnail is
        // cached counts toward the look-ahead position.
        Shown(source);
        const QImage image = provider_->Thumbnail(path);
        if (!image.isNull()) return image;
      }
    }
    // Every cell's text is white on the views' list background.
    if (role == Qt::ForegroundRole) return QColor(Qt::white);
    return QIdentityProxyModel::data(index, role);
  }
  // Emits a change of the decoration alone, so the views call `data` again and get the thumbnail
  // just made; a path not in the model (another folder) maps to an invalid index and changes
  // nothing.
  void Changed(const QString& path) {
    const QModelIndex at = mapFromSource(files_->index(path));
    if (at.isValid()) emit dataChanged(at, at, {Qt::DecorationRole});
  }
  // Whether the folder shown is listed; thumbnails are asked for only then.
  void Set_Listed(bool listed) {
    listed_ = listed;
    // Clearing the marks keeps a row of the previous folder from starting the next look-ahead.
    shown_parent_ = QPersistentModelIndex();
    last_shown_ = -1;
  }

 private:
  // Notes the last row drawn; the look-ahead is asked for once the drawing is done.
  void Shown(const QModelIndex& source) const {
    // Keeps the highest row drawn under one parent; a row under another parent starts over. Rows
    // 10 to 30 drawn leave `last_shown_` at 30.
    if (shown_parent_ != source.parent() || source.row() > last_shown_) {
      shown_parent_ = source.parent();
      last_shown_ = source.row();
    }
    // At most one queued call is due at a time; it runs after the current drawing, so it sees the
    // last row that drawing reached.
    if (look_ahead_due_) return;
    look_ahead_due_ = true;
    auto* self = const_cast<TThumbnail_Model*>(this);
    QMetaObject::invokeMethod(self, [self] { self->Ask_Look_Ahead(); }, Qt::QueuedConnection);
  }
  // Asks for the thumbnail files among the `kLook_Ahead` rows after the last one drawn, capped at
  // the row count: with 30 drawn and a look-ahead of 20, rows 31 to 50.
  void Ask_Look_Ahead() {
    look_ahead_due_ = false;
    const QModelIndex parent = shown_parent_;
    const int first = last_shown_ + 1;
    // Reset, so the next drawing records its rows afresh.
    last_shown_ = -1;
    // After `Set_Listed` or with no row drawn the parent is invalid and nothing is asked for.
    if (!parent.isValid()) return;
    QStringList paths;
    for (int r = first, n = std::min(files_->rowCount(parent), first + TFile_Selection_Form::kLook_Ahead); r < n; ++r) {
      const QString p = files_->filePath(files_->index(r, 0, parent));
      if (Thumbnail_Kind_Of(p.toStdString()) != TThumbnail_Kind::None) paths << p;
    }
    provider_->Request_Later(paths);
  }

  QFileSystemModel* files_;
  TThumbnail_Provider* provider_;
  // Mutable because `data` is const and still records what was drawn.
  mutable QPersistentModelIndex shown_parent_;
  mutable int last_shown_ = -1;
  mutable bool look_ahead_due_ = false;
  bool listed_ = false;
};

namespace {

constexpr TColor List_Background = 0x80CC66;

// A borderless panel that the align layout places by `align`.
TOXT_Control_Panel* Panel(QWidget* parent, const char* name, TAlign align) {
  auto* p = new TOXT_Control_Panel(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->Set_BevelOuter(bvNone);
  p->Set_BevelInner(bvNone);
  p->Set_Align(align);
  return p;
}

// Every cell of the thumbnail view holds a thumbnail of the view's icon size and a line of name.
class TThumbnail_Cell : public QStyledItemDelegate {
 public:
  explicit TThumbnail_Cell(QListView* view) : QStyledItemDelegate(view), view_(view) {}
  // The icon size plus one line of text plus 8 pixels each way: a 128 icon with a 15-pixel font
  // gives 136 x 151.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    const QSize icon = view_->iconSize();
    return QSize(icon.width() + 8, icon.height() + option.fontMetrics.height() + 8);
  }

 private:
  QListView* view_;
};

// The details view shows a thumbnail as a small icon of its icon size (aspect kept), beside the name.
class TDetails_Cell : public QStyledItemDelegate {
 public:
  explicit TDetails_Cell(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {}

 protected:
  // A thumbnail larger than the details icon size is shrunk to fit, aspect kept: 128 x 96 at 16 x
  // 16 becomes 16 x 12. Smaller decorations stay as they are.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QSize icon = view_->iconSize();
    if (option->decorationSize.width() > icon.width() || option->decorationSize.height() > icon.height())
      option->decorationSize = option->decorationSize.scaled(icon, Qt::KeepAspectRatio);
  }

 private:
  QAbstractItemView* view_;
};

// A generic icon for every file: the list never waits for the desktop's icon theme.
class TPlain_Icons : public QAbstractFileIconProvider {};

// The texts stored in the ini file for the buttons' Down state; the setters in
// `Create_Form_Storage` accept only these two.
const char* Bool_Text(bool v) { return v ? "True" : "False"; }

}  // namespace

// ---- the file list ----

TFile_List_View::TFile_List_View(QWidget* parent) : QWidget(parent) {
  Thumbnails = new QListView(this);
  Thumbnails->setObjectName(QStringLiteral("File_LV_Thumbnails"));
  // Icon mode with a fixed layout that reflows as the view is resized.
  Thumbnails->setViewMode(QListView::IconMode);
  Thumbnails->setResizeMode(QListView::Adjust);
  Thumbnails->setMovement(QListView::Static);
  // Every cell has the delegate's size, so the view lays out the list without measuring each file.
  Thumbnails->setUniformItemSizes(true);
  Thumbnails->setItemDelegate(new TThumbnail_Cell(Thumbnails));
  Thumbnails->setWordWrap(false);
  Thumbnails->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Thumbnails->setSelectionBehavior(QAbstractItemView::SelectRows);  // a click selects the file, every column
  Details = new QTreeView(this);
  Details->setObjectName(QStringLiteral("File_LV_Details"));
  Details->setRootIsDecorated(false);
  Details->setItemsExpandable(false);
  Details->setUniformRowHeights(true);
  Details->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Details->setSelectionBehavior(QAbstractItemView::SelectRows);
  Details->setIconSize(QSize(16, 16));
  Details->setItemDelegate(new TDetails_Cell(Details));
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(Thumbnails), static_cast<QAbstractItemView*>(Details)})
    Set_Control_Color(view, List_Background);
  // The thumbnail view shows at first; `Set_ViewStyle` switches between the two.
  Details->hide();
}

// Exactly one of the two views is visible for each of the two styles.
void TFile_List_View::Set_ViewStyle(TView_Style style) {
  style_ = style;
  Thumbnails->setVisible(style == vsThumbnail);
  Details->setVisible(style == vsReport);
}

// Both views always fill the widget; visibility alone decides which is seen.
void TFile_List_View::resizeEvent(QResizeEvent* event) {
  Thumbnails->setGeometry(rect());
  Details->setGeometry(rect());
  QWidget::resizeEvent(event);
}

// ---- the window ----

TFile_Selection_Form::TFile_Selection_Form(const TFile_Selection_Target& target, QWidget* parent)
    : QDialog(parent), target_(target) {
  setObjectName(QStringLiteral("File_Selection_Form"));
  setWindowTitle(QStringLiteral("Open medical file"));
  resize(832, 606);
  setMinimumSize(200, 200);
  // The provider comes first: `Create_Controls` hands it to the thumbnail model and connects its
  // signal.
  provider_ = new TThumbnail_Provider(this);
  // Actions before controls, since the buttons take them; the storage after the controls, since it
  // registers the buttons; defaults last.
  Create_Actions();
  Create_Controls();
  Create_Form_Storage();
  FormCreate();
}

TFile_Selection_Form::~TFile_Selection_Form() {
  // The views go before the provider they ask for thumbnails, the provider (waiting for its workers)
  // before the models.
  delete File_LV;
  File_LV = nullptr;
  delete provider_;
  provider_ = nullptr;
}

void TFile_Selection_Form::Create_Actions() {
  struct TAction_Info {
    QAction* TFile_Selection_Form::*Field;
    const char* Name;
    const char* Category;
    const char* Hint;
    const char* Shortcut;
    int Glyph;
    void (TFile_Selection_Form::*Handler)();
  };
  // Each entry names the member that receives the action and the handler its trigger calls through
  // a member pointer.
  static const TAction_Info Actions[] = {
      {&TFile_Selection_Form::Select_All_A, "Select_All_A", "File_List", "Select all", nullptr, fgSelect_All,
       &TFile_Selection_Form::Select_All_AExecute},
      {&TFile_Selection_Form::Show_Images_A, "Show_Images_A", "File_List", "Show file images", "Ctrl+I",
       fgShow_Images, &TFile_Selection_Form::Show_Images_AExecute},
      {&TFile_Selection_Form::Show_List_A, "Show_List_A", "File_List", "Show file list", "Ctrl+T", fgShow_List,
       &TFile_Selection_Form::Show_List_AExecute},
      {&TFile_Selection_Form::Large_Thumbs_A, "Large_Thumbs_A", "Thumb_Sizes", "Large images", "Ctrl+L",
       fgLarge_Thumbs, &TFile_Selection_Form::Large_Thumbs_AExecute},
      {&TFile_Selection_Form::Medium_Thumbs_A, "Medium_Thumbs_A", "Thumb_Sizes", "Medium images", "Ctrl+M",
       fgMedium_Thumbs, &TFile_Selection_Form::Medium_Thumbs_AExecute},
      {&TFile_Selection_Form::Small_Thumbs_A, "Small_Thumbs_A", "Thumb_Sizes", "Small images", "Ctrl+S",
       fgSmall_Thumbs, &TFile_Selection_Form::Small_Thumbs_AExecute},
      {&TFile_Selection_Form::Show_Overlay_A, "Show_Overlay_A", "File_List", "Show overlay information", "Ctrl+O",
       fgShow_Overlay, &TFile_Selection_Form::Show_Overlay_AExecute},
  };
  // The glyphs are drawn before any action takes an image index into them.
  Draw_File_Selection_Glyphs(glyphs_);
  Set_Action_List_Images(this, &glyphs_);  // the actions' list is the window
  for (const TAction_Info& info : Actions) {
    auto* action = new QAction(QString::fromLatin1(info.Name), this);
    action->setObjectName(QString::fromLatin1(info.Name));
    action->setProperty("Category", QString::fromLatin1(info.Category));
    action->setToolTip(QString::fromLatin1(info.Hint));
    action->setStatusTip(QString::fromLatin1(info.Hint));
    // A null shortcut (Select all) leaves the action without one.
    if (info.Shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(info.Shortcut)));
    Set_Action_Image_Index(action, info.Glyph);
    const auto handler = info.Handler;
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    // Added to the window, so the shortcuts work wherever the dialog has focus.
    addAction(action);
    // Stores the action in the member the entry names.
    this->*(info.Field) = action;
  }
}

void TFile_Selection_Form::Create_Controls() {
  Attach_Standard_Align(this);
  Bottom_P = Panel(this, "Bottom_P", alBottom);
  Bottom_P->setGeometry(0, 565, 832, 41);
  Background_P = Panel(this, "Background_P", alClient);
  Background_P->setGeometry(0, 0, 832, 565);

  Dir_P = Panel(Background_P, "Dir_P", alLeft);
  Dir_P->setGeometry(0, 0, 260, 565);
  Tool_P = Panel(Dir_P, "Tool_P", alTop);
  Tool_P->setGeometry(0, 0, 260, 30);
  int x = 2;
  // Flat glyph buttons without a visible caption.
  const auto button = [&](TOXT_Speed_Button*& field, const char* name, QAction* action, int group) {
    field = new TOXT_Speed_Button(Tool_P);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(x, 3, 24, 24);
    field->Set_GroupIndex(group);
    field->Set_Flat(true);
    field->Set_Margin_X(1);
    field->Set_Margin_Y(1);
    field->Set_Action(action);
    field->Set_Caption("");
    x += 24 + (group == 0 ? 6 : 1);
  };
  button(Select_All_B, "Select_All_B", Select_All_A, 0);
  button(Show_Images_B, "Show_Images_B", Show_Images_A, 1);
  button(Show_List_B, "Show_List_B", Show_List_A, 1);
  x += 5;
  button(Thumb_Size_Small_B, "Thumb_Size_Small_B", Small_Thumbs_A, 2);
  button(Thumb_Size_Medium_B, "Thumb_Size_Medium_B", Medium_Thumbs_A, 2);
  button(Thumb_Size_Large_B, "Thumb_Size_Large_B", Large_Thumbs_A, 2);
  x += 5;
  button(Show_Overlay_B, "Show_Overlay_B", Show_Overlay_A, 3);
  Show_Overlay_B->Set_AllowAllUp(true);
  // A click has toggled the button already; the shortcut toggles it in the action.
  Show_Overlay_B->OnClick = [this] { Overlay_Changed(); };

  Files_P = Panel(Dir_P, "Files_P", alBottom);
  Files_P->setGeometry(0, 540, 260, 25);
  Files_P->Set_Caption("Files:");
  Files_P->Set_CaptionAlignment(taLeftJustify);
  File_N_E = new TOXT_Numeric_Edit(Files_P);
  File_N_E->setObjectName(QStringLiteral("File_N_E"));
  File_N_E->setReadOnly(true);
  File_N_E->setGeometry(60, 2, 120, 21);
  File_N_E->setFocusPolicy(Qt::NoFocus);

  // The tree lists folders and drives only, from the root of the file system; the files go to the
  // other model.
  dir_model_ = new QFileSystemModel(this);
  dir_model_->setIconProvider(new TPlain_Icons);
  dir_model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  dir_model_->setRootPath(QStringLiteral("/"));
  Dir_TV = new QTreeView(Dir_P);
  Dir_TV->setObjectName(QStringLiteral("Dir_TV"));
  Dir_TV->setModel(dir_model_);
  // Only the name column is shown in the tree.
  for (int c = 1; c < dir_model_->columnCount(); ++c) Dir_TV->hideColumn(c);
  Dir_TV->setHeaderHidden(true);
  Set_Align(Dir_TV, alClient);

  Splitter1 = new TSplitter(Background_P);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setGeometry(260, 0, 6, 565);
  File_P = Panel(Background_P, "File_P", alClient);
  File_P->setGeometry(266, 0, 566, 565);
  File_LV = new TFile_List_View(File_P);
  File_LV->setObjectName(QStringLiteral("File_LV"));
  Set_Align(File_LV, alClient);

  file_model_ = new QFileSystemModel(this);
  file_model_->setIconProvider(new TPlain_Icons);
  // Files only, hidden ones included; folders are browsed in the tree.
  file_model_->setFilter(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
  thumb_model_ = new TThumbnail_Model(file_model_, provider_, this);
  File_LV->Thumbnails->setModel(thumb_model_);
  File_LV->Details->setModel(thumb_model_);
  // Both views share one selection model, so the selection survives a switch of view and
  // `Selected_Rows` reads either.
  selection_ = File_LV->Thumbnails->selectionModel();
  File_LV->Details->setSelectionModel(selection_);
  {
    // The names take the room the other columns leave; those are as wide as their texts.
    QHeaderView* header = File_LV->Details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
  }

  auto* buttons = Panel(Bottom_P, "Buttons_P", alRight);
  buttons->setGeometry(662, 0, 170, 41);
  OK_B = new QPushButton(QStringLiteral("OK"), buttons);
  OK_B->setObjectName(QStringLiteral("OK_B"));
  OK_B->setDefault(true);
  OK_B->setProperty("ModalResult", 1);
  OK_B->setGeometry(0, 8, 75, 25);
  Cancel_B = new QPushButton(QStringLiteral("Cancel"), buttons);
  Cancel_B->setObjectName(QStringLiteral("Cancel_B"));
  Cancel_B->setProperty("ModalResult", 2);
  Cancel_B->setGeometry(85, 8, 75, 25);

  connect(OK_B, &QPushButton::clicked, this, [this] { OK_BClick(); });
  // Cancel rejects; `done` still runs `FormClose`.
  connect(Cancel_B, &QPushButton::clicked, this, [this] { reject(); });
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(File_LV->Thumbnails), static_cast<QAbstractItemView*>(File_LV->Details)})
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
      // A double click on a file takes the selection as OK does; one on empty space does nothing.
      if (index.isValid()) OK_BClick();
    });
  // Choosing a folder in the tree lists it; `Browse_To` ignores the folder already shown.
  connect(Dir_TV->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { Browse_To(dir_model_->filePath(current)); });
  connect(selection_, &QItemSelectionModel::selectionChanged, this, [this] { File_LVChange(); });
  // The end of a listing marks the folder listed, and only then are thumbnails asked for.
  connect(file_model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& p) { Folder_Loaded(p); });
  // The count follows the rows as the listing brings them in or takes them out.
  connect(file_model_, &QAbstractItemModel::rowsInserted, this, [this] { File_LVChange(); });
  connect(file_model_, &QAbstractItemModel::rowsRemoved, this, [this] { File_LVChange(); });
  // A finished thumbnail redraws its file's cell.
  connect(provider_, &TThumbnail_Provider::Thumbnail_Ready, this,
          [this](const QString& p) { thumb_model_->Changed(p); });
}

void TFile_Selection_Form::Create_Form_Storage() {
  OXT_Form_Storage = new TOXT_Form_Storage(this);
  OXT_Form_Storage->setObjectName(QStringLiteral("OXT_Form_Storage"));
  OXT_Form_Storage->IniFileName = "qrn.ini";
  OXT_Form_Storage->IniSection = "TFile_Selection_Form";
  // The stored properties are read from and written to this section of qrn.ini through the getters
  // and setters registered below.
  OXT_Form_Storage->StoredProps = {"Dir_P.Width",
                                   "Show_Images_B.Down",
                                   "Show_List_B.Down",
                                   "Thumb_Size_Large_B.Down",
                                   "Thumb_Size_Medium_B.Down",
                                   "Thumb_Size_Small_B.Down",
                                   "Show_Overlay_B.Down",
                                   "File_LV.ViewStyle",
                                   "File_LV.Tag"};
  for (TOXT_Speed_Button* b :
       {Show_Images_B, Show_List_B, Thumb_Size_Large_B, Thumb_Size_Medium_B, Thumb_Size_Small_B, Show_Overlay_B})
    OXT_Form_Storage->Register_Property(
        b->objectName().toStdString() + ".Down", [b] { return std::string(Bool_Text(b->Down())); },
        [b](const std::string& v) {
          // Any other stored text leaves the button as it is.
          if (v == "True" || v == "False") b->Set_Down(v == "True");
        });
  OXT_Form_Storage->Register_Property(
      "File_LV.ViewStyle",
      [this] { return std::string(File_LV->ViewStyle() == TFile_List_View::vsReport ? "vsReport" : "vsThumbnail"); },
      [this](const std::string& v) {
        if (v == "vsReport" || v == "vsThumbnail")
          File_LV->Set_ViewStyle(v == "vsReport" ? TFile_List_View::vsReport : TFile_List_View::vsThumbnail);
      });
  OXT_Form_Storage->Register_Property(
      "File_LV.Tag", [this] { return std::to_string(File_LV->Tag); },
      [this](const std::string& v) {
        int32_t tag = 0;
        // A tag that is not a number leaves the tag; `FormShow` then corrects any value.
        if (Try_Str_To_Int(v, tag)) File_LV->Tag = tag;
      });
}

// ---- handlers ----

void TFile_Selection_Form::FormCreate() {
  // The defaults: no files, the thumbnail view, the medium size and the overlay; the stored
  // properties are restored over these before the window shows.
  target_.Files.clear();
  Show_Images_B->Set_Down(true);
  Thumb_Size_Medium_B->Set_Down(true);
  Apply_Edge(128);
  File_LV->Tag = 128;
  Show_Overlay_B->Set_Down(true);
  Set_Thumbnail_Options(true, 128);
  provider_->Set_Options(128, true);
  File_LVChange();
}

void TFile_Selection_Form::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);  // the form storage restored the stored properties before this
  // Only a show the program asks for sets the window up; a show sent by the window system does not
  // run it again.
  if (!event->spontaneous()) FormShow();
}

void TFile_Selection_Form::FormShow() {
  // At least the small size; a tag that is not one of the three sizes gives the medium one.
  const int tag = std::max(File_LV->Tag, 64);
  // Traced: a tag of 0 becomes 64, 200 becomes 128, 256 stays 256.
  const int size = (tag == 64 || tag == 256) ? tag : 128;
  File_LV->Tag = size;
  // The buttons show the size and the view in use, whatever the stored buttons said.
  (size == 64 ? Thumb_Size_Small_B : size == 256 ? Thumb_Size_Large_B : Thumb_Size_Medium_B)->Set_Down(true);
  (File_LV->ViewStyle() == TFile_List_View::vsReport ? Show_List_B : Show_Images_B)->Set_Down(true);
  Apply_Edge(size);
  Set_Thumbnail_Options(Show_Overlay_B->Down(), size);
  provider_->Set_Options(size, Show_Overlay_B->Down());
  QString folder = QString::fromStdString(target_.InitialDir);
  // A missing or not-a-folder initial directory falls back to the home folder.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  const QModelIndex at = dir_model_->index(QDir(folder).absolutePath());
  // Setting the tree's current folder may browse already through `currentChanged`; the direct call
  // below then returns at once.
  Dir_TV->setCurrentIndex(at);
  Dir_TV->scrollTo(at);
  Browse_To(QDir(folder).absolutePath());
  // Shown again here after `FormClose` hid it.
  File_LV->show();
  (File_LV->ViewStyle() == TFile_List_View::vsReport ? static_cast<QWidget*>(File_LV->Details)
                                                     : static_cast<QWidget*>(File_LV->Thumbnails))
      ->setFocus();
}

// The files whose name cell is selected (a click in the thumbnail view may select that cell alone).
QModelIndexList TFile_Selection_Form::Selected_Rows() const {
  QModelIndexList rows;
  for (const QModelIndex& i : selection_->selectedIndexes())
    if (i.column() == 0) rows << i;
  return rows;
}

QStringList TFile_Selection_Form::Selected_Files() const {
  QModelIndexList rows = Selected_Rows();
  // Sorted by row, so the files come in the order of the list, not the order they were clicked.
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList files;
  // The rows are the proxy's; the paths come from the file model's rows.
  for (const QModelIndex& i : rows) files << file_model_->filePath(thumb_model_->mapToSource(i));
  return files;
}

void TFile_Selection_Form::OK_BClick() {
  // Cleared first, so only this selection is returned.
  target_.Files.clear();
  for (const QString& f : Selected_Files()) target_.Files.push_back(f.toStdString());
  accept();
}

// Accept, reject and closing the window all pass through here; `closed_` keeps `FormClose` to a
// single run.
void TFile_Selection_Form::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TFile_Selection_Form::FormClose() {
  if (closed_) return;
  closed_ = true;
  // Outstanding thumbnails are cancelled before the list is hidden.
  provider_->Cancel();
  File_LV->hide();
  // The folder shown is handed back as the initial directory for the next window.
  target_.InitialDir = Current_Folder().toStdString();
  // No folder of the user stays watched: the models let go of their folders.
  file_model_->setRootPath(QString());
  OXT_Form_Storage->Form_Close();
}

void TFile_Selection_Form::File_LVChange() {
  const QModelIndex root = File_LV->Thumbnails->rootIndex();
  // Before a folder is shown the total is 0.
  const int total = root.isValid() ? thumb_model_->rowCount(root) : 0;
  const int selected = int(Selected_Rows().size());
  // Selected over total, for example "3/120".
  File_N_E->setText(QStringLiteral("%1/%2").arg(selected).arg(total));
}

void TFile_Selection_Form::Select_All_AExecute() {
  // Through the shared selection model this selects the files in both views.
  File_LV->Thumbnails->selectAll();
  File_LVChange();
}

void TFile_Selection_Form::Show_Images_AExecute() {
  // The button is set here too, since a shortcut triggers the action without a click.
  Show_Images_B->Set_Down(true);
  File_LV->Set_ViewStyle(TFile_List_View::vsThumbnail);
}

void TFile_Selection_Form::Show_List_AExecute() {
  Show_List_B->Set_Down(true);
  File_LV->Set_ViewStyle(TFile_List_View::vsReport);
}

// The options are set before the redraw, so the thumbnails asked for again are made at the new
// edge; the tag keeps the size for the stored layout.
void TFile_Selection_Form::Thumb_Size(TOXT_Speed_Button* button, int edge) {
  button->Set_Down(true);
  Set_Thumbnail_Options(Show_Overlay_B->Down(), edge);
  Apply_Edge(edge);
  provider_->Set_Options(edge, Show_Overlay_B->Down());
  Redraw_Files();
  File_LV->Tag = edge;
}

void TFile_Selection_Form::Show_Overlay_AExecute() {
  // A shortcut toggles the button here; a click has toggled it already and calls `Overlay_Changed`
  // directly.
  Show_Overlay_B->Set_Down(!Show_Overlay_B->Down());
  Overlay_Changed();
}

void TFile_Selection_Form::Overlay_Changed() {
  // The size in use is the one in the tag.
  const int edge = File_LV->Tag;
  Set_Thumbnail_Options(Show_Overlay_B->Down(), edge);
  provider_->Set_Options(edge, Show_Overlay_B->Down());
  Redraw_Files();
}

// The views draw again and so ask for the thumbnails of the files they show.
void TFile_Selection_Form::Redraw_Files() {
  // Both viewports are updated; the hidden view redraws only when it is shown.
  File_LV->Thumbnails->viewport()->update();
  File_LV->Details->viewport()->update();
}

void TFile_Selection_Form::Apply_Edge(int edge) {
  File_LV->Thumbnails->setIconSize(QSize(edge, edge));
  // The grid is 16 pixels larger than the icon plus a line of text: 128 with a 15-pixel font gives
  // 144 x 159, around the 136 x 151 cell.
  File_LV->Thumbnails->setGridSize(QSize(edge + 16, edge + File_LV->Thumbnails->fontMetrics().height() + 16));
}

QString TFile_Selection_Form::Current_Folder() const {
  // An empty path while no folder is shown.
  return file_model_->filePath(thumb_model_->mapToSource(File_LV->Thumbnails->rootIndex()));
}

void TFile_Selection_Form::Browse_To(const QString& folder) {
  // An empty path or the folder already shown does nothing, so repeated tree signals cost no work.
  if (folder.isEmpty() || folder == Current_Folder()) return;
  // The old folder's thumbnails are dropped and none are asked for until the new folder is listed.
  provider_->Cancel();
  thumb_model_->Set_Listed(false);
  selection_->clear();
  // Setting the root path starts the listing and gives the folder's index.
  const QModelIndex root = thumb_model_->mapFromSource(file_model_->setRootPath(folder));
  File_LV->Thumbnails->setRootIndex(root);
  File_LV->Details->setRootIndex(root);
  // Sorted by name.
  file_model_->sort(0);
  File_LVChange();
}

void TFile_Selection_Form::Folder_Loaded(const QString& folder) {
  // The end of a listing of any folder but the current one is ignored.
  if (folder.isEmpty() || folder != Current_Folder()) return;
  // Sorted as soon as the listing ends, not after the first files are drawn.
  file_model_->sort(0);  // now, not after the first files are drawn
  thumb_model_->Set_Listed(true);
  Redraw_Files();
  File_LVChange();
}

// Runs the window modally; true only when the user accepted, with the chosen files and folder
// handed back through the target.
bool Choose_Files_In_Window(QWidget* parent, std::vector<std::string>& files, std::string& folder) {
  TFile_Selection_Form form({files, folder}, parent);
  return form.exec() == QDialog::Accepted;
}

}  // namespace qrn
