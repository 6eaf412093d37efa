/*
 * Shows a memory table, a memory data set or an SQL query in a table view through a
 * TOXT_Mem_Data_Model, and keeps the view's current row and the table's record number in step in
 * both directions under the syncing_ flag. The title header and the cell painter both ask the grid
 * for colours and pictures, so the sorted state is read fresh on every paint from the data set's
 * sort names or the query's ORDER macro. Column widths come from field sizes, are carried across
 * model resets by field name, can be stored in a settings file, and one fill column may take the
 * view's leftover room. The grid handles keys, double clicks and row dragging itself, and a timer
 * steps the record while a drag is held past the top or bottom edge.
 */
#include "components/OXT_DBGrid_Unit.h"

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include "base/Ini_File_Unit.h"
#include "base/Numeric_Unit.h"
#include "components/OXT_IB_Query_Unit.h"
#include "components/OXT_Mem_Data_Unit.h"
#include "components/OXT_Store_Unit.h"
#include "platform/Platform_Unit.h"

namespace qrn {

namespace {

// The title pictures: a small arrow on a background that the top-left pixel's colour masks out.
QPixmap Arrow_Picture(bool up) {
  // Antialiasing is off so the 11 by 8 triangle keeps hard pixel edges; the image starts fully
  // transparent, so only the polygon shows over the title's brush.
  QImage img(11, 8, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QPolygon arrow =
      up ? QPolygon({QPoint(5, 1), QPoint(9, 6), QPoint(1, 6)}) : QPolygon({QPoint(1, 1), QPoint(9, 1), QPoint(5, 6)});
  p.setPen(QColor(0x40, 0x40, 0x40));
  p.setBrush(QColor(0x60, 0x60, 0x60));
  p.drawPolygon(arrow);
  p.end();
  return QPixmap::fromImage(img);
}

// Paints each cell as one left-aligned line in the font and colours that the grid's Cell_Colors
// gives for its row and field, without calling the base delegate's paint, so the style's own
// selection drawing never appears.
class TCell_Painter : public QStyledItemDelegate {
 public:
  explicit TCell_Painter(TOXT_DBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QFont font = option.font;
    QColor font_color, brush;
    grid_->Cell_Colors(index.row(), grid_->Column_Field(index.column()), font, font_color, brush);
    p->save();
    p->fillRect(option.rect, brush);
    p->setFont(font);
    p->setPen(font_color);
    // 3 pixels of padding on the left and 2 on the right; text wider than that room ends in an
    // ellipsis instead of wrapping.
    const QRect r = option.rect.adjusted(3, 0, -2, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                QFontMetrics(font).elidedText(text, Qt::ElideRight, r.width()));
    p->restore();
  }

 private:
  // Not owned; the delegate is parented to this same grid.
  TOXT_DBGrid* grid_;
};

}  // namespace

// Focus look first chooses between the Focus_ set and the plain set, then highlight with selected,
// highlight alone, selected alone, or neither. For example, a selected current row in an unfocused
// grid gets Cursor_Selected_Color on Cursor_Selected_Brush.
std::pair<TColor, TColor> TOXT_Grid_Colors::Pick(bool focused_look, bool highlight, bool selected) const {
  if (focused_look) {
    if (highlight && selected) return {Focus_Cursor_Selected_Color, Focus_Cursor_Selected_Brush};
    if (highlight) return {Focus_Cursor_Color, Focus_Cursor_Brush};
    if (selected) return {Focus_Selected_Color, Focus_Selected_Brush};
    return {Focus_Color, Focus_Brush};
  }
  if (highlight && selected) return {Cursor_Selected_Color, Cursor_Selected_Brush};
  if (highlight) return {Cursor_Color, Cursor_Brush};
  if (selected) return {Selected_Color, Selected_Brush};
  return {Color, Brush};
}

// ---------------------------------------------------------------------------------------------------
// Titles

TOXT_DBGrid_Title::TOXT_DBGrid_Title(TOXT_DBGrid* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {
  // Clickable sections emit sectionClicked, which the grid turns into Title_Button_Click; section
  // highlighting is off because paintSection draws every title by hand.
  setSectionsClickable(true);
  setHighlightSections(false);
}

// Fills with the grid's title brush, which is tinted when the column is sorted, then draws white
// top and left edges with grey bottom and right edges, the picture at the right, and the elided
// title in the room that is left.
void TOXT_DBGrid_Title::paintSection(QPainter* p, const QRect& rect, int column) const {
  p->save();
  p->fillRect(rect, To_QColor(grid_->Title_Brush(column)));
  // A raised button face.
  p->setPen(Qt::white);
  p->drawLine(rect.topLeft(), rect.topRight());
  p->drawLine(rect.topLeft(), rect.bottomLeft());
  p->setPen(QColor(0x80, 0x80, 0x80));
  p->drawLine(rect.bottomLeft(), rect.bottomRight());
  p->drawLine(rect.topRight(), rect.bottomRight());
  QRect text_rect = rect.adjusted(3, 1, -3, -1);
  const int image = grid_->Title_Image(column);
  if (image >= 0) {
    const QPixmap& pic = grid_->Title_Picture(image);
    // The picture sits 3 pixels in from the right edge and is centred vertically, and the text
    // stops 2 pixels before it. For a 100-wide section at x 0, right() is 99, so the 11-wide arrow
    // starts at 85 and the text ends at 83.
    const QPoint at(rect.right() - 3 - pic.width(), rect.top() + (rect.height() - pic.height()) / 2);
    p->drawPixmap(at, pic);
    text_rect.setRight(at.x() - 2);
  }
  p->setPen(Qt::black);
  const QString title = model() ? model()->headerData(column, Qt::Horizontal).toString() : QString();
  p->drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
              fontMetrics().elidedText(title, Qt::ElideRight, text_rect.width()));
  p->restore();
}

// ---------------------------------------------------------------------------------------------------
// Grid

TOXT_DBGrid::TOXT_DBGrid(QWidget* parent) : QTableView(parent) {
  saved_options_ = options_;
  setHorizontalHeader(new TOXT_DBGrid_Title(this));
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  verticalHeader()->hide();
  // One line of text a row, as a data grid shows it.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 4);
  setItemDelegate(new TCell_Painter(this));
  setSelectionMode(QAbstractItemView::NoSelection);  // the multi-selection is kept by the grid's keys
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  Set_Color(color_);
  QPalette pal = palette();
  pal.setColor(QPalette::Text, Qt::black);
  setPalette(pal);
  // Index 0 is the up arrow and index 1 the down arrow, matching the values Title_Image returns.
  title_images_ = {Arrow_Picture(true), Arrow_Picture(false)};
  scroll_timer_ = new QTimer(this);
  // Auto_Scroll_Tick stops the timer on each tick, and Drag_Over restarts it only while the
  // pointer is still past an edge, so the record moves at most once every 100 ms.
  scroll_timer_->setInterval(100);
  connect(scroll_timer_, &QTimer::timeout, this, [this] { Auto_Scroll_Tick(); });
  // A title press neither selects the column nor moves the current record.
  disconnect(horizontalHeader(), &QHeaderView::sectionPressed, this, nullptr);
  disconnect(horizontalHeader(), &QHeaderView::sectionEntered, this, nullptr);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { Guarded([&] { Title_Button_Click(column); }); });
  // The default blocks in exec until the record view closes.
  Show_Modal = [](QDialog& dialog) { dialog.exec(); };
  // Widths set through Set_Width_Quietly are ignored here. A user resize of the fill column pins
  // its width, while a user resize of any other column makes the fill column take the new leftover
  // room.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
    if (setting_widths_ || fill_field_.empty()) return;
    if (Column_Field(column) == fill_field_)
      fill_set_ = true;  // the user's width is kept from now on
    else
      Fit_Fill_Column();
  });
}

TOXT_DBGrid::~TOXT_DBGrid() {
  // The table is not owned, so its callback into this grid is cleared here, and the view is
  // detached before the unique_ptr destroys model_.
  if (table_) table_->OnRecord_Changed = nullptr;
  setModel(nullptr);
}

void TOXT_DBGrid::Set_Color(TColor c) {
  color_ = c;
  Set_Control_Color(this, c);
}

void TOXT_DBGrid::Set_TitleColor(TColor c) {
  title_color_ = c;
  // Only the header repaints, since Title_Brush reads title_color_ at paint time.
  horizontalHeader()->viewport()->update();
}

void TOXT_DBGrid::Set_Options(unsigned options) {
  options_ = options;
  // dgRowSelect also makes Highlight_Cell mark the current row and changes the meaning of several
  // keys in keyPressEvent.
  setSelectionBehavior((options_ & dgRowSelect) ? SelectRows : SelectItems);
  viewport()->update();
}

void TOXT_DBGrid::Set_Grid_Colors(const TOXT_Grid_Colors& colors) {
  grid_colors_ = colors;
  viewport()->update();
}

void TOXT_DBGrid::Set_Record_View(const TOXT_Record_View& view) { record_view_ = view; }

// The old table's callback is cleared and the view detached before the old model is dropped. A
// null table leaves the grid empty with kind None. Only query data is marked as UTF-8 in the
// model.
void TOXT_DBGrid::Attach(TMem_Table* table, TKind kind) {
  if (table_) table_->OnRecord_Changed = nullptr;
  setModel(nullptr);
  model_.reset();
  table_ = table;
  kind_ = table ? kind : TKind::None;
  if (!table_) return;
  model_ = std::make_unique<TOXT_Mem_Data_Model>(table_);
  model_->Set_Utf8(kind == TKind::Query);
  setModel(model_.get());
  // A record change in the table moves the view's current row; the syncing_ flag set in
  // Show_Current_Record keeps currentChanged from writing it back.
  table_->OnRecord_Changed = [this] { Show_Current_Record(); };
  // A refill or a new order keeps the column widths of the fields still shown.
  connect(model_.get(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    // Taken while the old columns still exist, as pairs of field name and width.
    kept_widths_.clear();
    for (int c = 0; c < horizontalHeader()->count(); ++c) kept_widths_.emplace_back(Column_Field(c), columnWidth(c));
  });
  connect(model_.get(), &QAbstractItemModel::modelReset, this, [this] {
    // Widths are matched by field name, so a column that moved keeps its width. A field no longer
    // shown is skipped, and a new field keeps the width the reset gave it; the fill column is then
    // fitted against the restored widths.
    for (int c = 0; c < model_->columnCount(); ++c)
      for (const auto& [field, width] : kept_widths_)
        if (field == Column_Field(c)) Set_Width_Quietly(c, width);
    Fit_Fill_Column();
    Show_Current_Record();
  });
  Default_Column_Widths();
  Show_Current_Record();
}

// Clears the other typed pointers, so code that switches on kind_ never reaches a stale mem_data_
// or query_.
void TOXT_DBGrid::Set_Data_Set(TMem_Table* table) {
  mem_data_ = nullptr;
  query_ = nullptr;
  Attach(table, TKind::Table);
}

void TOXT_DBGrid::Set_Data_Set(TOXT_Mem_Data* data) {
  query_ = nullptr;
  mem_data_ = data;
  Attach(data, TKind::Mem_Data);
}

void TOXT_DBGrid::Set_Data_Set(TOXT_IB_Query* query) {
  mem_data_ = nullptr;
  query_ = query;
  // A null query attaches nothing; otherwise the grid shows the query's record table.
  Attach(query ? &query->Records() : nullptr, TKind::Query);
}

void TOXT_DBGrid::Set_Data_Source_Enabled(bool enabled) {
  // Does nothing while no data set is attached.
  if (model_) model_->Set_Enabled(enabled);
}

void TOXT_DBGrid::Show_Current_Record() {
  // setCurrentIndex below fires currentChanged; syncing_ makes that call leave the table's record
  // number alone.
  if (!model_ || syncing_) return;
  syncing_ = true;
  const int64_t rec = table_->Rec_No();
  if (rec >= 0 && rec < model_->rowCount()) {
    // The column is kept when the row changes. With no current index (column -1) it starts at 0,
    // and it is clamped to the last column, so column 5 in a 3-column model becomes column 2. A
    // record number outside the rows, such as -1, clears the current index.
    const int column = std::max(currentIndex().column(), 0);
    setCurrentIndex(model_->index(int(rec), std::min(column, model_->columnCount() - 1)));
    scrollTo(currentIndex());
  } else {
    setCurrentIndex(QModelIndex());
  }
  syncing_ = false;
  viewport()->update();
}

void TOXT_DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // Clicks and arrow keys move the table's record unless the change came from Show_Current_Record;
  // an invalid index leaves the record number as it is.
  QTableView::currentChanged(current, previous);
  if (!syncing_ && table_ && current.isValid()) {
    syncing_ = true;
    table_->Set_Rec_No(current.row());
    syncing_ = false;
  }
  viewport()->update();  // the whole current row changes colour
}

// ---- title sorting ----

std::string TOXT_DBGrid::Column_Field(int column) const {
  // The model maps a view column to a table field index and the name comes from the table; no
  // model or an out-of-range column gives an empty name.
  if (!model_ || column < 0 || column >= model_->columnCount()) return {};
  return table_->Field(model_->Field_Of_Column(column)).Name;
}

bool TOXT_DBGrid::Column_Sorted(int column) const {
  const std::string field = Column_Field(column);
  if (field.empty()) return false;
  switch (kind_) {
    case TKind::Mem_Data: {
      // Sorted only when the whole sort-names text equals this field name, ignoring case; names
      // text holding more than this one field matches no column.
      const std::string names = mem_data_->Sort_Field_Names();
      return !names.empty() && Same_Text_Ignoring_Case(names, field);
    }
    case TKind::Query: {
      // ORDER holds a 1-based index into the query's field list. A missing macro, a non-numeric
      // value or an index out of range means unsorted. For example, ORDER "2" with fields {ID,
      // NAME} marks the NAME column.
      const TMacro* order = query_->Macro_By_Name("ORDER");
      int32_t n = 0;
      if (!order || !Try_Str_To_Int(order->Value, n)) return false;
      const std::vector<std::string>& fields = query_->Field_Defs();
      return n >= 1 && size_t(n) <= fields.size() && Same_Text_Ignoring_Case(fields[size_t(n) - 1], field);
    }
    default: return false;
  }
}

int TOXT_DBGrid::Title_Image(int column) const {
  if (!Column_Sorted(column)) return -1;
  // Picture 0 is shown only for a descending memory data set; an ascending one and any sorted
  // query show picture 1.
  return (kind_ == TKind::Mem_Data && mem_data_->Sort_Descending()) ? 0 : 1;
}

TColor TOXT_DBGrid::Title_Brush(int column) const { return Column_Sorted(column) ? Sorted_Title_Color : title_color_; }

void TOXT_DBGrid::Title_Button_Click(int column) {
  const std::string field = Column_Field(column);
  if (kind_ == TKind::Mem_Data && !field.empty()) {
    const std::string names = mem_data_->Sort_Field_Names();
    // Only the column the data set is already sorted on reacts; a click on another column leaves
    // the order unchanged.
    if (!names.empty() && Same_Text_Ignoring_Case(names, field)) {
      TWait_Cursor wait;
      mem_data_->Sort_On_Fields(field, true, false);
    }
  } else if (kind_ == TKind::Query && query_->Macro_By_Name("ORDER") && !field.empty()) {
    // Field_Number must be positive, so an unknown field leaves the query untouched.
    const int n = query_->Field_Number(field);
    if (n > 0) {
      TWait_Cursor wait;
      // The current record's primary key, to find it again in the new order.
      std::vector<std::pair<size_t, std::string>> key;
      TMem_Table& r = query_->Records();
      const std::string& pk = query_->Primary_Key();
      // The primary key text is split at ';' into field names. Each name the record table knows
      // adds its index and the current record's value, so "ID;LINE" yields two pairs. Nothing is
      // collected for an empty key text or when there is no current record.
      for (size_t start = 0; !pk.empty() && start <= pk.size();) {
        size_t end = pk.find(';', start);
        if (end == std::string::npos) end = pk.size();
        const int f = r.Field_Index(pk.substr(start, end - start));
        if (f >= 0 && r.Rec_No() >= 0) key.emplace_back(size_t(f), r.Value(size_t(r.Rec_No()), size_t(f)));
        start = end + 1;
      }
      // Selected rows are cleared because their row numbers will not match the new order.
      if (selectionModel()) selectionModel()->clearSelection();
      if (ini_attributes_.Enabled) {
        // Stores the current widths and then takes back what the settings file holds, before the
        // query closes.
        Save_Layout();
        Load_Layout();
      }
      query_->Close();
      TMacro* order = query_->Macro_By_Name("ORDER");
      // Column_Sorted reads this 1-based number back, which tints the column.
      order->Value = std::to_string(n);  // the grid's own ORDER BY text
      order->Parameter = false;
      query_->Open();
      // After reopening, the first record whose key fields all equal the saved values becomes
      // current. With no key or no match, the record number stays wherever Open left it.
      for (size_t row = 0; !key.empty() && row < r.Record_Count(); ++row) {
        bool same = true;
        for (const auto& [f, v] : key) same = same && r.Value(row, f) == v;
        if (same) {
          r.Set_Rec_No(int64_t(row));
          break;
        }
      }
    }
  }
  // The handler runs for every title click, even one that changed no order, and the titles repaint
  // so the tint and picture follow the new state.
  if (OnTitleButtonClick) OnTitleButtonClick(column);
  horizontalHeader()->viewport()->update();
}

// ---- column layout ----

void TOXT_DBGrid::Default_Column_Widths() {
  if (!model_) return;
  // Each width is the field size in average characters, capped at 40, plus 8 pixels, and never
  // narrower than the title plus 20. For example, size 10 with 7-pixel characters gives 78 pixels
  // unless the title needs more.
  const int char_width = fontMetrics().averageCharWidth();
  for (int c = 0; c < model_->columnCount(); ++c) {
    const size_t size = table_->Field(model_->Field_Of_Column(c)).Size;
    const int title = fontMetrics().horizontalAdvance(model_->headerData(c, Qt::Horizontal).toString()) + 20;
    Set_Width_Quietly(c, std::max(title, int(std::min<size_t>(size, 40)) * char_width + 8));
  }
  Fit_Fill_Column();
}

void TOXT_DBGrid::Set_Width_Quietly(int column, int width) {
  // Restores the previous flag rather than clearing it, so nested quiet sets stay quiet.
  const bool before = setting_widths_;
  setting_widths_ = true;
  setColumnWidth(column, width);
  setting_widths_ = before;
}

void TOXT_DBGrid::Set_Fill_Field(const std::string& field) {
  fill_field_ = field;
  // A new fill field follows the leftover room again, even if the previous one was pinned.
  fill_set_ = false;
  Fit_Fill_Column();
}

void TOXT_DBGrid::Fit_Fill_Column() {
  // Hidden columns other than the fill column take no room.
  if (!Filling() || !model_) return;
  int fill = -1, others = 0;
  for (int c = 0; c < model_->columnCount(); ++c) {
    if (Column_Field(c) == fill_field_)
      fill = c;
    else if (!isColumnHidden(c))
      others += columnWidth(c);
  }
  if (fill < 0) return;
  const int title = fontMetrics().horizontalAdvance(model_->headerData(fill, Qt::Horizontal).toString()) + 20;
  // The fill column is never narrower than its title plus 20. For example, a 600-wide viewport
  // with 450 taken by the others gives 150; with 620 taken, the fill column gets only its title
  // width.
  Set_Width_Quietly(fill, std::max(title, viewport()->width() - others));
}

int TOXT_DBGrid::Width_Beside_Fill() const {
  int width = 0;
  // While no column is filling, every shown column counts, including a pinned fill column.
  for (int c = 0; model_ && c < model_->columnCount(); ++c)
    if (!isColumnHidden(c) && !(Filling() && Column_Field(c) == fill_field_)) width += columnWidth(c);
  return width;
}

void TOXT_DBGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  // Refitting on resize makes the fill column grow and shrink with the grid.
  Fit_Fill_Column();
}

void TOXT_DBGrid::Save_Layout() const {
  if (!ini_attributes_.Enabled || !model_) return;
  // Keys are field names in the configured section, and values are widths as decimal text.
  Use_Shared_Ini(Settings_Ini_Path(ini_attributes_.FileName), [this](TIni_File& ini) {
    for (int c = 0; c < model_->columnCount(); ++c) {
      if (Filling() && Column_Field(c) == fill_field_)
        ini.Delete_Key(ini_attributes_.SectionName, Column_Field(c));  // the room it took is no setting
      else
        ini.Write_String(ini_attributes_.SectionName, Column_Field(c), std::to_string(columnWidth(c)));
    }
  });
}

void TOXT_DBGrid::Load_Layout() {
  if (!ini_attributes_.Enabled || !model_) return;
  // The release writes only what another holder changed meanwhile.
  Use_Shared_Ini(Settings_Ini_Path(ini_attributes_.FileName), [this](const TIni_File& ini) {
    for (int c = 0; c < model_->columnCount(); ++c) {
      int32_t width = 0;
      // Only whole numbers from 1 to 9999 are taken; a missing, non-numeric or out-of-range value
      // leaves that column's width as it is.
      if (Try_Str_To_Int(ini.Read_String(ini_attributes_.SectionName, Column_Field(c)), width) && width > 0 &&
          width < 10000) {
        Set_Width_Quietly(c, width);
        // A stored width for the fill field pins it, so it stops following the room.
        if (Column_Field(c) == fill_field_) fill_set_ = true;
      }
    }
  });
  Fit_Fill_Column();
}

// ---- cell colours ----

bool TOXT_DBGrid::Highlight_Cell(int row) const {
  // Only in row mode is the current row highlighted; in cell mode no row gets the cursor colours.
  return (options_ & dgRowSelect) && currentIndex().isValid() && currentIndex().row() == row;
}

void TOXT_DBGrid::Cell_Colors(int row, const std::string& field, QFont& font, QColor& font_color, QColor& brush) const {
  // dgAlwaysShowEditor makes the grid paint its focused colour set even without focus.
  const bool focused_look = hasFocus() || (options_ & dgAlwaysShowEditor);
  const bool highlight = Highlight_Cell(row);
  // With the view's selection mode off, only the Space key's whole-row selections count here.
  const bool selected = selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
  if (grid_colors_.Cursor_Bold && highlight) font.setBold(true);
  const auto [text, back] = grid_colors_.Pick(focused_look, highlight, selected);
  font_color = To_QColor(text);
  brush = To_QColor(back);
  // The handler receives the chosen colours and may change any of them; const_cast only lets it
  // receive a non-const grid pointer.
  if (OnCalcCellColors) OnCalcCellColors(const_cast<TOXT_DBGrid*>(this), field, highlight, font, font_color, brush);
}

void TOXT_DBGrid::focusInEvent(QFocusEvent* event) {
  // Gaining or losing focus switches every cell between colour sets, so the whole viewport
  // repaints.
  viewport()->update();
  QTableView::focusInEvent(event);
}

void TOXT_DBGrid::focusOutEvent(QFocusEvent* event) {
  viewport()->update();
  QTableView::focusOutEvent(event);
}

// ---- keys ----

void TOXT_DBGrid::Consume(QKeyEvent* event) {
  // Every key the grid handles itself ends here: OnKeyDown is told, and accepting the event keeps
  // it from reaching the parent widget.
  if (OnKeyDown) OnKeyDown(event->key(), event->modifiers());
  event->accept();
}

void TOXT_DBGrid::Platform_Key(int key, Qt::KeyboardModifiers modifiers) {
  // Sends a synthetic key straight to QTableView's handler, skipping the grid's own key map so a
  // swapped key is not swapped back.
  QKeyEvent e(QEvent::KeyPress, key, modifiers);
  QTableView::keyPressEvent(&e);
}

void TOXT_DBGrid::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool ctrl = mods & Qt::ControlModifier;
  const bool row_select = options_ & dgRowSelect;
  const bool editing = (options_ & dgEditing) && !read_only_;
  const int key = event->key();
  const int row = currentIndex().row();
  bool consumed = false;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Ctrl+Enter, keypad Enter included, opens the editor in cell mode when editing is allowed.
      // Plain Enter in row mode acts as a double click, and any other combination goes to the
      // view.
      if ((mods & ~Qt::KeypadModifier) == Qt::ControlModifier && editing && !row_select) {
        edit(currentIndex());
        consumed = true;
      } else if (!ctrl && row_select) {
        Double_Click();
        consumed = true;
      }
      break;
    case Qt::Key_Space:
      // Space is always consumed. Without Ctrl it makes the current row the only selected one, or
      // clears the selection if that row was selected. With Ctrl it toggles the row and moves the
      // record down one, unless this is the last row.
      if ((options_ & dgMultiSelect) && row >= 0 && selectionModel()) {
        QItemSelectionModel* sel = selectionModel();
        const QModelIndex at = model()->index(row, 0);
        const bool was = sel->isRowSelected(row, QModelIndex());
        if (!ctrl) {
          sel->clearSelection();
          if (!was) sel->select(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        } else {
          sel->select(at,
                      (was ? QItemSelectionModel::Deselect : QItemSelectionModel::Select) | QItemSelectionModel::Rows);
          if (row + 1 < model()->rowCount()) table_->Set_Rec_No(row + 1);
        }
        viewport()->update();
      }
      consumed = true;
      break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // Ctrl+PageUp and Ctrl+PageDown reach the view as Ctrl+Home and Ctrl+End, and the reverse
      // below. These returns skip Consume and OnUpdateFooter.
      if (ctrl) {
        Platform_Key(key == Qt::Key_PageUp ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier);
        return;
      }
      break;
    case Qt::Key_Home:
    case Qt::Key_End: {
      // In row mode Home and End scroll one page left or right; in cell mode they move to the
      // first or last column of the current row. Every branch is consumed.
      const bool home = key == Qt::Key_Home;
      if (ctrl) {
        Platform_Key(home ? Qt::Key_PageUp : Qt::Key_PageDown, Qt::ControlModifier);
      } else if (row_select) {
        QScrollBar* h = horizontalScrollBar();
        h->setValue(h->value() + (home ? -h->pageStep() : h->pageStep()));
      } else if (model() && row >= 0) {
        setCurrentIndex(model()->index(row, home ? 0 : model()->columnCount() - 1));
      }
      Consume(event);
      return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
      // Ctrl or row mode turns Left and Right into horizontal scrolling by one step; otherwise the
      // view moves between cells.
      if (ctrl || row_select) {
        QScrollBar* h = horizontalScrollBar();
        h->setValue(h->value() + (key == Qt::Key_Left ? -h->singleStep() : h->singleStep()));
        consumed = true;
      }
      break;
    case Qt::Key_Delete:
      if (!ctrl && editing && !row_select) {
        edit(currentIndex());
        consumed = true;
      }
      break;
    case Qt::Key_F4:
      if (!ctrl && !(mods & Qt::AltModifier)) {
        Double_Click();
        consumed = true;
      }
      break;
    case Qt::Key_F9:
      // F9 toggles editing only in cell mode, when the grid is not read-only and has a data set.
      if (!ctrl && !row_select && !read_only_ && table_) {
        Toggle_Editing();
        Consume(event);
        return;
      }
      break;
    default: break;
  }
  if (consumed)
    Consume(event);  // a consumed key reaches the platform cleared: nothing more happens
  else
    QTableView::keyPressEvent(event);
  // The footer handler runs after every key that reaches this line, whether the grid or the view
  // handled it.
  if (OnUpdateFooter) OnUpdateFooter();
}

void TOXT_DBGrid::Toggle_Editing() {
  // The flag and the view's edit triggers change together; with editing on, a double click or any
  // key opens an editor.
  if (options_ & dgEditing) {
    options_ &= ~dgEditing;
    setEditTriggers(NoEditTriggers);
  } else {
    options_ |= dgEditing;
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
  }
}

// ---- double click and record view ----

void TOXT_DBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  // The base handler runs first; only a left-button double click goes on to the grid's own
  // handling.
  if (event->button() == Qt::LeftButton) Double_Click();
}

void TOXT_DBGrid::Double_Click() {
  // The next mouse press sees this flag, starts no drag, and clears it.
  double_clicked_ = true;
  if (OnDblClick) OnDblClick();
  // OnDblClick fires even when the record view is off or no data set is attached.
  if (!record_view_.Enabled || !table_) return;
  viewport()->update();
  QDialog dialog(this);
  dialog.setWindowTitle(QString::fromStdString(record_view_.Caption));
  auto* form = new QFormLayout(&dialog);
  form->setHorizontalSpacing(8);
  const int64_t rec = table_->Rec_No();
  // One read-only line per visible field, in field order, holds the current record's value, or is
  // empty when there is none. Query values decode as UTF-8 and others as Latin-1, matching the
  // model's Set_Utf8 choice in Attach.
  for (size_t f = 0; f < table_->Field_Count(); ++f) {
    if (!table_->Field(f).Visible) continue;
    const std::string value = rec >= 0 ? table_->Value(size_t(rec), f) : std::string();
    auto* edit = new QLineEdit(kind_ == TKind::Query ? QString::fromStdString(value) : QString::fromLatin1(value));
    edit->setReadOnly(true);
    Set_Control_Color(edit, clBtnFace);
    auto* label = new QLabel(QString::fromStdString(table_->Field(f).Title));
    label->setTextFormat(Qt::PlainText);  // a query's column names come from the database
    form->addRow(label, edit);
  }
  // The dialog and the widgets the form layout holds are destroyed when it leaves scope after
  // Show_Modal returns.
  Show_Modal(dialog);
  if (OnUpdateFooter) OnUpdateFooter();
  viewport()->update();
}

// ---- dragging rows ----

void TOXT_DBGrid::mousePressEvent(QMouseEvent* event) {
  QTableView::mousePressEvent(event);
  // A drag only becomes pending on a left press over a row, when dragging is enabled and neither a
  // drag nor a double click is under way; mouseMoveEvent starts it once the pointer has moved the
  // platform's drag distance.
  if (drag_self_ && !drag_active_ && !double_clicked_ && event->button() == Qt::LeftButton &&
      rowAt(event->position().toPoint().y()) >= 0) {
    drag_pending_ = true;
    drag_start_ = event->position().toPoint();
  }
  double_clicked_ = false;
}

void TOXT_DBGrid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (drag_pending_ && !drag_active_ && (event->buttons() & Qt::LeftButton) &&
      (pos - drag_start_).manhattanLength() >= QApplication::startDragDistance()) {
    // Options are saved for End_Drag, and column sizes are fixed while the drag lasts.
    saved_options_ = options_;
    drag_active_ = true;
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  }
  if (drag_active_) {
    Drag_Over(pos);
    // While dragging, the view's own move handling is skipped.
    return;
  }
  QTableView::mouseMoveEvent(event);
}

void TOXT_DBGrid::mouseReleaseEvent(QMouseEvent* event) {
  // Any release ends a pending or active drag.
  drag_pending_ = false;
  if (drag_active_) End_Drag();
  QTableView::mouseReleaseEvent(event);
}

void TOXT_DBGrid::Drag_Over(const QPoint& point) {
  if (!table_) return;
  drag_point_ = point;
  const int64_t rec = table_->Rec_No();
  const int row = rowAt(point.y());
  // Above the rows, the record moves up one at once and the timer repeats the step. Below the last
  // row or the viewport bottom, it moves down one. Inside the rows, the record follows the row
  // under the pointer. For example, holding above the top at record 5 steps to 4, then one more
  // every 100 ms, even without pointer movement.
  if (point.y() < 0) {  // over the titles
    if (!scroll_timer_->isActive() && rec > 0) {
      table_->Set_Rec_No(rec - 1);
      scroll_timer_->start();
    }
  } else if (row < 0 || point.y() >= viewport()->height()) {  // below the last row
    if (!scroll_timer_->isActive() && rec + 1 < int64_t(table_->Record_Count())) {
      table_->Set_Rec_No(rec + 1);
      scroll_timer_->start();
    }
  } else if (row != rec) {
    table_->Set_Rec_No(row);
  }
}

void TOXT_DBGrid::Auto_Scroll_Tick() {
  // Stopping first lets Drag_Over restart the timer only while the last pointer position is still
  // past an edge; it stops at the first or last record.
  scroll_timer_->stop();
  Drag_Over(drag_point_);
}

void TOXT_DBGrid::End_Drag() {
  scroll_timer_->stop();
  // Options and interactive column resizing return to what they were before the drag.
  options_ = saved_options_;
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  drag_active_ = false;
}

}  // namespace qrn
