#pragma once
// The platform's image list: equally sized pictures addressed by index, with change links so the
// controls that show them repaint when the list changes.

#include <QImage>
#include <QPainter>
#include <functional>
#include <vector>

namespace qrn {

class TImage_List {
 public:
  TImage_List(int width = 16, int height = 16) : width_(width), height_(height) {}
  virtual ~TImage_List() = default;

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
  std::vector<std::pair<int, std::function<void()>>> links_;
  int next_link_ = 1;
};

}  // namespace qrn
