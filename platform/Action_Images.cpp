/*
 * Keeps an action list's image list as an untyped pointer property on the list object and each
 * action's picture index as an integer property, so an action finds its pictures through its
 * parent list.
 */
#include "platform/Action_Images.h"

#include <QAction>
#include <QVariant>

#include "platform/Image_List.h"

namespace qrn {

void Set_Action_List_Images(QObject* action_list, TImage_List* images) {
  if (action_list) action_list->setProperty("qrnImages", QVariant::fromValue<void*>(images));
}

TImage_List* Action_Images(const QAction* action) {
  if (!action || !action->parent()) return nullptr;
  return static_cast<TImage_List*>(action->parent()->property("qrnImages").value<void*>());
}

void Set_Action_Image_Index(QAction* action, int index) {
  if (!action) return;
  action->setProperty("qrnImageIndex", index);
  // Emitting changed lets the widgets that show the action refresh with the new picture.
  emit action->changed();
}

int Action_Image_Index(const QAction* action) {
  if (!action) return -1;
  const QVariant v = action->property("qrnImageIndex");
  return v.isValid() ? v.toInt() : -1;
}

}  // namespace qrn
