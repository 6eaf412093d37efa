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
  QString cache_dir;
};

namespace {

// A cached thumbnail, or a null image when there is none or it is damaged. Only a regular file is opened:
// a pipe or a device in the cache would block the worker (and the window's close waiting for it).
QImage Load_Cached(const QString& file, int edge) {
  if (file.isEmpty()) return QImage();
  const QByteArray name = QFile::encodeName(file);
  struct stat st {};
  if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return QImage();
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return QImage();
  QByteArray bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buffer[1 << 15];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes.append(buffer, int(n));
    }
  }
  ::close(fd);
  const QImage image = QImage::fromData(bytes, "PNG");
  if (image.isNull() || image.width() > edge || image.height() > edge) return QImage();
  return image;
}

// Written whole or not at all: a write that fails (a full disk) leaves no entry and no temporary file.
void Save_Cached(const QString& file, const QImage& image) {
  if (file.isEmpty()) return;
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return;
  std::string reason;
  Replace_File(QFile::encodeName(file).toStdString(), std::string_view(png.constData(), size_t(png.size())), false,
               reason);
}

}  // namespace

TThumbnail_Provider::TThumbnail_Provider(QObject* parent) : QObject(parent), shared_(std::make_shared<TShared>()) {
  pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
  pool_.setThreadPriority(QThread::LowPriority);  // the GUI thread comes first
  const QString dir = QString::fromStdString(Thumbnail_Cache_Dir());
  if (Make_Dirs(dir.toStdString())) {
    shared_->cache_dir = dir;
    Remove_Stale_Temporaries(dir.toStdString());  // of sessions that died while writing a thumbnail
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
  asked_.clear();
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  ++shared_->generation;
  shared_->edge = edge;
  shared_->overlay = overlay;
  // Pending requests stay: they are made at the new size.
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
  const auto it = done_.constFind(path);
  if (it != done_.constEnd()) return *it;
  if (failed_.contains(path)) return QImage();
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
  }
  Start_Workers();
}

QString TThumbnail_Provider::Cache_File(const QString& path, int edge, bool overlay) {
  const QFileInfo info(path);
  if (!info.exists()) return QString();
  const QString key = info.absoluteFilePath() + '\n' + QString::number(info.size()) + '\n' +
                      QString::number(info.lastModified().toMSecsSinceEpoch()) + '\n' + QString::number(edge) + '\n' +
                      QString::number(overlay ? 1 : 0);
  const QString name = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
  return QString::fromStdString(Thumbnail_Cache_Dir()) + '/' + name + ".png";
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
        const QString cache = shared->cache_dir.isEmpty() ? QString() : Cache_File(path, edge, overlay);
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
  if (image.isNull())
    failed_.insert(path);
  else
    done_.insert(path, image);
  emit Thumbnail_Ready(path);
}

}  // namespace qrn
