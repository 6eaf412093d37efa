/*
 * Keeps equally sized ARGB32 pictures and tells linked controls after each change. Every changing
 * method ends in Changed, which runs the links in the order they were registered. A link made
 * through a TImage_List_Link records its holder, so either side can detach from the other. The
 * list's destructor clears the holder's pointer, and the holder's Reset unregisters it from the
 * list.
 */
#include "platform/Image_List.h"

namespace qrn {

namespace {

// Draw's greying reads each pixel as a QRgb, so every picture is ARGB32. A picture of another size
// is stretched without keeping its aspect ratio.
QImage Fit(const QImage& image, int w, int h) {
  QImage img = image.convertToFormat(QImage::Format_ARGB32);
  if (img.width() != w || img.height() != h) img = img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return img;
}

}  // namespace

int TImage_List::Add(const QImage& image) {
  images_.push_back(Fit(image, width_, height_));
  Changed();
  return Count() - 1;
}

int TImage_List::Add_Strip(const QImage& strip) {
  const int first = Count();
  // Only whole pictures are cut: a 50-pixel strip in a 16-wide list gives 3 and drops the last 2
  // columns. Changed still runs when none were added.
  const int n = width_ > 0 ? strip.width() / width_ : 0;
  for (int i = 0; i < n; ++i)
    images_.push_back(Fit(strip.copy(i * width_, 0, width_, strip.height()), width_, height_));
  Changed();
  return first;
}

void TImage_List::Replace(int index, const QImage& image) {
  if (index < 0 || index >= Count()) return;
  images_[size_t(index)] = Fit(image, width_, height_);
  Changed();
}

void TImage_List::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  images_.erase(images_.begin() + index);
  Changed();
}

void TImage_List::Clear() {
  images_.clear();
  Changed();
}

QImage TImage_List::Image(int index) const {
  if (index < 0 || index >= Count()) return QImage();
  return images_[size_t(index)];
}

void TImage_List::Draw(QPainter& painter, int x, int y, int index, bool enabled) const {
  if (index < 0 || index >= Count()) return;
  if (enabled) {
    painter.drawImage(x, y, images_[size_t(index)]);
    return;
  }
  // Each pixel becomes its grey value at half its alpha. Opaque red (255,0,0,255) becomes
  // (87,87,87,127).
  QImage grey = images_[size_t(index)];
  for (int yy = 0; yy < grey.height(); ++yy) {
    auto* line = reinterpret_cast<QRgb*>(grey.scanLine(yy));
    for (int xx = 0; xx < grey.width(); ++xx) {
      const int g = qGray(line[xx]);
      line[xx] = qRgba(g, g, g, qAlpha(line[xx]) / 2);
    }
  }
  painter.drawImage(x, y, grey);
}

// Holders are left detached, so their later Reset or destructor does not reach this list.
TImage_List::~TImage_List() {
  for (const auto& l : links_)
    if (l.holder) {
      l.holder->list_ = nullptr;
      l.holder->handle_ = 0;
    }
}

int TImage_List::Add_Link(std::function<void()> on_change, TImage_List_Link* holder) {
  links_.push_back({next_link_, std::move(on_change), holder});
  // Handles start at 1 and are not reused, so a holder's 0 means it holds no link.
  return next_link_++;
}

int TImage_List::Register_Changes(std::function<void()> on_change) { return Add_Link(std::move(on_change), nullptr); }

// An unknown handle is ignored.
void TImage_List::Unregister_Changes(int handle) {
  for (auto it = links_.begin(); it != links_.end(); ++it)
    if (it->handle == handle) {
      links_.erase(it);
      return;
    }
}

void TImage_List::Changed() {
  // A call may end links, its own or others': each is looked up again before it is called.
  std::vector<int> handles;
  handles.reserve(links_.size());
  for (const auto& l : links_) handles.push_back(l.handle);
  for (const int h : handles)
    for (const auto& l : links_)
      if (l.handle == h) {
        // The callback is copied so it outlives its link if the call erases that link.
        const auto call = l.on_change;
        if (call) call();
        break;
      }
}

void TImage_List_Link::Connect(TImage_List* list, std::function<void()> on_change) {
  Reset();
  if (!list) return;
  list_ = list;
  handle_ = list->Add_Link(std::move(on_change), this);
}

void TImage_List_Link::Reset() {
  if (list_) list_->Unregister_Changes(handle_);
  list_ = nullptr;
  handle_ = 0;
}

}  // namespace qrn
