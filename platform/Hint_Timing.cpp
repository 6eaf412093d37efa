#include "platform/Hint_Timing.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <QWidget>

namespace qrn {

namespace {

constexpr const char* kOwn_Duration = "qrnHintDuration";

class THint_Style : public QProxyStyle {
 public:
  THint_Style(QStyle* base, const THint_Timing& timing) : QProxyStyle(base), timing_(timing) {}

  void Set_Timing(const THint_Timing& timing) {
    timing_ = timing;
    for (QWidget* w : QApplication::allWidgets()) Apply_Duration(w);
  }

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    switch (hint) {
      // Qt asks on every mouse move; while a hint is up the next one comes after the short pause.
      case SH_ToolTip_WakeUpDelay: return QToolTip::isVisible() ? timing_.Short_Pause_ms : timing_.Pause_ms;
      // Qt's own quick follow-up window would override the short pause: switched off.
      case SH_ToolTip_FallAsleepDelay: return 0;
      default: return QProxyStyle::styleHint(hint, option, widget, data);
    }
  }

  using QProxyStyle::polish;
  void polish(QWidget* widget) override {
    QProxyStyle::polish(widget);
    Apply_Duration(widget);
  }

 private:
  // A widget's own duration (set by its code) is kept; ours follows the timing.
  void Apply_Duration(QWidget* w) const {
    if (w->toolTipDuration() >= 0 && !w->property(kOwn_Duration).toBool()) return;
    w->setToolTipDuration(timing_.Hide_Pause_ms);
    w->setProperty(kOwn_Duration, true);
  }

  THint_Timing timing_;
};

}  // namespace

void Set_Hint_Timing(const THint_Timing& timing) {
  QStyle* current = QApplication::style();
  if (auto* own = dynamic_cast<THint_Style*>(current)) {
    own->Set_Timing(timing);
    return;
  }
  QStyle* base = current ? QStyleFactory::create(current->name()) : nullptr;
  QApplication::setStyle(new THint_Style(base, timing));
}

}  // namespace qrn
