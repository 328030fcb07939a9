// The search's folder-tree walk.
#include "multifile/TreeSet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace kolbran;

namespace {

// Creates the file, making any missing parent folders first, and writes one short CRLF line so it
// is not empty. A failed open ends only this helper, since a gtest fatal assertion returns from
// the function it is in.
void Touch(const QTemporaryDir& dir, const QString& relative)
{
    const QString path = dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x\r\n");
}

// Turns each listed path into the part after startFolder, keeping set.files order, which the tests
// compare exactly. On the way it checks that every path has the start-folder prefix and that its
// display name is the full path with native separators.
QStringList Relative(const TreeSet& set)
{
    QStringList out;
    for (const QString& p : set.files) {
        // Results name the whole path, as grep -r does.
        EXPECT_EQ(TreeDisplayName(set, p), QDir::toNativeSeparators(p));
        EXPECT_TRUE(p.startsWith(set.startFolder));
        // startFolder ends in '/', so "<start>/sub1/a.txt" becomes "sub1/a.txt".
        out.append(p.mid(set.startFolder.size()));
    }
    return out;
}

// The expected list puts a folder's own files first, then walks each subfolder whole before the
// next. Digit runs sort by value, so a2.txt precedes a10.txt and sub2 precedes sub10, and
// .dot/h.txt comes before the sub1 subtree.
TEST(TreeSet, FilesOfAFolderComeBeforeItsSubfoldersDepthFirstInNameOrder)
{
    QTemporaryDir dir;
    for (const char* name : {"b.txt", "A.csv", "a10.txt", "a2.txt", ".hidden", "sub2/z.txt", "sub1/y.txt",
                             "sub1/deep/x.txt", "sub1/a.txt", "sub10/q.txt", ".dot/h.txt"})
        Touch(dir, QString::fromLatin1(name));
    // An empty folder adds nothing to the list.
    QDir().mkpath(dir.filePath(QStringLiteral("empty")));
    const TreeSet set = BuildTreeSet(dir.path());
    EXPECT_EQ(set.startFolder, dir.path() + u'/');
    EXPECT_TRUE(set.files.first().startsWith(set.startFolder));
    // No pattern: every file; hidden ones too.
    EXPECT_EQ(Relative(set), (QStringList{".hidden", "A.csv", "a2.txt", "a10.txt", "b.txt", ".dot/h.txt",
                                          "sub1/a.txt", "sub1/y.txt", "sub1/deep/x.txt", "sub2/z.txt",
                                          "sub10/q.txt"}));
    EXPECT_FALSE(set.capped);
    EXPECT_FALSE(set.cancelled);
    // A trailing separator is not doubled.
    EXPECT_EQ(BuildTreeSet(dir.path() + u'/').files, set.files);
}

// Five files: two at the top, two in s and one in t. With maxFiles 3 the walk stops at s/3.txt and
// sets capped, and the hook ran once, with 2 after the top files. With maxFiles 5 it ran with 2
// and then 4 before t/5.txt, and reaching the cap exactly leaves capped false.
TEST(TreeSet, StopsAtTheCapWithTheWarningAndReportsProgress)
{
    QTemporaryDir dir;
    for (const char* name : {"1.txt", "2.txt", "s/3.txt", "s/4.txt", "t/5.txt"})
        Touch(dir, QString::fromLatin1(name));
    TreeSetLimits limits;
    limits.maxFiles = 3;
    QList<std::pair<qsizetype, bool>> calls;
    TreeSetHooks hooks;
    hooks.progress = [&](qsizetype count, bool top) {
        calls.append({count, top});
        return true;
    };
    const TreeSet capped = BuildTreeSet(dir.path(), hooks, limits);
    EXPECT_EQ(Relative(capped), (QStringList{"1.txt", "2.txt", "s/3.txt"}));
    EXPECT_TRUE(capped.capped);
    EXPECT_EQ(calls, (QList<std::pair<qsizetype, bool>>{{2, true}}));

    // Exactly as many files as the cap loses nothing and warns of nothing.
    limits.maxFiles = 5;
    calls.clear();
    EXPECT_FALSE(BuildTreeSet(dir.path(), hooks, limits).capped);
    EXPECT_EQ(calls, (QList<std::pair<qsizetype, bool>>{{2, true}, {4, true}}));

    // The warning text is fixed, whatever maxFiles was set to.
    EXPECT_EQ(TreeCapWarning(), QStringLiteral(u"対象ﾌｧｲﾙ数 65535 以降は、処理できません。"));

    // A false answer cancels the walk.
    hooks.progress = [](qsizetype, bool) { return false; };
    // Default limits apply here. The hook's first answer is false, so the walk ends with the two
    // top files already listed.
    const TreeSet cancelled = BuildTreeSet(dir.path(), hooks);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(cancelled.files.size(), 2);
}

// The start folder has three subfolders (a, b, c) and a has three (x, y, z). Limits of 3 and 3
// walk all five files, while lowering either limit to 2 must throw RuntimeError with
// SubscriptOutOfRange.
TEST(TreeSet, TooManySubfoldersIsARunTimeError)
{
    QTemporaryDir dir;
    for (const char* name : {"a/x/1", "a/y/1", "a/z/1", "b/1", "c/1"})
        Touch(dir, QString::fromLatin1(name));
    TreeSetLimits limits;
    limits.startSubfolders = 3;
    limits.subfolders = 3;
    EXPECT_EQ(BuildTreeSet(dir.path(), {}, limits).files.size(), 5);
    for (auto [start, other] : {std::pair{2, 3}, std::pair{3, 2}}) {
        limits.startSubfolders = start;
        limits.subfolders = other;
        try {
            BuildTreeSet(dir.path(), {}, limits);
            ADD_FAILURE() << "no error with limits " << start << "/" << other;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number(), Err::SubscriptOutOfRange);
        }
    }
}

TEST(TreeSet, AnyNumberOfSubfoldersIsWalked)
{
    // More than the old limits (101 below the start folder, 4,097 below any other).
    QTemporaryDir dir;
    // Zero-padding to three digits makes top000 to top101 sort the same by text or by number, so
    // top101/f.txt is last.
    for (int i = 0; i < 102; ++i)
        Touch(dir, QStringLiteral("top%1/f.txt").arg(i, 3, 10, QLatin1Char('0')));
    QDir deep(dir.filePath(QStringLiteral("top000")));
    for (int i = 0; i < 4098; ++i)
        ASSERT_TRUE(deep.mkdir(QStringLiteral("d%1").arg(i)));
    // Only the last of the 4,098 subfolders holds a file, so finding it shows none were skipped.
    Touch(dir, QStringLiteral("top000/d4097/last.txt"));
    const TreeSet set = BuildTreeSet(dir.path());
    EXPECT_EQ(set.files.size(), 103);
    EXPECT_TRUE(Relative(set).contains(QStringLiteral("top000/d4097/last.txt")));
    EXPECT_EQ(Relative(set).last(), QStringLiteral("top101/f.txt"));
}

#ifdef Q_OS_UNIX
// Only a.txt, sub/b.txt and the file link sub/c-link.txt are expected; the folder link, the
// dangling link and the FIFO are left out. The locked folder is reported to folderError with its
// full path and trailing '/' instead of being listed.
TEST(TreeSet, LinksFifosAndUnreadableFolders)
{
    QTemporaryDir dir;
    Touch(dir, QStringLiteral("a.txt"));
    Touch(dir, QStringLiteral("sub/b.txt"));
    // A folder link back up would loop for ever if it were followed.
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(QStringLiteral("sub/loop"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("a.txt")), dir.filePath(QStringLiteral("sub/c-link.txt"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("sub/dangling"))));
    // A FIFO would block the search that opened it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("sub/pipe"))).constData(), 0600), 0);
    Touch(dir, QStringLiteral("locked/secret.txt"));
    const QByteArray locked = QFile::encodeName(dir.filePath(QStringLiteral("locked")));
    ASSERT_EQ(::chmod(locked.constData(), 0), 0);

    QStringList errors;
    TreeSetHooks hooks;
    hooks.folderError = [&](const QString& name, const RuntimeError& e) {
        errors.append(name + QStringLiteral(" ") + QString::number(e.Number()));
    };
    const TreeSet set = BuildTreeSet(dir.path(), hooks);
    ::chmod(locked.constData(), 0700);
    // Permission bits do not stop root, so root sees locked/secret.txt and no error.
    if (::geteuid() == 0) {
        // root reads a folder whatever its mode.
        EXPECT_EQ(Relative(set), (QStringList{"a.txt", "locked/secret.txt", "sub/b.txt", "sub/c-link.txt"}));
        EXPECT_TRUE(errors.isEmpty());
    } else {
        EXPECT_EQ(Relative(set), (QStringList{"a.txt", "sub/b.txt", "sub/c-link.txt"}));
        EXPECT_EQ(errors, QStringList{set.startFolder + QStringLiteral("locked/ 70")});
    }
}
#endif

}  // namespace
