// The thumbnail workers and the disk cache.

#include "app/file_selection/File_Selection_Thumbnails.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <deque>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/file_selection/DICOM_Loader_Unit.h"
#include "base/Kept_File_Unit.h"
#include "platform/Xdg_Paths.h"

namespace qrn {

struct TThumbnail_Provider::TShared {
  std::mutex mutex;
  std::deque<QString> queue;  // front first
  QSet<QString> queued;
  quint64 generation = 0;
  int edge = 128;
  bool overlay = true;
  int workers = 0;
  std::string cache_dir;  // bytes, as the environment gives them
};

namespace {

// The failed thumbnails remembered at most (the least recently asked are forgotten and tried again).
constexpr int kMax_Failed = 20000;

// A cached thumbnail, or a null image when there is none, it is damaged or larger than a thumbnail of
// the edge can be. Only a regular file is opened: a pipe or a device in the cache would block the worker
// (and the window's close waiting for it).
QImage Load_Cached(const std::string& file, int edge) {
  if (file.empty()) return QImage();
  const qint64 limit = TThumbnail_Provider::Max_Cached_Bytes(edge);
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit) return QImage();
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return QImage();
  QByteArray bytes;
  bool whole = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit) {
    // Read to one byte past the limit: a file that grew meanwhile is refused, not read on.
    bytes.resize(qsizetype(limit) + 1);
    qsizetype got = 0;
    for (;;) {
      const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        whole = n == 0;
        break;
      }
      got += qsizetype(n);
      if (got == bytes.size()) break;
    }
    bytes.truncate(got);
    whole = whole && got <= limit;
  }
  ::close(fd);
  if (!whole) return QImage();
  const QImage image = QImage::fromData(bytes, "PNG");
  if (image.isNull() || image.width() > edge || image.height() > edge) return QImage();
  return image;
}

// Written whole or not at all: a write that fails (a full disk) leaves no entry and no temporary file.
void Save_Cached(const std::string& file, const QImage& image) {
  if (file.empty()) return;
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return;
  std::string reason;
  Replace_File(file, std::string_view(png.constData(), size_t(png.size())), false, reason);
}

}  // namespace

TThumbnail_Provider::TThumbnail_Provider(QObject* parent)
    : QObject(parent), shared_(std::make_shared<TShared>()), done_(kMemory_Budget), failed_(kMax_Failed) {
  pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
  pool_.setThreadPriority(QThread::LowPriority);  // the GUI thread comes first
  const std::string dir = Thumbnail_Cache_Dir();
  std::string reason;  // thumbnails go without the cache, silently
  if (Make_Folders(dir, reason)) {
    shared_->cache_dir = dir;
    Remove_Stale_Temporaries(dir);  // of sessions that died while writing a thumbnail
  }
}

TThumbnail_Provider::~TThumbnail_Provider() {
  Cancel();
  pool_.waitForDone();
}

void TThumbnail_Provider::Set_Options(int edge, bool overlay) {
  if (edge == edge_ && overlay == overlay_) return;
  edge_ = edge;
  overlay_ = overlay;
  done_.clear();
  failed_.clear();
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  ++shared_->generation;
  shared_->edge = edge;
  shared_->overlay = overlay;
  // Pending requests stay: they are made at the new size. Those being made are not reported.
  asked_ = shared_->queued;
}

void TThumbnail_Provider::Set_Memory_Budget(qint64 bytes) { done_.setMaxCost(qsizetype(std::max<qint64>(bytes, 0))); }

void TThumbnail_Provider::Trim_Queue() {
  while (int(shared_->queue.size()) > kMax_Pending) {
    const QString dropped = shared_->queue.back();
    shared_->queue.pop_back();
    shared_->queued.remove(dropped);
    asked_.remove(dropped);  // asked again when it is shown again
  }
}

void TThumbnail_Provider::Cancel() {
  asked_.clear();
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  ++shared_->generation;
  shared_->queue.clear();
  shared_->queued.clear();
}

int TThumbnail_Provider::Pending() const {
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  return int(shared_->queue.size());
}

QImage TThumbnail_Provider::Thumbnail(const QString& path) {
  if (const QImage* held = done_.object(path)) return *held;  // now the most recently shown
  if (failed_.object(path)) return QImage();
  {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    if (asked_.contains(path) && !shared_->queued.contains(path)) return QImage();  // being made
    asked_.insert(path);
    if (shared_->queued.contains(path)) {
      // Asked again (shown again): move it to the front.
      const auto at = std::find(shared_->queue.begin(), shared_->queue.end(), path);
      if (at != shared_->queue.end()) shared_->queue.erase(at);
    }
    shared_->queue.push_front(path);
    shared_->queued.insert(path);
    Trim_Queue();
  }
  Start_Workers();
  return QImage();
}

void TThumbnail_Provider::Request_Later(const QStringList& paths) {
  {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    for (const QString& p : paths) {
      if (done_.contains(p) || failed_.contains(p) || asked_.contains(p)) continue;
      asked_.insert(p);
      shared_->queue.push_back(p);
      shared_->queued.insert(p);
    }
    Trim_Queue();
  }
  Start_Workers();
}

std::string TThumbnail_Provider::Cache_File(const QString& path, int edge, bool overlay) {
  const QFileInfo info(path);
  if (!info.exists()) return std::string();
  const QString key = info.absoluteFilePath() + '\n' + QString::number(info.size()) + '\n' +
                      QString::number(info.lastModified().toMSecsSinceEpoch()) + '\n' + QString::number(edge) + '\n' +
                      QString::number(overlay ? 1 : 0);
  const QByteArray name = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
  return Thumbnail_Cache_Dir() + '/' + name.toStdString() + ".png";
}

qint64 TThumbnail_Provider::Max_Cached_Bytes(int edge) {
  // Rows of 32-bit pixels with their filter bytes, as stored without compression, with room for the
  // stored blocks' and chunks' framing and the header chunks.
  const qint64 e = std::max(edge, 1);
  const qint64 raw = e * (4 * e + 1);
  return raw + raw / 64 + 4096;
}

void TThumbnail_Provider::Start_Workers() {
  std::shared_ptr<TShared> shared = shared_;
  std::unique_lock<std::mutex> lock(shared->mutex);
  while (shared->workers < pool_.maxThreadCount() && int(shared->queue.size()) > shared->workers) {
    ++shared->workers;
    lock.unlock();
    pool_.start([this, shared] {
      for (;;) {
        QString path;
        quint64 generation;
        int edge;
        bool overlay;
        {
          const std::lock_guard<std::mutex> l(shared->mutex);
          if (shared->queue.empty()) {
            --shared->workers;
            return;
          }
          path = shared->queue.front();
          shared->queue.pop_front();
          shared->queued.remove(path);
          generation = shared->generation;
          edge = shared->edge;
          overlay = shared->overlay;
        }
        const std::string cache = shared->cache_dir.empty() ? std::string() : Cache_File(path, edge, overlay);
        QImage image = Load_Cached(cache, edge);
        if (image.isNull()) {
          image = Make_Thumbnail(path.toStdString(), edge, overlay);
          if (!image.isNull()) Save_Cached(cache, image);
        }
        // The provider outlives its workers (its destructor waits for them).
        QMetaObject::invokeMethod(
            this, [this, generation, path, image] { Deliver(generation, path, image); }, Qt::QueuedConnection);
      }
    });
    lock.lock();
  }
}

void TThumbnail_Provider::Deliver(quint64 generation, const QString& path, const QImage& image) {
  {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    if (generation != shared_->generation) return;
  }
  asked_.remove(path);
  ++delivered_;
  if (image.isNull())
    failed_.insert(path, new char(0), 1);
  else
    done_.insert(path, new QImage(image), qsizetype(image.sizeInBytes()));
  emit Thumbnail_Ready(path);
}

}  // namespace qrn
