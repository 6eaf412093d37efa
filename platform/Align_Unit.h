#pragma once
// The platform's child alignment on Qt widgets. Every child widget carries an Align value; a container
// with an aligner lays its children out again at once when a child is shown, hidden, moved or resized,
// when the container is resized or shown, and when a child's Align changes. Containers either use the
// standard alignment or supply their own layout pass. No QLayout is involved.
//
// Also the platform's enabled rule: enabling or disabling a container sets each child's own enabled flag.

#include <QObject>
#include <QRect>
#include <functional>
#include <vector>

#include "platform/Align_Model.h"

class QWidget;

namespace qrn {

TAlign Align_Of(const QWidget* widget);
// Stores the value and re-lays out the widget's container.
void Set_Align(QWidget* widget, TAlign align);

// The child controls of a container in child order (direct child widgets that are not windows).
std::vector<QWidget*> Child_Controls(const QWidget* container);

TBounds Bounds_Of(const QWidget* widget);
void Set_Bounds(QWidget* widget, const TBounds& bounds);

class TAligner : public QObject {
 public:
  // The layout pass gets the container's client rectangle (0, 0, width, height).
  using TPass = std::function<void(const QRect& client)>;

  TAligner(QWidget* container, TPass pass);
  // The aligner of a container, or null.
  static TAligner* Of(const QWidget* container);

  // Runs the layout pass now, unless alignment is suspended or a pass is already running.
  void Realign();
  // Suspends alignment (nested); the last Enable_Align re-lays out.
  void Disable_Align();
  void Enable_Align();
  // Stops all layout; a container calls this first in its destructor.
  void Detach();
  bool Align_Disabled() const { return disabled_ > 0; }
  bool Aligning() const { return aligning_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Watch(QObject* child);
  QWidget* container_;
  TPass pass_;
  int disabled_ = 0;
  bool aligning_ = false;
  bool queued_ = false;
};

// Gives a plain container the standard alignment; `adjust` narrows the client rectangle first.
TAligner* Attach_Standard_Align(QWidget* container, std::function<QRect(const QRect&)> adjust = {});

// ---- Enabled rule ----

// The widget's own enabled flag (what its setter last wrote), regardless of its ancestors.
bool Own_Enabled(const QWidget* widget);

// True for the edit-like controls that take the window colour when enabled and the button face colour
// when disabled: line edits (spin edits included), list and item views, combo boxes, text edits and
// date-time pickers.
bool Is_Window_Coloured_Edit(const QWidget* widget);

// Handler asked before a child is touched; returning true leaves that child alone.
using TEnable_Query = std::function<bool(QWidget* child, bool enabled)>;

// Sets every child control's own enabled flag to `enabled` (recolouring edit-like children), children
// with an enabled rule passing it on to their own children.
void Propagate_Enabled(QWidget* container, bool enabled, const TEnable_Query& query = {});
// Sets one control's own enabled flag and runs its enabled rule when it has one.
void Set_Control_Enabled(QWidget* widget, bool enabled);

// Attached to a container: calls `on_change` with the container's own enabled flag whenever that flag
// changes (and when Set_Control_Enabled writes it).
class TEnabled_Rule : public QObject {
 public:
  TEnabled_Rule(QWidget* container, std::function<void(bool)> on_change);
  static TEnabled_Rule* Of(const QWidget* container);
  // Runs the change handler when the own flag differs from the last one handled.
  void Check();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* container_;
  std::function<void(bool)> on_change_;
  bool last_;
};

}  // namespace qrn
