#pragma once
// The data grid: a table view over a memory table or an SQL query whose column titles sort the data set
// (the sorted title tinted, with an up or down picture), eight cell colour pairs chosen by focus, current
// row and selection with a bold current row, a key map, a record view on double click, and dragging rows
// within the grid with automatic scrolling at its edges.

#include <QHeaderView>
#include <QPixmap>
#include <QTableView>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Color_Unit.h"
#include "platform/System_Colors.h"

class QTimer;

namespace qrn {

class TMem_Table;
class TOXT_Mem_Data;
class TOXT_IB_Query;
class TOXT_Mem_Data_Model;
class TOXT_DBGrid;

struct TOXT_Grid_Colors {
  bool Cursor_Bold = true;
  TColor Focus_Cursor_Selected_Color = clWindowText, Focus_Cursor_Selected_Brush = 0x80FFFF;
  TColor Focus_Cursor_Color = clWindowText, Focus_Cursor_Brush = 0xC8FFFF;
  TColor Focus_Selected_Color = clWindowText, Focus_Selected_Brush = 0xFFA0A0;
  TColor Focus_Color = clWindowText, Focus_Brush = 0xC8C8C8;
  TColor Cursor_Selected_Color = clWindowText, Cursor_Selected_Brush = 0xB0B0B0;
  TColor Cursor_Color = clWindowText, Cursor_Brush = 0xB0B0B0;
  TColor Selected_Color = clWindowText, Selected_Brush = 0xFFA0A0;
  TColor Color = clWindowText, Brush = 0xC8C8C8;

  // The (font colour, brush colour) pair for a cell.
  std::pair<TColor, TColor> Pick(bool focused_look, bool highlight, bool selected) const;
};

struct TOXT_Record_View {
  bool Enabled = false;
  std::string Caption;
};

enum TDBGrid_Option : unsigned {
  dgEditing = 1,
  dgAlwaysShowEditor = 2,
  dgRowSelect = 4,
  dgMultiSelect = 8,
};

constexpr TColor Sorted_Title_Color = 0xC8C0BF;

// Where the grid keeps its column layout: one key per field (its width) in a section of the settings file.
struct TIni_Attributes {
  bool Enabled = false;
  std::string FileName;
  std::string SectionName;
  char Delimiter = ';';
};

// The column titles: the title colour, the tint of the sorted column and its picture.
class TOXT_DBGrid_Title : public QHeaderView {
 public:
  explicit TOXT_DBGrid_Title(TOXT_DBGrid* grid);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;

 private:
  TOXT_DBGrid* grid_;
};

class TOXT_DBGrid : public QTableView {
 public:
  explicit TOXT_DBGrid(QWidget* parent = nullptr);
  ~TOXT_DBGrid() override;

  // ---- the data set (one at a time; the grid does not own it) ----
  // A memory table of the platform: shown, never sorted by a title.
  void Set_Data_Set(TMem_Table* table);
  // A memory data set: a title click re-sorts the column it is sorted on.
  void Set_Data_Set(TOXT_Mem_Data* data);
  // An SQL query: a title click re-opens it ordered by that column (its macro "ORDER").
  void Set_Data_Set(TOXT_IB_Query* query);
  TMem_Table* Records() const { return table_; }
  TOXT_Mem_Data_Model* Data_Model() const { return model_.get(); }
  // The data source's enabled switch.
  void Set_Data_Source_Enabled(bool enabled);

  // ---- properties ----
  unsigned Options() const { return options_; }
  void Set_Options(unsigned options);
  bool ReadOnly() const { return read_only_; }
  void Set_ReadOnly(bool v) { read_only_ = v; }
  const TOXT_Grid_Colors& Grid_Colors() const { return grid_colors_; }
  void Set_Grid_Colors(const TOXT_Grid_Colors& colors);
  const TOXT_Record_View& Record_View() const { return record_view_; }
  void Set_Record_View(const TOXT_Record_View& view);
  bool DragSelf() const { return drag_self_; }
  void Set_DragSelf(bool v) { drag_self_ = v; }
  bool Use_Lookup_Indices() const { return use_lookup_indices_; }
  void Set_Use_Lookup_Indices(bool v) { use_lookup_indices_ = v; }
  TColor Color() const { return color_; }
  void Set_Color(TColor c);
  TColor TitleColor() const { return title_color_; }
  void Set_TitleColor(TColor c);
  bool Drag_Active() const { return drag_active_; }
  TIni_Attributes& IniAttributes() { return ini_attributes_; }

  // ---- column layout ----
  // Widths from the field sizes (characters of the grid's font, at most 40).
  void Default_Column_Widths();
  // The column widths to and from the ini section (nothing unless IniAttributes is enabled).
  void Save_Layout() const;
  void Load_Layout();
  // The column of `field` takes the room the other columns leave in the view (never less than its title
  // needs) until its width is set: by the user dragging it or by a stored layout. A width it only took is
  // not stored.
  void Set_Fill_Field(const std::string& field);
  // True while the fill column follows the room left (it has one and its width was never set).
  bool Filling() const { return !fill_field_.empty() && !fill_set_; }
  // The widths of the shown columns other than the fill column (all shown columns without one).
  int Width_Beside_Fill() const;

  // ---- title sorting ----
  // The field shown in `column` ("" when there is none).
  std::string Column_Field(int column) const;
  bool Column_Sorted(int column) const;
  // The title picture of `column`: -1 none, 0 "BUTTON_UP", 1 "BUTTON_DOWN".
  int Title_Image(int column) const;
  TColor Title_Brush(int column) const;
  const QPixmap& Title_Picture(int index) const { return title_images_.at(size_t(index)); }
  void Title_Button_Click(int column);

  // The colours a cell of `row` is painted with, and its font.
  void Cell_Colors(int row, const std::string& field, QFont& font, QColor& font_color, QColor& brush) const;
  bool Highlight_Cell(int row) const;

  // ---- events ----
  // (grid, field, highlight, font, font colour, brush): has the last word on a cell's colours.
  std::function<void(TOXT_DBGrid*, const std::string&, bool, QFont&, QColor&, QColor&)> OnCalcCellColors;
  std::function<void(int column)> OnTitleButtonClick;
  std::function<void()> OnDblClick;
  // (key, modifiers): fires for every consumed key.
  std::function<void(int, Qt::KeyboardModifiers)> OnKeyDown;
  std::function<void()> OnUpdateFooter;
  // Shows the record view dialog modally (tests replace it); the default runs the dialog.
  std::function<void(QDialog&)> Show_Modal;

  // The double click: the platform's, then the record view when it is enabled.
  void Double_Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum class TKind { None, Table, Mem_Data, Query };
  void Attach(TMem_Table* table, TKind kind);
  void Show_Current_Record();
  void Consume(QKeyEvent* event);
  void Platform_Key(int key, Qt::KeyboardModifiers modifiers);
  void Drag_Over(const QPoint& point);
  void Auto_Scroll_Tick();
  void End_Drag();
  void Toggle_Editing();
  void Fit_Fill_Column();
  // Sets a column's width as the program's own layout, not the user's.
  void Set_Width_Quietly(int column, int width);

  TKind kind_ = TKind::None;
  TMem_Table* table_ = nullptr;
  TOXT_Mem_Data* mem_data_ = nullptr;
  TOXT_IB_Query* query_ = nullptr;
  std::unique_ptr<TOXT_Mem_Data_Model> model_;
  unsigned options_ = 0;
  bool read_only_ = false;
  TOXT_Grid_Colors grid_colors_;
  TOXT_Record_View record_view_;
  bool drag_self_ = false;
  bool drag_active_ = false;
  bool drag_pending_ = false;
  bool double_clicked_ = false;
  QPoint drag_start_;
  QPoint drag_point_;
  unsigned saved_options_ = 0;
  bool use_lookup_indices_ = true;
  TColor color_ = 0xDBD7D7;
  TColor title_color_ = 0xAFA0A0;
  QTimer* scroll_timer_ = nullptr;
  std::array<QPixmap, 2> title_images_;
  bool syncing_ = false;
  TIni_Attributes ini_attributes_;
  std::vector<std::pair<std::string, int>> kept_widths_;  // by field, across a reset of the model
  std::string fill_field_;
  bool fill_set_ = false;       // the fill column's width was set by the user or the stored layout
  bool setting_widths_ = false;  // a width change of the grid's own, not the user's
};

}  // namespace qrn
