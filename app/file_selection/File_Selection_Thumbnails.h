#pragma once
// The file selection window's thumbnails: made on a pool of worker threads, most recently requested first
// (the files the list is showing), kept in memory for the window and on disk in the thumbnail cache
// ($XDG_CACHE_HOME/qrn/CACHE, one PNG per file, edge and overlay, keyed by path, size and modification
// time). The GUI thread never waits for a thumbnail; Cancel drops what is pending.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <memory>

namespace qrn {

class TThumbnail_Provider : public QObject {
  Q_OBJECT
 public:
  explicit TThumbnail_Provider(QObject* parent = nullptr);
  ~TThumbnail_Provider() override;  // cancels, then waits for the thumbnails being made

  // Edge and overlay of the thumbnails; a change forgets the thumbnails made so far.
  void Set_Options(int edge, bool overlay);
  int Edge() const { return edge_; }
  bool Overlay() const { return overlay_; }

  // The thumbnail of a file when it is made (a null image until then, and for a file that gives none);
  // otherwise asks for it ahead of every earlier request.
  QImage Thumbnail(const QString& path);
  // True when the file was tried and gives no thumbnail.
  bool Failed(const QString& path) const { return failed_.contains(path); }
  // Asks for thumbnails after every earlier request (the rest of a folder).
  void Request_Later(const QStringList& paths);
  // Drops every pending request; thumbnails being made are not reported.
  void Cancel();

  // The cache file of a thumbnail (empty when the file cannot be looked at).
  static QString Cache_File(const QString& path, int edge, bool overlay);

  int Pending() const;
  int Made() const { return int(done_.size()); }

 signals:
  void Thumbnail_Ready(const QString& path);

 private:
  struct TShared;
  void Start_Workers();
  void Deliver(quint64 generation, const QString& path, const QImage& image);

  std::shared_ptr<TShared> shared_;
  QThreadPool pool_;
  int edge_ = 128;
  bool overlay_ = true;
  QHash<QString, QImage> done_;
  QSet<QString> failed_;
  QSet<QString> asked_;  // requested and not delivered yet
};

}  // namespace qrn
