#pragma once
// The platform's splitter: a bevelled bar aligned between two controls of a container; dragging it
// resizes the control aligned before it on the same side, live, keeping both sides at least MinSize.

#include <QWidget>
#include <functional>

#include "platform/Align_Unit.h"

namespace qrn {

class TSplitter : public QWidget {
 public:
  // Aligned left, 6 pixels wide, minimum size 30.
  explicit TSplitter(QWidget* parent = nullptr);

  int MinSize() const { return min_size_; }
  void Set_MinSize(int v) { min_size_ = v; }
  // The control the bar resizes: the visible sibling with the same alignment whose edge touches the bar.
  QWidget* Resized_Control() const;
  // Moves the bar to give the resized control `size` pixels (clamped as a drag is).
  void Set_Control_Size(int size);
  std::function<void()> OnMoved;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool Horizontal() const;  // a left or right bar: it changes widths
  int min_size_ = 30;
  bool dragging_ = false;
  int grab_ = 0;  // global mouse position along the drag axis at the press
  int start_size_ = 0;
};

}  // namespace qrn
