#pragma once
// The file selection window's thumbnails: made on a pool of worker threads, most recently requested first
// (the files the list is showing), kept in memory for the window up to a budget (the least recently shown
// go first) and on disk in the thumbnail cache ($XDG_CACHE_HOME/qrn/CACHE, one PNG per file, edge and
// overlay, keyed by path, size and modification time). Only a bounded number of requests waits: the
// oldest go when more come. The GUI thread never waits for a thumbnail; Cancel drops what is pending.

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <memory>
#include <string>

namespace qrn {

class TThumbnail_Provider : public QObject {
  Q_OBJECT
 public:
  // Requests that wait at most; a request past it drops the oldest.
  static constexpr int kMax_Pending = 256;
  // The memory the thumbnails kept in memory take at most, by default.
  static constexpr qint64 kMemory_Budget = qint64(64) << 20;

  explicit TThumbnail_Provider(QObject* parent = nullptr);
  ~TThumbnail_Provider() override;  // cancels, then waits for the thumbnails being made

  // Edge and overlay of the thumbnails; a change forgets the thumbnails made so far.
  void Set_Options(int edge, bool overlay);
  int Edge() const { return edge_; }
  bool Overlay() const { return overlay_; }
  // The memory the thumbnails kept in memory may take; the least recently shown are dropped first.
  void Set_Memory_Budget(qint64 bytes);

  // The thumbnail of a file when it is made (a null image until then, and for a file that gives none);
  // otherwise asks for it ahead of every earlier request.
  QImage Thumbnail(const QString& path);
  // True when the file was tried and gives no thumbnail.
  bool Failed(const QString& path) const { return failed_.contains(path); }
  // Asks for thumbnails after every earlier request (the files just past the ones shown).
  void Request_Later(const QStringList& paths);
  // Drops every pending request; thumbnails being made are not reported.
  void Cancel();

  // The cache file of a thumbnail, as bytes (empty when the file cannot be looked at).
  static std::string Cache_File(const QString& path, int edge, bool overlay);
  // The largest cache file a thumbnail of edge x edge pixels can be; a larger one is no thumbnail.
  static qint64 Max_Cached_Bytes(int edge);

  int Pending() const;
  // True when every thumbnail asked for (since the last Cancel) has been delivered.
  bool Idle() const { return asked_.isEmpty(); }
  // Files asked for whose thumbnails have not been delivered: waiting, being made or on their way.
  int Asked() const { return int(asked_.size()); }
  // The thumbnails kept in memory, and their bytes.
  int Made() const { return int(done_.count()); }
  qint64 Held_Bytes() const { return qint64(done_.totalCost()); }
  // Thumbnails delivered (made or read from the cache, or found to be none) since the provider was made.
  int Delivered() const { return delivered_; }

 signals:
  void Thumbnail_Ready(const QString& path);

 private:
  struct TShared;
  void Start_Workers();
  void Deliver(quint64 generation, const QString& path, const QImage& image);
  void Trim_Queue();  // with the shared mutex held

  std::shared_ptr<TShared> shared_;
  QThreadPool pool_;
  int edge_ = 128;
  bool overlay_ = true;
  QCache<QString, QImage> done_;  // cost: bytes
  QCache<QString, char> failed_;  // cost: 1
  QSet<QString> asked_;           // requested and not delivered yet
  int delivered_ = 0;
};

}  // namespace qrn
