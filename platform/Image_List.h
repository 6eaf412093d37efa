#pragma once
// The platform's image list: equally sized pictures addressed by index, with change links so the
// controls that show them repaint when the list changes.

#include <QImage>
#include <QPainter>
#include <functional>
#include <vector>

namespace qrn {

class TImage_List;

// A change link held by a control that shows a list's pictures. The link ends itself when its holder
// goes, and reads no list once the list is gone, whichever of the two is destroyed first.
class TImage_List_Link {
 public:
  TImage_List_Link() = default;
  ~TImage_List_Link() { Reset(); }
  TImage_List_Link(const TImage_List_Link&) = delete;
  TImage_List_Link& operator=(const TImage_List_Link&) = delete;

  // Links to `list` (null: to none), ending the link held before.
  void Connect(TImage_List* list, std::function<void()> on_change);
  void Reset();
  TImage_List* List() const { return list_; }

 private:
  friend class TImage_List;
  TImage_List* list_ = nullptr;
  int handle_ = 0;
};

class TImage_List {
 public:
  TImage_List(int width = 16, int height = 16) : width_(width), height_(height) {}
  virtual ~TImage_List();
  TImage_List(const TImage_List&) = delete;
  TImage_List& operator=(const TImage_List&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return int(images_.size()); }

  // Adds a picture (scaled to the list's size when it differs) and returns its index.
  int Add(const QImage& image);
  // Adds `strip` cut into pictures of the list's width, left to right; returns the first index.
  int Add_Strip(const QImage& strip);
  void Replace(int index, const QImage& image);
  void Delete(int index);
  void Clear();
  // The picture at `index`; a null image for an index outside the list.
  QImage Image(int index) const;
  // Draws picture `index` with its top-left corner at (x, y); disabled draws it greyed.
  void Draw(QPainter& painter, int x, int y, int index, bool enabled = true) const;

  // Change links: called after every change of the list. Register returns a handle for Unregister.
  int Register_Changes(std::function<void()> on_change);
  void Unregister_Changes(int handle);

 protected:
  void Changed();

 private:
  int width_, height_;
  std::vector<QImage> images_;
  struct TLink {
    int handle;
    std::function<void()> on_change;
    TImage_List_Link* holder;  // null for a link made by Register_Changes
  };
  friend class TImage_List_Link;
  int Add_Link(std::function<void()> on_change, TImage_List_Link* holder);

  std::vector<TLink> links_;
  int next_link_ = 1;
};

}  // namespace qrn
