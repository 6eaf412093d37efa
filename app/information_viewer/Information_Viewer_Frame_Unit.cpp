/*
 * Builds the information viewer: a summary panel on the left, a splitter, and a table panel that
 * takes the rest. The grid is bound to the frame's own memory table Mem_T, and the grid's column
 * layout is loaded on construction and saved on destruction. Show_Data has Fill_Information fill
 * Mem_T and a list of styled lines, and Write_Text lays those lines into the read-only text box.
 * The summary's asked-for width lives in text_width_, set by the splitter or Set_Text_Width.
 * Fit_Text_Width reapplies that width on every resize, giving the table room first but never
 * shrinking the summary below a third of the frame.
 */
#include "app/information_viewer/Information_Viewer_Frame_Unit.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>

#include "app/study/File_Interface_Unit.h"
#include "components/OXT_Control_Panel_Unit.h"
#include "components/OXT_DBGrid_Unit.h"
#include "components/OXT_GroupBoxEx.h"
#include "components/OXT_Mem_Data_Unit.h"
#include "platform/Align_Unit.h"
#include "platform/Splitter_Unit.h"
#include "platform/System_Colors.h"

namespace qrn {

namespace {

constexpr TColor Viewer_Background = 0xDBD7D7;
// Smallest tab position, in pixels, for the values of the summary; Write_Text widens it to fit the
// widest name.
constexpr int Text_Tab_Stop = 128;
// Characters of a value the table shows before the summary gives way (a UID is about 26).
constexpr int Value_Room_Chars = 24;

// A panel with both bevels off, used as a plain container for a group box.
TOXT_Control_Panel* Plain_Panel(QWidget* parent, const char* name) {
  auto* p = new TOXT_Control_Panel(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->Set_BevelOuter(bvNone);
  p->Set_BevelInner(bvNone);
  return p;
}

// A captioned group box that fills its parent.
TOXT_GroupBoxEx* Group_Box(QWidget* parent, const char* name, const char* caption) {
  auto* box = new TOXT_GroupBoxEx(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->Set_Caption(caption);
  box->Set_Align(alClient);
  return box;
}

}  // namespace

TInformation_Viewer_Frame::TInformation_Viewer_Frame(QWidget* parent) : QWidget(parent) {
  Attach_Standard_Align(this);
  resize(800, 600);

  // The design geometry adds up to the frame's 800 pixels: 400 for the summary, 6 for the splitter
  // and 394 for the table. The left-aligned controls stack in creation order, and the
  // client-aligned table panel takes what remains.
  Text_P = Plain_Panel(this, "Text_P");
  Text_P->setGeometry(0, 0, 400, 600);
  Text_P->Set_Align(alLeft);
  Control_Splitter = new TSplitter(this);
  Control_Splitter->setObjectName(QStringLiteral("Control_Splitter"));
  Control_Splitter->setGeometry(400, 0, 6, 600);
  Set_Align(Control_Splitter, alLeft);
  // A drag is taken as the user's chosen width, so a later Fit_Text_Width narrows from it and
  // returns to it when the frame widens.
  Control_Splitter->OnMoved = [this] { text_width_ = Text_P->width(); };
  Mem_Grid_P = Plain_Panel(this, "Mem_Grid_P");
  Mem_Grid_P->setGeometry(406, 0, 394, 600);
  Mem_Grid_P->Set_Align(alClient);

  Text_GB = Group_Box(Text_P, "Text_GB", "File data");
  Text_RE = new QTextEdit(Text_GB);
  Text_RE->setObjectName(QStringLiteral("Text_RE"));
  Text_RE->setReadOnly(true);
  Text_RE->setAcceptRichText(false);
  Text_RE->setLineWrapMode(QTextEdit::NoWrap);
  Set_Control_Color(Text_RE, Viewer_Background);
  QFont base = Text_RE->font();
  base.setBold(true);
  Text_RE->setFont(base);
  Set_Align(Text_RE, alClient);

  Mem_Grid_GB = Group_Box(Mem_Grid_P, "Mem_Grid_GB", "DICOM Table");
  Mem_Grid = new TOXT_DBGrid(Mem_Grid_GB);
  Mem_Grid->setObjectName(QStringLiteral("Mem_Grid"));
  Mem_Grid->Set_Options(dgRowSelect);
  Mem_Grid->Set_ReadOnly(true);
  Mem_Grid->Set_Color(Viewer_Background);
  Mem_Grid->Set_TitleColor(0xAFA0A0);
  Mem_Grid->IniAttributes() = {true, "QRN.INI", "Mem_Grid", ';'};
  Set_Align(Mem_Grid, alClient);

  // The fields are defined and the table opened before the grid gets it as its data set, and the
  // fill column and stored layout are applied after that.
  Define_Information_Fields(Mem_T);
  Mem_T.Open();
  Mem_Grid->Set_Data_Set(&Mem_T);
  Mem_Grid->Set_Fill_Field("VALUE");  // the values take the room the other columns leave
  Mem_Grid->Load_Layout();
}

// The grid is detached here because Mem_T, a member, is destroyed right after this body. The grid,
// a child widget, is only deleted later by the QWidget base, so it would otherwise point at a
// destroyed table.
TInformation_Viewer_Frame::~TInformation_Viewer_Frame() {
  Mem_Grid->Save_Layout();
  Mem_Grid->Set_Data_Set(static_cast<TMem_Table*>(nullptr));
}

int TInformation_Viewer_Frame::Text_Width() const { return text_width_; }

void TInformation_Viewer_Frame::Set_Text_Width(int width) {
  // As stored: the frame may be hidden and not yet of its final size, so no drag limits apply here.
  if (width <= 0) return;
  text_width_ = width;
  Fit_Text_Width();
}

// Chrome is what surrounds the grid's columns inside the table panel: group-box margins (panel
// width minus grid width, never negative), the grid's frame on both sides and a vertical scroll
// bar.
int TInformation_Viewer_Frame::Table_Width_Needed() const {
  // Group boxes, the grid's frame and its vertical scroll bar around the columns.
  const int chrome = std::max(0, Mem_Grid_P->width() - Mem_Grid->width()) + 2 * Mem_Grid->frameWidth() +
                     Mem_Grid->verticalScrollBar()->sizeHint().width();
  // With an average character of 7 pixels the value column is kept 24 x 7 = 168 pixels wide; a
  // grid without a fill column asks for no extra room.
  const int value_room = Mem_Grid->Filling() ? Value_Room_Chars * Mem_Grid->fontMetrics().averageCharWidth() : 0;
  return chrome + Mem_Grid->Width_Beside_Fill() + value_room;
}

void TInformation_Viewer_Frame::Fit_Text_Width() {
  // Example: frame 800, splitter 6, table needs 500, so room is 294. With text_width_ 400 the fit
  // is max(min(400, 294), min(400, 266)) = 294. At a frame of 600 the room is 94 and a third is
  // 200, so the summary gets 200.
  const int room = width() - Control_Splitter->width() - Table_Width_Needed();
  const int fitted = std::max(std::min(text_width_, room), std::min(text_width_, width() / 3));
  // Resized only on a change, so a resize that keeps the same fit does no layout work.
  if (fitted != Text_P->width()) Text_P->resize(fitted, Text_P->height());
}

void TInformation_Viewer_Frame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Fit_Text_Width();
}

void TInformation_Viewer_Frame::Show_Data() {
  std::vector<TInformation_Line> lines;
  // The grid does not follow the filling (its data source is off meanwhile).
  Mem_Grid->Set_Data_Source_Enabled(false);
  const T_DICOM_Data* study = Study();
  // Without a study, false and an empty header go in, which yields the "No data available" lines
  // and an empty table.
  Fill_Information(study != nullptr, study ? study->Header_Text : std::string(), Mem_T, lines);
  Mem_Grid->Set_Data_Source_Enabled(true);
  Write_Text(lines);
}

void TInformation_Viewer_Frame::Write_Text(const std::vector<TInformation_Line>& lines) {
  Text_RE->clear();
  QTextCharFormat heading;
  heading.setForeground(To_QColor(clNavy));
  heading.setFontWeight(QFont::Bold);
  heading.setFontUnderline(true);
  heading.setFontPointSize(12);
  QTextCharFormat body;
  body.setForeground(Qt::black);
  body.setFontWeight(QFont::Normal);
  body.setFontUnderline(false);
  body.setFontPointSize(8);
  QTextBlockFormat paragraph;
  // The values line up at the tab stop; it moves right where a name is wider ("Photometric
  // Interpretation"), so every name stays whole before its value.
  QFont body_font = Text_RE->font();
  body_font.setPointSize(8);
  body_font.setWeight(QFont::Normal);
  // The names are measured in the body style (8 point, normal weight), not the bold font of the
  // text box, since that is how they are drawn.
  const QFontMetrics body_metrics(body_font);
  int tab_stop = Text_Tab_Stop;
  for (const TInformation_Line& line : lines) {
    const size_t name_end = line.Text.find('\t');
    if (line.Heading || name_end == std::string::npos) continue;
    const QString name = QString::fromLatin1(line.Text.data(), qsizetype(name_end));
    // Eight pixels of gap stay between the widest name and its value; a name 150 pixels wide puts
    // the tab at 158. Headings and lines without a tab are not measured.
    tab_stop = std::max(tab_stop, body_metrics.horizontalAdvance(name) + 8);
  }
  QTextOption::Tab tab(tab_stop, QTextOption::LeftTab);
  paragraph.setTabPositions({tab});
  QTextCursor cursor(Text_RE->document());
  cursor.beginEditBlock();
  for (size_t i = 0; i < lines.size(); ++i) {
    const QTextCharFormat& format = lines[i].Heading ? heading : body;
    // The cleared document still holds one empty block. The first line takes that block's formats
    // instead of inserting a new one, which would leave an empty first line.
    if (i == 0) {
      cursor.setBlockFormat(paragraph);
      cursor.setBlockCharFormat(format);
    } else {
      cursor.insertBlock(paragraph, format);
    }
    // Inserted as text: a value that looks like markup stays as it is.
    cursor.insertText(QString::fromLatin1(lines[i].Text), format);
  }
  cursor.endEditBlock();
  // The view starts at the top of the summary rather than at the end of the last insertion.
  Text_RE->moveCursor(QTextCursor::Start);
}

void TInformation_Viewer_Frame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Frame_Shown();
}

void TInformation_Viewer_Frame::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  Frame_Hidden();
}

}  // namespace qrn
