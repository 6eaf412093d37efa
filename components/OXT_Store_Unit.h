#pragma once
// The form storage: keeps a window's placement and a list of its controls' properties in one section of
// an ini file in the per-user settings folder, restored when the window is shown and saved when it closes.
// The file is shared with the other writers through Hold_Shared_Ini: read once, written whole.

#include <QList>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <functional>
#include <string>
#include <vector>

#include "base/Ini_File_Unit.h"

class QTimer;
class QWidget;

namespace qrn {

enum TPlacement_Option { fpState = 1, fpPosition = 2, fpActiveControl = 4 };

class TOXT_Form_Storage : public QObject {
 public:
  // IniFileName "PROGRAM.INI", IniSection the class name of `owner` (its meta-object's name without a
  // namespace), Save_MDI_Children true. Watches the owner's show event.
  explicit TOXT_Form_Storage(QWidget* owner);

  QWidget* Owner() const { return owner_; }

  std::string IniFileName;
  std::string IniSection;
  // Entries "Component.Property"; each is read and written through the accessor registered for it.
  std::vector<std::string> StoredProps;
  unsigned Options = fpState | fpPosition;
  bool Active = true;
  bool UseRegistry = false;
  int32_t Version = 0;
  // There are no MDI forms here: the flag is kept for the stored forms, the step never runs.
  bool Save_MDI_Children = true;
  std::function<void()> OnSavePlacement;
  std::function<void()> OnRestorePlacement;

  // The accessor of a stored property: text in and out. An entry without one is skipped (the component
  // no longer exists). Width and Height of a named child widget need no registration.
  void Register_Property(const std::string& entry, std::function<std::string()> read,
                         std::function<void(const std::string&)> write);

  // The ini file: the bare IniFileName (ASCII lower case) in the per-user settings folder.
  std::string Ini_File_Path() const;

  // Reads the placement and the stored properties (nothing when the stored FormVersion is below Version).
  void RestorePlacement();
  // Writes FormVersion, the placement keys and the stored properties; only after a restore.
  void SavePlacement();

  // The owner's close (when it was allowed) and destruction: saved unless saved since the last restore.
  void Form_Close();
  void Form_Destroy();

  bool Restored() const { return restored_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TAccessor {
    std::string entry;
    std::function<std::string()> read;
    std::function<void(const std::string&)> write;
  };
  const TAccessor* Accessor_Of(const std::string& entry);
  void Restore_Window(const TIni_File& ini);
  void Save_Window(TIni_File& ini) const;
  void Watch_Frame();
  void Fit_Known_Frame();
  void Fit_First_Placement();

  QWidget* owner_;
  std::vector<TAccessor> accessors_;
  TAccessor scratch_;
  bool restored_ = false;
  bool saved_ = false;
  QTimer* frame_timer_ = nullptr;  // restored before the window manager told the frame
  int frame_checks_left_ = 0;
};

// Where a stored normal rectangle goes: unchanged when a screen shows enough of it to grab it (50 x 50
// pixels, or all of a smaller window) and the window fits on that screen; too large for the screen that
// shows most of it, cut to that screen and moved inside it; off every screen, its size cut to the primary
// screen, centred on that screen.
QRect Place_On_Screens(const QRect& stored, const QList<QRect>& screens, const QRect& primary);

// Place_On_Screens for a rectangle without its frame: the screens' available areas less `frame`.
QRect Fit_Frame_To_Screens(const QRect& stored, const QMargins& frame);

// Whether a stored width or height of a child leaves room in its window: at least the child's minimum and
// at most two thirds of the window's size.
bool Stored_Size_Fits(int32_t size, int minimum, int window);

// An ini file of the program: the bare file name, in ASCII lower case, in the per-user settings folder.
std::string Settings_Ini_Path(const std::string& file_name);

// Runs `use` on the shared settings file `path` (Hold_Shared_Ini) and lets the file go after it, also when
// `use` throws; the last holder's release writes the changes (never a file that could not be read). Each
// failure is reported.
void Use_Shared_Ini(const std::string& path, const std::function<void(TIni_File&)>& use);

// The key of a stored property entry: "Control_0_P.Width" becomes "Control_0_P_Width".
std::string Stored_Property_Key(const std::string& entry);

}  // namespace qrn
