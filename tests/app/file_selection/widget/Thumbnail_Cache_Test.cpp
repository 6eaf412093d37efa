// The thumbnail cache as a damaged or full disk leaves it: entries that are not regular files, writes that
// fail part way, temporary files of sessions that died.

#include "app/file_selection/File_Selection_Thumbnails.h"

#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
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
    return TThumbnail_Provider::Cache_File(picture, 128, true).toStdString();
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
