/*
 * Hooks the toolkit-free alignment and enabled rules onto Qt widgets. Align values live in a
 * dynamic property. The aligner and the enabled rule are named child QObjects of their container,
 * found again by name. Both act through event filters. The aligner watches the container and each
 * direct child widget, and reruns its layout pass on geometry, visibility and child-list events.
 * The pass moves children, so a reentrancy flag and a disable counter stop it from recursing or
 * running while suspended.
 */
#include "platform/Align_Unit.h"

#include <QAbstractItemView>
#include <QChildEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

#include "platform/Platform_Unit.h"
#include "platform/System_Colors.h"

namespace qrn {

namespace {
constexpr const char* kAlignProperty = "qrnAlign";
constexpr const char* kAlignerName = "qrn_aligner";
constexpr const char* kEnabledRuleName = "qrn_enabled_rule";
}  // namespace

TAlign Align_Of(const QWidget* widget) {
  if (!widget) return alNone;
  const QVariant v = widget->property(kAlignProperty);
  // A missing or out-of-range stored value reads as alNone.
  const int a = v.isValid() ? v.toInt() : 0;
  return a >= alNone && a <= alClient ? TAlign(a) : alNone;
}

void Set_Align(QWidget* widget, TAlign align) {
  // Writing an unchanged value returns before the container is realigned.
  if (!widget || Align_Of(widget) == align) return;
  widget->setProperty(kAlignProperty, int(align));
  if (TAligner* a = TAligner::Of(widget->parentWidget())) a->Realign();
}

std::vector<QWidget*> Child_Controls(const QWidget* container) {
  std::vector<QWidget*> out;
  if (!container) return out;
  for (QObject* o : container->children())
    if (o->isWidgetType()) {
      auto* w = static_cast<QWidget*>(o);
      if (!w->isWindow()) out.push_back(w);
    }
  return out;
}

TBounds Bounds_Of(const QWidget* w) { return {w->x(), w->y(), w->width(), w->height()}; }

void Set_Bounds(QWidget* w, const TBounds& b) {
  // Negative sizes from an overfull container are clamped to zero. Geometry is only set when it
  // differs, so an unchanged child sends no move or resize event back to the aligner.
  const QRect r(b.Left, b.Top, std::max(0, b.Width), std::max(0, b.Height));
  if (w->geometry() != r) w->setGeometry(r);
}

// ---- TAligner ----

TAligner::TAligner(QWidget* container, TPass pass) : QObject(container), container_(container), pass_(std::move(pass)) {
  setObjectName(QString::fromLatin1(kAlignerName));
  container->installEventFilter(this);
  for (QWidget* c : Child_Controls(container)) Watch(c);
}

TAligner* TAligner::Of(const QWidget* container) {
  if (!container) return nullptr;
  return container->findChild<TAligner*>(QString::fromLatin1(kAlignerName), Qt::FindDirectChildrenOnly);
}

void TAligner::Watch(QObject* child) {
  if (child->isWidgetType() && child != this) {
    // Removing first keeps the aligner registered only once when Watch runs again for the same
    // child.
    child->removeEventFilter(this);
    child->installEventFilter(this);
  }
}

void TAligner::Realign() {
  // A pass moves children whose move and resize events return here, so a running pass blocks
  // nested ones.
  if (disabled_ > 0 || aligning_ || !pass_) return;
  aligning_ = true;
  // The guard resets the flag even if the pass throws, so alignment is not stuck off.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{aligning_};
  pass_(container_->rect());
}

void TAligner::Detach() {
  // With the pass gone, Realign returns at once for any event the filters still see.
  pass_ = nullptr;
  container_->removeEventFilter(this);
}

void TAligner::Disable_Align() { ++disabled_; }

void TAligner::Enable_Align() {
  // Only the call that brings the counter back to zero re-lays out; nested pairs do nothing until
  // then.
  if (disabled_ > 0 && --disabled_ == 0) Realign();
}

bool TAligner::eventFilter(QObject* watched, QEvent* event) {
  if (watched == container_) {
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::Show: Guarded([this] { Realign(); }); break;
      case QEvent::ChildAdded: {
        // The new child is still being constructed: watch it now, lay out once the event loop runs.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) {
          Watch(child);
          // Several children added in a row share one queued pass.
          if (!queued_) {
            queued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                  queued_ = false;
                  Guarded([this] { Realign(); });
                },
                Qt::QueuedConnection);
          }
        }
        break;
      }
      case QEvent::ChildRemoved: {
        // A deleted child may no longer count as a widget here: lay out in any case.
        static_cast<QChildEvent*>(event)->child()->removeEventFilter(this);
        Guarded([this] { Realign(); });
        break;
      }
      default: break;
    }
    return false;
  }
  // Events of direct child widgets; other watched objects are ignored.
  if (watched->isWidgetType() && static_cast<QWidget*>(watched)->parentWidget() == container_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::ShowToParent:
      case QEvent::HideToParent:
        if (!static_cast<QWidget*>(watched)->isWindow()) Guarded([this] { Realign(); });
        break;
      default: break;
    }
  }
  return false;
}

TAligner* Attach_Standard_Align(QWidget* container, std::function<QRect(const QRect&)> adjust) {
  // Snapshots every child's Align, bounds and own visibility, runs the model, and writes back only
  // the visible aligned items. alNone and hidden children keep their geometry.
  return new TAligner(container, [container, adjust](const QRect& client) {
    const QRect c = adjust ? adjust(client) : client;
    const std::vector<QWidget*> kids = Child_Controls(container);
    std::vector<TAlign_Item> items;
    items.reserve(kids.size());
    // isHidden is the widget's own flag, so layout works before the container itself is shown.
    for (QWidget* w : kids) items.push_back({Align_Of(w), Bounds_Of(w), !w->isHidden()});
    Standard_Align(items, TRect{c.left(), c.top(), c.left() + c.width(), c.top() + c.height()});
    for (size_t i = 0; i < kids.size(); ++i)
      if (items[i].Visible && items[i].Align != alNone) Set_Bounds(kids[i], items[i].Bounds);
  });
}

// ---- Enabled rule ----

bool Own_Enabled(const QWidget* widget) { return widget && !widget->testAttribute(Qt::WA_ForceDisabled); }

bool Is_Window_Coloured_Edit(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QDateTimeEdit*>(w);
}

void Set_Control_Enabled(QWidget* widget, bool enabled) {
  if (!widget) return;
  widget->setEnabled(enabled);
  // Disabling a child whose parent is already disabled changes the own flag without changing the
  // effective state, so no enabled-change event need arrive. Check is therefore called directly,
  // and its comparison with the last value stops the handler from running twice.
  if (TEnabled_Rule* r = TEnabled_Rule::Of(widget)) r->Check();
}

void Propagate_Enabled(QWidget* container, bool enabled, const TEnable_Query& query) {
  for (QWidget* child : Child_Controls(container)) {
    // A query returning true leaves the child's flag and colour untouched.
    if (query && query(child, enabled)) continue;
    Set_Control_Enabled(child, enabled);
    if (Is_Window_Coloured_Edit(child)) Set_Control_Color(child, enabled ? clWindow : clBtnFace);
  }
}

TEnabled_Rule::TEnabled_Rule(QWidget* container, std::function<void(bool)> on_change)
    : QObject(container), container_(container), on_change_(std::move(on_change)), last_(Own_Enabled(container)) {
  setObjectName(QString::fromLatin1(kEnabledRuleName));
  container->installEventFilter(this);
}

TEnabled_Rule* TEnabled_Rule::Of(const QWidget* container) {
  if (!container) return nullptr;
  return container->findChild<TEnabled_Rule*>(QString::fromLatin1(kEnabledRuleName), Qt::FindDirectChildrenOnly);
}

void TEnabled_Rule::Check() {
  const bool own = Own_Enabled(container_);
  if (own == last_) return;
  last_ = own;
  if (on_change_) on_change_(own);
}

bool TEnabled_Rule::eventFilter(QObject* watched, QEvent* event) {
  // Returning false lets the container still handle its own enabled change.
  if (watched == container_ && event->type() == QEvent::EnabledChange) Check();
  return false;
}

}  // namespace qrn
