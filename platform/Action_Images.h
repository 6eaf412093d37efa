#pragma once
// Actions with pictures: an action list is the QObject that owns the actions and holds their image
// list; each action carries its image index (-1 = none).

class QAction;
class QObject;

namespace qrn {

class TImage_List;

void Set_Action_List_Images(QObject* action_list, TImage_List* images);
// The image list of the action's list (its parent), or null.
TImage_List* Action_Images(const QAction* action);
void Set_Action_Image_Index(QAction* action, int index);
int Action_Image_Index(const QAction* action);

}  // namespace qrn
