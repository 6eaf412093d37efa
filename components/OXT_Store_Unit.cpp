#include "components/OXT_Store_Unit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/Numeric_Unit.h"
#include "platform/Platform_Unit.h"
#include "platform/Xdg_Paths.h"

namespace qrn {

namespace {

constexpr int kShow_Normal = 1, kShow_Minimized = 2, kShow_Maximized = 3;
constexpr int kRestore_To_Maximized = 2;  // flag: a minimised window comes back maximised

std::string Four(int a, int b, int c, int d) {
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", a, b, c, d);
  return text;
}

bool Parse_Four(const std::string& text, int v[4]) {
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t comma = i < 3 ? text.find(',', start) : text.size();
    if (comma == std::string::npos) return false;
    if (!Try_Str_To_Int(std::string_view(text).substr(start, comma - start), v[i])) return false;
    start = comma + 1;
  }
  return true;
}

std::string Class_Name_Of(const QObject* object) {
  std::string name = object->metaObject()->className();
  const size_t colon = name.rfind(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

}  // namespace

std::string Stored_Property_Key(const std::string& entry) {
  std::string key = entry;
  const size_t dot = key.rfind('.');
  if (dot != std::string::npos) key[dot] = '_';
  return key;
}

QRect Place_On_Screens(const QRect& stored, const QList<QRect>& screens, const QRect& primary) {
  const int need_w = std::min(50, stored.width()), need_h = std::min(50, stored.height());
  // The screen that shows most of the window, when it shows enough of it to grab it.
  const QRect* on = nullptr;
  int64_t best = -1;
  for (const QRect& s : screens) {
    const QRect seen = s.intersected(stored);
    if (seen.width() < need_w || seen.height() < need_h) continue;
    const int64_t area = int64_t(seen.width()) * seen.height();
    if (area > best) {
      best = area;
      on = &s;
    }
  }
  if (on && stored.width() <= on->width() && stored.height() <= on->height()) return stored;
  // Too large for its screen: cut to it and moved inside it; off every screen: centred on the primary.
  const QRect screen = on ? *on : primary;
  const QSize size = stored.size().boundedTo(screen.size());
  if (!on)
    return QRect(screen.x() + (screen.width() - size.width()) / 2, screen.y() + (screen.height() - size.height()) / 2,
                 size.width(), size.height());
  const int x = std::clamp(stored.x(), screen.x(), screen.x() + screen.width() - size.width());
  const int y = std::clamp(stored.y(), screen.y(), screen.y() + screen.height() - size.height());
  return QRect(x, y, size.width(), size.height());
}

QRect Fit_Frame_To_Screens(const QRect& stored, const QMargins& frame) {
  // The stored rectangle is without the frame: the screens are taken without the frame's width too.
  QList<QRect> screens;
  for (const QScreen* s : QGuiApplication::screens()) screens.push_back(s->availableGeometry().marginsRemoved(frame));
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary ? Place_On_Screens(stored, screens, primary->availableGeometry().marginsRemoved(frame)) : stored;
}

TOXT_Form_Storage::TOXT_Form_Storage(QWidget* owner)
    : QObject(owner), IniFileName("PROGRAM.INI"), IniSection(Class_Name_Of(owner)), owner_(owner) {
  owner_->installEventFilter(this);
}

void TOXT_Form_Storage::Register_Property(const std::string& entry, std::function<std::string()> read,
                                          std::function<void(const std::string&)> write) {
  accessors_.push_back({entry, std::move(read), std::move(write)});
}

const TOXT_Form_Storage::TAccessor* TOXT_Form_Storage::Accessor_Of(const std::string& entry) {
  for (const TAccessor& a : accessors_)
    if (Same_Text_Ignoring_Case(a.entry, entry)) return &a;
  // Width and Height of a named child widget.
  const size_t dot = entry.rfind('.');
  if (dot == std::string::npos) return nullptr;
  const QString name = QString::fromStdString(entry.substr(0, dot));
  const std::string property = entry.substr(dot + 1);
  QWidget* w = owner_->findChild<QWidget*>(name);
  if (!w) return nullptr;
  const bool width = Same_Text_Ignoring_Case(property, "Width");
  if (!width && !Same_Text_Ignoring_Case(property, "Height")) return nullptr;
  QWidget* form = owner_;
  scratch_ = {entry, [w, width] { return std::to_string(width ? w->width() : w->height()); },
              [w, width, form](const std::string& text) {
                int32_t v = 0;
                if (!Try_Str_To_Int(text, v) || !Stored_Size_Fits(v, width ? w->minimumWidth() : w->minimumHeight(),
                                                                  width ? form->width() : form->height()))
                  return;
                if (width)
                  w->resize(v, w->height());
                else
                  w->resize(w->width(), v);
              }};
  return &scratch_;
}

bool Stored_Size_Fits(int32_t size, int minimum, int window) {
  return size >= minimum && size >= 0 && int64_t(size) * 3 <= int64_t(window) * 2;
}

std::string Settings_Ini_Path(const std::string& file_name) {
  std::string name = std::filesystem::path(file_name).filename().string();
  for (char& c : name) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return Config_Home() + "/qrn/" + name;
}

void Use_Shared_Ini(const std::string& path, const std::function<void(TIni_File&)>& use) {
  try {
    TIni_File& ini = Hold_Shared_Ini(path);
    try {
      use(ini);
    } catch (...) {
      try {
        Release_Shared_Ini(path);
      } catch (const std::exception& e) {
        Report_Exception(e);
      }
      throw;
    }
    Release_Shared_Ini(path);
  } catch (const std::exception& e) {
    Report_Exception(e);
  }
}

std::string TOXT_Form_Storage::Ini_File_Path() const { return Settings_Ini_Path(IniFileName); }

void TOXT_Form_Storage::RestorePlacement() {
  restored_ = true;
  saved_ = false;
  // The release writes only what another holder changed meanwhile.
  Use_Shared_Ini(Ini_File_Path(), [this](const TIni_File& ini) {
    int32_t stored_version = 0;
    if (!Try_Str_To_Int(ini.Read_String(IniSection, "FormVersion", "0"), stored_version)) stored_version = 0;
    if (stored_version < Version) {
      Fit_First_Placement();
      return;
    }
    if (Options & (fpState | fpPosition)) Restore_Window(ini);
    for (const std::string& entry : StoredProps) {
      const std::string key = Stored_Property_Key(entry);
      if (!ini.Value_Exists(IniSection, key)) continue;
      if (const TAccessor* a = Accessor_Of(entry)) a->write(ini.Read_String(IniSection, key));
    }
    if (Options & fpActiveControl) {
      const QString name = QString::fromStdString(ini.Read_String(IniSection, "ActiveControl"));
      if (QWidget* w = name.isEmpty() ? nullptr : owner_->findChild<QWidget*>(name)) w->setFocus();
    }
    if (OnRestorePlacement) OnRestorePlacement();
  });
}

void TOXT_Form_Storage::Restore_Window(const TIni_File& ini) {
  int norm[4];
  // Coordinates beyond any screen's (the virtual desktop of X is at most 32767 pixels wide) are damage.
  constexpr int kFar = 1 << 15;
  const auto near = [](int v) { return v > -kFar && v < kFar; };
  if (Parse_Four(ini.Read_String(IniSection, "NormPos"), norm) && near(norm[0]) && near(norm[1]) && near(norm[2]) &&
      near(norm[3]) && norm[2] > norm[0] && norm[3] > norm[1]) {
    QRect stored(norm[0], norm[1], norm[2] - norm[0], norm[3] - norm[1]);
    stored.setSize(stored.size().expandedTo(owner_->minimumSize()).boundedTo(owner_->maximumSize()));
    const QWindow* window = owner_->windowHandle();
    const QMargins frame = window ? window->frameMargins() : QMargins();
    const QRect placed = Fit_Frame_To_Screens(stored, frame);
    // The geometry without the frame, as it is saved.
    if (Options & fpPosition)
      owner_->setGeometry(placed);
    else
      owner_->resize(placed.size());
    // A window manager tells the frame only once it has framed the window: fitted again then.
    if (window && frame.isNull() && owner_->isWindow()) Watch_Frame();
  } else {
    Fit_First_Placement();
  }
  if (!(Options & fpState)) return;
  int32_t show_cmd = 0;
  if (!Try_Str_To_Int(ini.Read_String(IniSection, "ShowCmd"), show_cmd)) return;
  // A window stored minimised comes back as it was before (maximised with the flag, else normal).
  int32_t flags = 0;
  Try_Str_To_Int(ini.Read_String(IniSection, "Flags"), flags);
  const bool maximized =
      show_cmd == kShow_Maximized || (show_cmd == kShow_Minimized && (flags & kRestore_To_Maximized));
  if (maximized)
    owner_->setWindowState((owner_->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
  else if (show_cmd == kShow_Normal || show_cmd == kShow_Minimized)
    owner_->setWindowState(owner_->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
}

void TOXT_Form_Storage::Save_Window(TIni_File& ini) const {
  const Qt::WindowStates state = owner_->windowState();
  const bool minimized = state & Qt::WindowMinimized;
  const bool maximized = state & Qt::WindowMaximized;
  const int show_cmd = minimized ? kShow_Minimized : (maximized ? kShow_Maximized : kShow_Normal);
  const int flags = (minimized && maximized) ? kRestore_To_Maximized : 0;
  const QRect n = (minimized || maximized || owner_->isFullScreen()) ? owner_->normalGeometry() : owner_->geometry();
  const QScreen* screen = owner_->screen();
  ini.Write_String(IniSection, "Flags", std::to_string(flags));
  ini.Write_String(IniSection, "ShowCmd", std::to_string(show_cmd));
  ini.Write_String(IniSection, "PixelsPerInch", std::to_string(screen ? int(screen->logicalDotsPerInch()) : 96));
  ini.Write_String(IniSection, "MinMaxPos", Four(-1, -1, -1, -1));
  ini.Write_String(IniSection, "NormPos", Four(n.left(), n.top(), n.left() + n.width(), n.top() + n.height()));
  ini.Write_String(IniSection, "Visible", owner_->isVisible() ? "1" : "0");
}

void TOXT_Form_Storage::SavePlacement() {
  if (!restored_) return;
  saved_ = true;  // a failure is reported once, not again at destruction
  // Written at the release unless the file is held longer (by the main window, until its shut-down).
  Use_Shared_Ini(Ini_File_Path(), [this](TIni_File& ini) {
    if (OnSavePlacement) OnSavePlacement();
    ini.Write_String(IniSection, "FormVersion", std::to_string(Version));
    if (Options & (fpState | fpPosition)) Save_Window(ini);
    if (Options & fpActiveControl) {
      const QWidget* focus = owner_->focusWidget();
      ini.Write_String(IniSection, "ActiveControl", focus ? focus->objectName().toStdString() : std::string());
    }
    for (const std::string& entry : StoredProps)
      if (const TAccessor* a = Accessor_Of(entry)) ini.Write_String(IniSection, Stored_Property_Key(entry), a->read());
  });
}

void TOXT_Form_Storage::Form_Close() {
  if (Active) SavePlacement();
}

void TOXT_Form_Storage::Form_Destroy() {
  if (Active && !saved_) SavePlacement();
}

// A window without a stored placement keeps the one it was made with where the screens hold it; else it is
// fitted as a stored one is.
void TOXT_Form_Storage::Fit_First_Placement() {
  if (!owner_->isWindow() || (owner_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
  const QWindow* window = owner_->windowHandle();
  const QMargins frame = window ? window->frameMargins() : QMargins();
  const QRect now = owner_->geometry();
  const QRect placed = Fit_Frame_To_Screens(now, frame);
  if (placed != now) owner_->setGeometry(placed);
  if (window && frame.isNull()) Watch_Frame();
}

// The frame is looked at every 100 ms for five seconds after the restore (no event of the window reliably
// follows the window manager's news of it).
void TOXT_Form_Storage::Watch_Frame() {
  if (!frame_timer_) {
    frame_timer_ = new QTimer(this);
    frame_timer_->setInterval(100);
    QObject::connect(frame_timer_, &QTimer::timeout, this, [this] { Fit_Known_Frame(); });
  }
  frame_checks_left_ = 50;
  frame_timer_->start();
}

// The restored window once its frame is known: a normal window whose frame does not fit its screen is fitted
// (a stored placement that fills the screen keeps the title bar on it).
void TOXT_Form_Storage::Fit_Known_Frame() {
  const QWindow* window = owner_->windowHandle();
  const QMargins frame = window ? window->frameMargins() : QMargins();
  if (frame.isNull()) {
    if (--frame_checks_left_ <= 0) frame_timer_->stop();
    return;
  }
  frame_timer_->stop();
  if (owner_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
  const QRect now = owner_->geometry();
  const QRect placed = Fit_Frame_To_Screens(now, frame);
  if (placed == now) return;
  if (Options & fpPosition)
    owner_->setGeometry(placed);
  else
    owner_->resize(placed.size());
}

bool TOXT_Form_Storage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == owner_ && event->type() == QEvent::Show && Active && !event->spontaneous()) RestorePlacement();
  return QObject::eventFilter(watched, event);
}

}  // namespace qrn
