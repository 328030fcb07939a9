// The saves the windows make (the search result list, the multi-file search list, the album
// page) go through the shared output path: a FIFO or a device is written into as cat writes
// it, and an entry that is neither that nor a regular file is refused, never renamed over.
#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/RuntimeError.h"
#include "generators/Album.h"
#include "multifile/MultiSearch.h"
#include "viewer/Search.h"

#include "common/ScriptedPrompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <future>

namespace {

using namespace kolbran;

struct Save {
    const char* name;
    // Saves "あいう\r\n" to the path; false or a RuntimeError when refused.
    std::function<bool(AppState&, const QString&)> run;
};

const QList<Save>& Saves()
{
    static const QList<Save> saves{
        {"search result list",
         [](AppState& state, const QString& path) {
             return SaveResultList(state, path, {QStringLiteral(u"あいう\r\n")});
         }},
        {"multi-file search list",
         [](AppState&, const QString& path) {
             SaveMultiSearchResults(path, QStringLiteral(u"あいう\r\n"));
             return true;
         }},
        {"album page",
         [](AppState&, const QString& path) {
             WriteAlbumPage(path, QStringLiteral(u"あいう\r\n"));
             return true;
         }},
    };
    return saves;
}

// Runs `save`, a RuntimeError counting as a refusal.
bool Saved(const Save& save, AppState& state, const QString& path)
{
    try {
        return save.run(state, path);
    } catch (const RuntimeError&) {
        return false;
    }
}

TEST(WindowSaves, AFifoGetsTheBytesAndStaysAFifo)
{
    for (const Save& save : Saves()) {
        SCOPED_TRACE(save.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // The reader, as `cat FIFO` would be; it gives up after a while (a save that renames
        // over the FIFO never writes into it).
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        auto read = std::async(std::launch::async, [reader] {
            QByteArray bytes;
            for (int wait = 0; wait < 300; ++wait) {
                pollfd p{reader, POLLIN, 0};
                if (poll(&p, 1, 100) <= 0)
                    continue;
                char buffer[4096];
                const ssize_t n = ::read(reader, buffer, sizeof buffer);
                if (n == 0)
                    break;  // the writer closed it
                if (n > 0)
                    bytes.append(buffer, n);
            }
            ::close(reader);
            return bytes;
        });
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        EXPECT_TRUE(Saved(save, state, fifo));
        EXPECT_EQ(read.get(), ToSjis(QStringLiteral(u"あいう\r\n")));
        struct stat st {};
        ASSERT_EQ(lstat(QFile::encodeName(fifo).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_EQ(QDir(dir.path())
                      .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("fifo")});
    }
}

TEST(WindowSaves, DevNullStaysTheDevice)
{
    for (const Save& save : Saves()) {
        SCOPED_TRACE(save.name);
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        EXPECT_TRUE(Saved(save, state, QStringLiteral("/dev/null")));
        struct stat st {};
        ASSERT_EQ(stat("/dev/null", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

TEST(WindowSaves, ASocketIsRefusedAndKept)
{
    for (const Save& save : Saves()) {
        SCOPED_TRACE(save.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString socketPath = dir.filePath(QStringLiteral("sock"));
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(socketPath);
        ASSERT_LT(size_t(native.size()), sizeof address.sun_path);
        memcpy(address.sun_path, native.constData(), size_t(native.size()));
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        EXPECT_FALSE(Saved(save, state, socketPath));
        struct stat st {};
        ASSERT_EQ(lstat(native.constData(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(QDir(dir.path())
                      .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("sock")});
        ::close(fd);
    }
}

}  // namespace
