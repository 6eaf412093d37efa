// The thumbnail cache as a damaged or full disk leaves it: entries that are not regular files, writes that
// fail part way, temporary files of sessions that died.

#include "app/file_selection/File_Selection_Thumbnails.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTest>
#include <QThread>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/file_selection/DICOM_Loader_Unit.h"
#include "platform/Xdg_Paths.h"
#include "support/Kept_File_Witness.h"
#include "support/Scratch_Folder.h"
#include "support/Wait_Limit.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

struct Thumbnail_Cache_Fixture : ::testing::Test {
  TScratch_Folder scratch{"qrn_thumbcache"};
  QStringList pictures;
  fs::path cache;

  void SetUp() override {
    scratch.Use_As_Xdg_Homes();
    cache = Thumbnail_Cache_Dir();
    fs::create_directories(cache);
    fs::create_directories(scratch.Path() / "pictures");
    for (int i = 0; i < 4; ++i) {
      QImage picture(60 + 10 * i, 40, QImage::Format_RGB32);
      picture.fill(QColor(40 * i, 200 - 40 * i, 90));
      const QString path = QString::fromStdString(scratch / ("pictures/p" + std::to_string(i) + ".png"));
      ASSERT_TRUE(picture.save(path));
      pictures << path;
    }
  }

  static std::string Entry(const QString& picture) {
    return TThumbnail_Provider::Cache_File(picture, 128, true);
  }

  // Asks for every picture's thumbnail and waits until all are made; false when they are not.
  bool Make_All(TThumbnail_Provider& provider) const {
    provider.Request_Later(pictures);
    return QTest::qWaitFor([&] { return provider.Made() == pictures.size(); }, qrn::test::Wait_Limit_Ms);
  }
};

// Opens every pipe for writing and closes it again, so that a reader blocked in its open gets an end of
// file: a hang becomes a failure.
void Unblock_Pipes(const std::vector<std::string>& pipes) {
  for (const std::string& p : pipes) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace

// Pipes in the cache (directly or through a link) are never opened: the thumbnails are made anew and the
// window's close does not wait for a writer that never comes.
TEST_F(Thumbnail_Cache_Fixture, EntriesThatAreNotRegularFilesAreNeverOpened) {
  std::vector<std::string> pipes;
  for (int i = 0; i < 3; ++i) {
    pipes.push_back(Entry(pictures[i]));
    ASSERT_EQ(::mkfifo(pipes.back().c_str(), 0600), 0);
  }
  const std::string hidden_pipe = scratch / "pipe";
  ASSERT_EQ(::mkfifo(hidden_pipe.c_str(), 0600), 0);
  pipes.push_back(hidden_pipe);
  fs::create_symlink(hidden_pipe, Entry(pictures[3]));
  bool made = false;
  {
    TThumbnail_Provider provider;
    made = Make_All(provider);
    if (!made) Unblock_Pipes(pipes);
    for (const QString& p : pictures) EXPECT_EQ(provider.Thumbnail(p), Make_Thumbnail(p.toStdString(), 128, true));
  }
  EXPECT_TRUE(made);
  // Each entry is now the thumbnail, written in the pipe's (or the link's) place.
  for (const QString& p : pictures) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Entry(p)))) << p.toStdString();
    EXPECT_EQ(QImage(QString::fromStdString(Entry(p))), Make_Thumbnail(p.toStdString(), 128, true));
  }
  EXPECT_EQ(fs::status(hidden_pipe).type(), fs::file_type::fifo);
}

// A disk that fills up (here: a file size limit, which fails writes as a full disk does, at once or part
// way): the thumbnails are shown, and the cache gets no entry and keeps no temporary file.
TEST_F(Thumbnail_Cache_Fixture, AFailedWriteLeavesNoEntry) {
  for (const rlim_t limit : {rlim_t(0), rlim_t(100)}) {
    SCOPED_TRACE(limit);
    fs::remove_all(cache);
    fs::create_directories(cache);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    {
      TThumbnail_Provider provider;
      EXPECT_TRUE(Make_All(provider));
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(test::Entry_Names(cache), std::set<std::string>{});
  }
  // With room again, the entries are written whole.
  {
    TThumbnail_Provider provider;
    EXPECT_TRUE(Make_All(provider));
  }
  for (const QString& p : pictures)
    EXPECT_EQ(QImage(QString::fromStdString(Entry(p))), Make_Thumbnail(p.toStdString(), 128, true));
  EXPECT_EQ(test::Entry_Names(cache).size(), size_t(pictures.size()));
}

// Temporary files of a session that died while writing a thumbnail go when the cache is next used.
TEST_F(Thumbnail_Cache_Fixture, TemporariesOfADeadSessionAreRemoved) {
  const pid_t dead = test::Dead_Pid();
  const std::string stale = Entry(pictures[0]) + ".tmp" + std::to_string(dead) + "-0";
  const std::string live = Entry(pictures[1]) + ".tmp1-0";  // a process that runs
  std::ofstream(stale) << "half a PNG";
  std::ofstream(live) << "half a PNG";
  TThumbnail_Provider provider;
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live));
}

// A cache home whose name is not UTF-8 is used as its bytes: the entries go into it, and no folder with
// another name appears beside it.
TEST_F(Thumbnail_Cache_Fixture, CacheHomeNamedInOtherBytesKeepsItsName) {
  const std::string home = scratch / "caf\xe9";
  ::setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);  // the scratch folder restores it
  {
    TThumbnail_Provider provider;
    ASSERT_TRUE(Make_All(provider));
  }
  const std::string real_cache = home + "/cache/qrn/CACHE";
  EXPECT_EQ(Thumbnail_Cache_Dir(), real_cache);
  for (const QString& p : pictures) {
    const std::string entry = Entry(p);
    EXPECT_EQ(entry.rfind(real_cache + "/", 0), 0u) << entry;
    std::ifstream in(entry, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(bytes), "PNG"),
              Make_Thumbnail(p.toStdString(), 128, true));
  }
  std::set<std::string> expected = {"cache", "caf\xe9", "pictures"};
  EXPECT_EQ(test::Entry_Names(scratch.Path()), expected);
}

// A cache entry larger than a thumbnail can be is not read: here a picture of the right size followed by
// more bytes than a thumbnail holds. The thumbnail is made again and the entry replaced. An entry of
// incompressible pixels at the largest edge stays within the bound.
TEST_F(Thumbnail_Cache_Fixture, EntriesLargerThanAThumbnailAreNotRead) {
  QImage stray(10, 10, QImage::Format_RGB32);
  stray.fill(Qt::blue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && stray.save(&buffer, "PNG"));
  bytes.append(QByteArray(qsizetype(TThumbnail_Provider::Max_Cached_Bytes(128)), 'x'));
  std::ofstream(Entry(pictures[0]), std::ios::binary).write(bytes.constData(), std::streamsize(bytes.size()));
  ASSERT_EQ(QImage::fromData(bytes, "PNG"), stray);  // the reader would take it
  {
    TThumbnail_Provider provider;
    ASSERT_TRUE(Make_All(provider));
    EXPECT_EQ(provider.Thumbnail(pictures[0]), Make_Thumbnail(pictures[0].toStdString(), 128, true));
  }
  EXPECT_LT(fs::file_size(Entry(pictures[0])), 4096u);

  for (const int edge : {64, 128, 256}) {
    QImage noise(edge, edge, QImage::Format_ARGB32);
    uint32_t state = 12345;
    for (int y = 0; y < edge; ++y)
      for (int x = 0; x < edge; ++x) {
        state = state * 1664525u + 1013904223u;
        noise.setPixel(x, y, state);
      }
    QByteArray png;
    QBuffer out(&png);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && noise.save(&out, "PNG"));
    EXPECT_LE(png.size(), TThumbnail_Provider::Max_Cached_Bytes(edge)) << edge;
  }
}

// Thumbnails kept in memory stay within the budget, the least recently shown going first (and made again,
// from the cache, when shown again); requests beyond the bound drop the oldest.
TEST_F(Thumbnail_Cache_Fixture, MemoryAndPendingRequestsAreBounded) {
  QStringList many;
  for (int i = 0; i < 40; ++i) {
    QImage picture(50, 50, QImage::Format_RGB32);
    picture.fill(QColor(i * 6, 90, 200 - i * 4));
    many << QString::fromStdString(scratch / ("pictures/m" + std::to_string(i) + ".png"));
    ASSERT_TRUE(picture.save(many.back()));
  }
  const qint64 one = Make_Thumbnail(many[0].toStdString(), 128, true).sizeInBytes();
  TThumbnail_Provider provider;
  provider.Set_Memory_Budget(10 * one);
  // The workers deliver in any order; the order of delivery is what the budget keeps to.
  QStringList delivered;
  QObject::connect(&provider, &TThumbnail_Provider::Thumbnail_Ready, [&](const QString& path) { delivered << path; });
  provider.Request_Later(many);
  ASSERT_TRUE(QTest::qWaitFor([&] { return provider.Idle(); }, qrn::test::Wait_Limit_Ms));
  EXPECT_EQ(provider.Delivered(), 40);
  ASSERT_EQ(delivered.size(), 40);
  EXPECT_EQ(QSet<QString>(delivered.begin(), delivered.end()), QSet<QString>(many.begin(), many.end()));
  EXPECT_EQ(provider.Made(), 10);
  EXPECT_LE(provider.Held_Bytes(), 10 * one);
  // The last ten delivered are held; the first ones went and, shown again, they come back.
  for (int i = 30; i < 40; ++i) EXPECT_FALSE(provider.Thumbnail(delivered[i]).isNull()) << "delivered " << i;
  const QString first = delivered[0];
  EXPECT_TRUE(provider.Thumbnail(first).isNull());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !provider.Thumbnail(first).isNull(); }, qrn::test::Wait_Limit_Ms));
  EXPECT_EQ(provider.Thumbnail(first), Make_Thumbnail(first.toStdString(), 128, true));
  EXPECT_LE(provider.Made(), 10);

  QStringList absent;
  for (int i = 0; i < 3 * TThumbnail_Provider::kMax_Pending; ++i)
    absent << QString::fromStdString(scratch / ("none/n" + std::to_string(i) + ".png"));
  provider.Request_Later(absent);
  EXPECT_LE(provider.Pending(), TThumbnail_Provider::kMax_Pending);
  ASSERT_TRUE(QTest::qWaitFor([&] { return provider.Idle(); }, qrn::test::Wait_Limit_Ms));
  EXPECT_LE(provider.Delivered(), 41 + TThumbnail_Provider::kMax_Pending + QThread::idealThreadCount());
}
