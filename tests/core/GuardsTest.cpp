/*
 * Exercises the guards that stand between commands and the disk: the debug trace, error messages,
 * refusal of protected documents, the checks before opening and saving, backup naming, replacing a
 * document with a backup, and the exclusive lock. Each AppState is built on a
 * test::ScriptedPrompter, which records every prompt's text, icon, title and buttons and returns
 * queued answers, so the tests read back exactly what a user would have been shown. Fixture gives
 * each case a fresh folder with a subfolder, a plain file, a dot-named file, a read-only file and
 * a dot-named read-only file. ReplaceWithBackup is also driven through FileOperations wrappers
 * that fail one rename or copy, to show that the old content survives each step.
 */
#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/Guards.h"

#include "common/ScriptedPrompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace kolbran;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to empty
// content.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Truncate makes a shorter rewrite replace the old bytes completely, and the size check
    // catches a short write.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

void MakeReadOnly(const QString& path)
{
    // Leaves only read bits for owner, group and others, which is how these tests make a file
    // read-only.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
}

// A folder with the kinds of names every guard is tried on.
struct Fixture {
    // Each Fixture owns its own folder, and a new Fixture is built per loop iteration, so no case
    // sees files or prompts left by another.
    QTemporaryDir dir;
    test::ScriptedPrompter prompter;
    // state is declared after prompter, so by member order the prompter already exists when
    // AppState is constructed with it.
    AppState state{prompter};

    Fixture()
    {
        QDir(dir.path()).mkdir(QStringLiteral("folder"));
        WriteFile(Path("normal.txt"), "normal");
        WriteFile(Path(".hidden.txt"), "hidden");
        WriteFile(Path("readonly.txt"), "readonly");
        MakeReadOnly(Path("readonly.txt"));
        // Hidden and read-only at once. The cases below show that the read-only answer wins over
        // the hidden one.
        WriteFile(Path(".both.txt"), "both");
        MakeReadOnly(Path(".both.txt"));
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

const QString kReadOnlyMessage = QStringLiteral(u"「読み出し専用」ファイルを更新することはできません。");
const QString kHiddenMessage = QStringLiteral(u"「隠しファイル」を更新することはできません。");

}  // namespace

// Nothing is recorded while DebugFlags is 0. Once it is set, the trace holds at most 200
// characters.
TEST(Guards, TraceIsKeptInDebugModeUpTo200Characters)
{
    test::ScriptedPrompter prompter;
    AppState state(prompter);
    TraceAppend(state, QStringLiteral("->FileDef"));
    EXPECT_EQ(TraceGet(state), QString());  // not in debug mode

    state.settings.DebugFlags = 1;
    // 195 characters plus the 5 appended next make exactly 200, which still fits.
    TraceSet(state, QString(195, u'x'));
    TraceAppend(state, QStringLiteral("12345"));
    EXPECT_EQ(TraceGet(state).size(), 200);
    TraceAppend(state, QStringLiteral("6"));  // would pass 200: dropped whole
    EXPECT_EQ(TraceGet(state).size(), 200);
    EXPECT_TRUE(TraceGet(state).endsWith(QStringLiteral("12345")));
    // Setting an empty string clears the trace.
    TraceSet(state, QString());
    EXPECT_EQ(TraceGet(state), QString());
}

TEST(Guards, ReportErrorMessages)
{
    const QString doc = QStringLiteral("memo.txt");
    // The cases show that number 0 shows nothing, and 32755 shows only in debug mode. For 70, the
    // reading argument chooses the reading or the updating wording. 55, 70 and 75 quote the
    // document name, while 53 and 61 use a fixed text followed by the number in parentheses.
    const struct {
        int number;
        int reading;
        int debug;
        QString message;  // empty: nothing shown
    } cases[] = {
        {0, 1, 0, {}},
        {55, 1, 0, QStringLiteral(u"「memo.txt」を確認してください。処理できません。")},
        {70, 1, 0, QStringLiteral(u"「memo.txt」は、他のアプリケーションで使用中のため参照できません。")},
        {70, 0, 0, QStringLiteral(u"「memo.txt」は、他のアプリケーションで使用中のため更新できません。")},
        {75, 0, 0, QStringLiteral(u"「memo.txt」のアクセス権を確認してください。")},
        {32755, 1, 0, {}},
        {32755, 1, 1, QStringLiteral(u"「ｷｬﾝｾﾙ」ﾎﾞﾀﾝが押されました。")},
        {53, 1, 0, QStringLiteral(u"ファイルが見つかりません。 ( 53 )")},
        {61, 0, 0, QStringLiteral(u"ディスクの空き容量が不足しています。 ( 61 )")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // A fresh prompter and state per case, so the prompt count refers to this case alone.
        test::ScriptedPrompter prompter;
        AppState state(prompter);
        state.doc.DocumentName = doc;
        state.settings.DebugFlags = qint16(c.debug);
        ReportError(state, c.number, c.reading);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompter.prompts.isEmpty());
        } else {
            ASSERT_EQ(prompter.prompts.size(), 1);
            EXPECT_EQ(prompter.prompts[0].text, c.message);
            // Every message this function shows uses the warning icon.
            EXPECT_EQ(prompter.prompts[0].icon, MsgIcon::Warning);
        }
    }
}

TEST(Guards, ReportErrorShowsTheTraceAndEmptiesIt)
{
    test::ScriptedPrompter prompter;
    AppState state(prompter);
    state.settings.DebugFlags = 1;
    // In debug mode the trace is appended to the shown message.
    TraceAppend(state, QStringLiteral(" PrOpen"));
    ReportError(state, Err::FileAlreadyOpen, 1);
    // DocumentName was never set, so the brackets around the name are empty.
    EXPECT_EQ(prompter.Messages().value(0), QStringLiteral(u"「」を確認してください。処理できません。 PrOpen"));
    EXPECT_EQ(TraceGet(state), QString());
    ReportError(state, 0, 1);  // no error: the trace is emptied all the same
    // The call with number 0 added no prompt, so the count stays at the one from before.
    EXPECT_EQ(prompter.prompts.size(), 1);
}

TEST(Guards, GuardsOnEveryKindOfName)
{
    const struct {
        const char* name;
        int refuse;             // RefuseProtected
        QString refuseMessage;
        bool mustNotOpen;       // CheckFileExists
        // ScriptedPrompter gets no queued answer in this test, so an existing file's overwrite
        // question comes back declined.
        int saveTarget;         // CheckSaveTarget when the overwrite question is declined
    } cases[] = {
        {"normal.txt", 0, {}, false, SaveTarget::Declined},
        {"folder", 0, {}, true, SaveTarget::IsFolder},
        {"missing.txt", 0, {}, true, SaveTarget::Allowed},
        {".hidden.txt", 1, kHiddenMessage, false, SaveTarget::Declined},
        {"readonly.txt", 1, kReadOnlyMessage, false, SaveTarget::ReadOnly},
        {".both.txt", 1, kReadOnlyMessage, false, SaveTarget::ReadOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const QString path = f.Path(c.name);
        f.state.doc.DocumentName = path;

        // With false no prompt is shown. With true the same result comes with its message. Hidden
        // and read-only files are both refused, and .both.txt gets the read-only wording.
        EXPECT_EQ(RefuseProtected(f.state, false), c.refuse);
        EXPECT_TRUE(f.prompter.prompts.isEmpty());
        EXPECT_EQ(RefuseProtected(f.state, true), c.refuse);
        EXPECT_EQ(f.prompter.Messages(), c.refuseMessage.isEmpty() ? QStringList() : QStringList{c.refuseMessage});
        f.prompter.prompts.clear();

        // True means the file must not be opened, which is the case for the folder and the missing
        // file, each with exactly one prompt.
        EXPECT_EQ(CheckFileExists(f.state, path), c.mustNotOpen);
        EXPECT_EQ(f.prompter.prompts.size(), c.mustNotOpen ? 1 : 0);
        f.prompter.prompts.clear();

        EXPECT_EQ(CheckSaveTarget(f.state, path), c.saveTarget);
        // CheckSaveTarget creates and deletes nothing: each file exists afterwards exactly when it
        // existed before.
        EXPECT_EQ(QFileInfo::exists(path), QString::fromUtf8(c.name) != QLatin1String("missing.txt"));
    }
}

TEST(Guards, CheckFileExistsMessages)
{
    Fixture f;
    EXPECT_TRUE(CheckFileExists(f.state, f.Path("folder")));
    // Trying to open a folder is reported with the critical icon, while the missing file below
    // gets a warning.
    EXPECT_EQ(f.prompter.prompts.value(0).text, QStringLiteral(u"「フォルダ」を開こうとしています。"));
    EXPECT_EQ(f.prompter.prompts.value(0).icon, MsgIcon::Critical);

    f.prompter.prompts.clear();
    f.state.settings.DebugFlags = 1;
    TraceSet(f.state, QStringLiteral(" PrOpen"));
    EXPECT_TRUE(CheckFileExists(f.state, QStringLiteral("none.txt")));
    EXPECT_EQ(f.prompter.prompts.value(0).text,
              QStringLiteral(u"「none.txt」ﾌｧｲﾙはありません。\r\n PrOpen->FileDef"));
    EXPECT_EQ(f.prompter.prompts.value(0).icon, MsgIcon::Warning);
    EXPECT_EQ(TraceGet(f.state), QString());
}

#ifdef Q_OS_UNIX
// A named pipe would block the reader for ever: it is refused before it is opened.
TEST(Guards, CheckFileExistsRefusesWhatIsNotARegularFile)
{
    Fixture f;
    const QString fifo = f.Path("pipe");
    // mkfifo makes a named pipe, and /dev/zero is a character device. Neither is a regular file,
    // so both must be refused before any read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        f.prompter.prompts.clear();
        EXPECT_TRUE(CheckFileExists(f.state, path));
        EXPECT_EQ(f.prompter.Messages().value(0), QStringLiteral(u"「") + path + QStringLiteral(u"」は通常のﾌｧｲﾙではないため開けません。"));
    }
    // The regular file is still allowed after the refusals.
    EXPECT_FALSE(CheckFileExists(f.state, f.Path("normal.txt")));
}
#endif

TEST(Guards, CheckSaveTargetQuestionsAndAnswers)
{
    Fixture f;
    // A read-only target is refused outright, under the save-as title, without asking about
    // overwriting.
    EXPECT_EQ(CheckSaveTarget(f.state, f.Path("readonly.txt")), SaveTarget::ReadOnly);
    EXPECT_EQ(f.prompter.prompts.value(0).text,
              QStringLiteral(u"readonly.txt\r\nこのﾌｧｲﾙには読み取り専用属性が設定されています。\r\n別のファイル名を使用してください。"));
    EXPECT_EQ(f.prompter.prompts.value(0).title, QStringLiteral(u"名前を付けて保存"));

    f.prompter.prompts.clear();
    EXPECT_EQ(CheckSaveTarget(f.state, f.Path("folder")), SaveTarget::IsFolder);
    EXPECT_EQ(f.prompter.Messages().value(0), QStringLiteral(u"「folder」はフォルダ名として存在します。"));

    f.prompter.prompts.clear();
    // Queues Yes so the overwrite question is accepted, giving Allowed after a Yes/No prompt.
    f.prompter.answers.enqueue(MsgAnswer::Yes);
    EXPECT_EQ(CheckSaveTarget(f.state, f.Path("normal.txt")), SaveTarget::Allowed);
    EXPECT_EQ(f.prompter.prompts.value(0).text, QStringLiteral(u"「normal.txt」ﾌｧｲﾙは既に存在します。\r\n上書きしますか？"));
    EXPECT_EQ(f.prompter.prompts.value(0).buttons, MsgButtons::YesNo);
    // The old file stays until the writer's new one is complete and takes its name.
    EXPECT_EQ(ReadFile(f.Path("normal.txt")), QByteArray("normal"));
}

TEST(Guards, BackupNames)
{
    const struct {
        QString document;
        QString backup;
    } cases[] = {
        {QStringLiteral("report.txt"), QStringLiteral("report.bak")},
        {QStringLiteral("a.b.c"), QStringLiteral("a.bak")},
        {QStringLiteral("/home/u/data.old/log"), QStringLiteral("/home/u/data.old/log.bak")},
        {QStringLiteral("C:\\data.old\\log"), QStringLiteral("C:\\data.old\\log.bak")},
        {QStringLiteral("./notes.md"), QStringLiteral("./notes.bak")},
        {QStringLiteral("log"), QStringLiteral("log.bak")},
        // The rule would name the document itself: the backup is the whole name + ".bak".
        {QStringLiteral("/home/u/notes.bak"), QStringLiteral("/home/u/notes.bak.bak")},
        {QStringLiteral("NOTES.BAK"), QStringLiteral("NOTES.BAK.bak")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BackupName(c.document), c.backup) << c.document.toStdString();
}

// The cases cover a backup turned off, a new backup, overwriting an existing backup, a dot only in
// the folder name, and a document whose backup name would be itself.
TEST(Guards, ReplaceWithBackupKeepsOrDropsTheOldVersion)
{
    const struct {
        const char* name;
        bool noBackup;
        bool oldBackup;  // a backup file exists already
        const char* backupName;
    } cases[] = {
        {"report.txt", true, false, "report.bak"},
        {"report.txt", false, false, "report.bak"},
        {"report.txt", false, true, "report.bak"},
        {"data.old/log", false, false, "data.old/log.bak"},
        {"notes.bak", false, false, "notes.bak.bak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.noBackup ? " no backup" : " backup"));
        Fixture f;
        QDir(f.dir.path()).mkdir(QStringLiteral("data.old"));
        const QString doc = f.Path(c.name);
        // The temporary file sits in the document's own folder, so it can be moved into place
        // without a copy.
        const QString temp = QFileInfo(doc).absolutePath() + QStringLiteral("/asdfgh.jkl");
        WriteFile(doc, "old");
        WriteFile(temp, "new");
        if (c.oldBackup)
            WriteFile(f.Path(c.backupName), "older");
        f.state.doc.DocumentName = doc;
        // The document is open for reading when it is replaced. ReplaceWithBackup must close it,
        // which the null check after the call confirms.
        f.state.doc.File = OpenFile(doc, QIODevice::ReadOnly);
        f.state.settings.NoBackup = c.noBackup;

        ReplaceWithBackup(f.state, temp);
        EXPECT_EQ(f.state.doc.File, nullptr);
        EXPECT_EQ(ReadFile(doc), QByteArray("new"));
        EXPECT_FALSE(QFile::exists(temp));
        // With NoBackup set no backup appears. Otherwise the backup holds the old bytes, even
        // where an older backup was there before.
        EXPECT_EQ(QFile::exists(f.Path(c.backupName)), !c.noBackup);
        if (!c.noBackup) {
            EXPECT_EQ(ReadFile(f.Path(c.backupName)), QByteArray("old"));
        }
        EXPECT_TRUE(f.prompter.prompts.isEmpty());
    }
}

// Read-only and hidden documents are left as they were without an error. A read-only backup raises
// Err::FileAlreadyExists and is left untouched. In every case the temporary file is removed.
TEST(Guards, ReplaceWithBackupLeavesProtectedDocumentsAndReadOnlyBackups)
{
    const struct {
        const char* document;
        const char* readOnlyBackup;  // nullptr: none
        bool throws;
    } cases[] = {
        {"readonly.txt", nullptr, false},
        {".hidden.txt", nullptr, false},
        {"normal.txt", "normal.bak", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        Fixture f;
        const QString doc = f.Path(c.document);
        const QByteArray before = ReadFile(doc);
        const QString temp = f.Path("asdfgh.jkl");
        WriteFile(temp, "new");
        if (c.readOnlyBackup) {
            WriteFile(f.Path(c.readOnlyBackup), "backup");
            MakeReadOnly(f.Path(c.readOnlyBackup));
        }
        f.state.doc.DocumentName = doc;
        f.state.settings.NoBackup = false;
        if (c.throws) {
            try {
                ReplaceWithBackup(f.state, temp);
                ADD_FAILURE() << "no error";
            } catch (const RuntimeError& e) {
                EXPECT_EQ(e.Number(), Err::FileAlreadyExists);
            }
            EXPECT_EQ(ReadFile(f.Path(c.readOnlyBackup)), QByteArray("backup"));
        } else {
            ReplaceWithBackup(f.state, temp);
        }
        EXPECT_EQ(ReadFile(doc), before);
        EXPECT_FALSE(QFile::exists(temp));
    }
}

TEST(Guards, ReplaceWithBackupBringsATemporaryFileFromAnotherFolder)
{
    Fixture f;
    QTemporaryDir elsewhere;
    const QString temp = elsewhere.filePath(QStringLiteral("Temp.log"));
    WriteFile(temp, "new");
    WriteFile(f.Path("normal.txt"), "old");
    // Gives the document its own permissions, so the check after the call shows they carry over to
    // the new content.
    QFile::setPermissions(f.Path("normal.txt"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    f.state.doc.DocumentName = f.Path("normal.txt");
    f.state.settings.NoBackup = false;
    ReplaceWithBackup(f.state, temp);
    EXPECT_EQ(ReadFile(f.Path("normal.txt")), QByteArray("new"));
    EXPECT_EQ(ReadFile(f.Path("normal.bak")), QByteArray("old"));
    // ReadUser and WriteUser appear because Qt reports the current user's access along with the
    // owner bits.
    EXPECT_EQ(QFile::permissions(f.Path("normal.txt")),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadUser | QFile::WriteUser);
    EXPECT_FALSE(QFile::exists(temp));
    // No intermediate file with kolbran in its name, hidden ones included, is left beside the
    // document.
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("kolbran")),
              QStringList());
}

TEST(Guards, ReplaceWithBackupNeverLosesTheOldContentWhenAStepFails)
{
    // Each case makes one file operation fail the way a full disk or a rename across
    // file systems does.
    const struct {
        const char* name;
        bool noBackup;
        bool tempElsewhere;
        // Counts rename calls from 1 across one ReplaceWithBackup, so 2 means the rename that
        // follows the document-to-backup step.
        int failingRename;  // 1-based call of rename that fails, 0 none
        bool copyFails;
        int error;
    } cases[] = {
        {"rename of the document to its backup", false, false, 1, false, Err::PathFileAccess},
        {"rename of the new file (another drive)", false, false, 2, false, Err::PathFileAccess},
        {"rename without backup", true, false, 1, false, Err::PathFileAccess},
        {"copy beside the document (disk full)", false, true, 0, true, Err::DiskFull},
        {"rename after the copy", true, true, 1, false, Err::PathFileAccess},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        QTemporaryDir elsewhere;
        const QString doc = f.Path("normal.txt");
        const QString temp = c.tempElsewhere ? elsewhere.filePath(QStringLiteral("asdfgh.jkl")) : f.Path("asdfgh.jkl");
        WriteFile(doc, "old");
        WriteFile(temp, "new");
        f.state.doc.DocumentName = doc;
        f.state.settings.NoBackup = c.noBackup;

        FileOperations ops = FileOperations::Default();
        int renames = 0;
        // Keeps the real operation so that every call not chosen to fail still does its work.
        const auto realRename = ops.rename;
        ops.rename = [&](const QString& from, const QString& to) {
            if (++renames == c.failingRename) {
                // EXDEV is what a rename across file systems reports. The expected errors show it
                // mapping to Err::PathFileAccess and ENOSPC to Err::DiskFull.
                errno = EXDEV;
                return false;
            }
            return realRename(from, to);
        };
        const auto realCopy = ops.copy;
        ops.copy = [&](const QString& from, const QString& to) {
            if (c.copyFails) {
                // Leaves a partial file at the destination, to check that the failed copy's
                // remains are removed too.
                WriteFile(to, "ne");  // a partial copy
                errno = ENOSPC;
                return false;
            }
            return realCopy(from, to);
        };
        try {
            ReplaceWithBackup(f.state, temp, ops);
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number(), c.error);
        }
        // Whatever failed, the document still holds its old bytes and the temporary file is gone.
        EXPECT_EQ(ReadFile(doc), QByteArray("old"));
        EXPECT_FALSE(QFile::exists(temp));
        const QStringList left = QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left.filter(QStringLiteral("kolbran")), QStringList());
        EXPECT_FALSE(left.contains(QStringLiteral("asdfgh.jkl")));
    }
}

// The sound rules of a rewrite: a link's target replaced (link kept, backup beside the
// target), equal bytes leave everything alone, and one run's backups never replace each other.
TEST(Guards, ReplaceWithBackupThroughLinksOnEqualBytesAndWithinARun)
{
    // The cases cover replacing through a symlink, equal bytes, and a second document of one run
    // whose backup name is already taken.
    const struct {
        const char* name;
        const char* document;  // as named by the run
        QByteArray fresh;      // the new content
        bool inRun;            // a second file of the same run backed up to the same name first
        QByteArray content;    // the file the name leads to, afterwards
        const char* backup;    // where the old content went (nullptr: nowhere)
    } cases[] = {
        {"through a link", "links/doc.txt", "new", false, "new", "real/doc.bak"},
        {"equal bytes", "real/doc.txt", "old", false, "old", nullptr},
        {"a second file of the run", "real/doc.txt", "new", true, "new", "real/doc.txt.bak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        QDir(f.dir.path()).mkpath(QStringLiteral("real"));
        QDir(f.dir.path()).mkpath(QStringLiteral("links"));
        // links/doc.txt is a symlink to real/doc.txt, so a document named through links must have
        // its target replaced and the backup made in real.
        ASSERT_TRUE(QFile::link(f.Path("real/doc.txt"), f.Path("links/doc.txt")));
        WriteFile(f.Path("real/doc.txt"), "old");
        // A backup from before the run, which must survive untouched when nothing is changed.
        WriteFile(f.Path("real/doc.bak"), "older");
        f.state.settings.NoBackup = false;
        // Within this scope, a backup name already used by the run is not reused. The second
        // file's backup therefore becomes doc.txt.bak instead of overwriting doc.bak.
        BackupRunScope run;
        if (c.inRun) {
            WriteFile(f.Path("real/doc.csv"), "csv");
            WriteFile(f.Path("real/t1"), "csv new");
            f.state.doc.DocumentName = f.Path("real/doc.csv");
            // doc.csv backs up to real/doc.bak, replacing "older" and claiming that name for the
            // run.
            EXPECT_EQ(ReplaceWithBackup(f.state, f.Path("real/t1")).backup, f.Path("real/doc.bak"));
        }
        WriteFile(f.Path("real/t2"), c.fresh);
        f.state.doc.DocumentName = f.Path(c.document);
        const ReplaceOutcome outcome = ReplaceWithBackup(f.state, f.Path("real/t2"));
        // Equal bytes report unchanged, write nothing and make no backup.
        EXPECT_EQ(outcome.unchanged, c.backup == nullptr);
        EXPECT_EQ(ReadFile(f.Path("real/doc.txt")), c.content);
        // The link stays a link, and nothing else appears in the links folder.
        EXPECT_TRUE(QFileInfo(f.Path("links/doc.txt")).isSymLink());
        EXPECT_EQ(QDir(f.Path("links")).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("doc.txt")});
        if (c.backup) {
            EXPECT_EQ(outcome.backup, f.Path(c.backup));
            EXPECT_EQ(ReadFile(f.Path(c.backup)), QByteArray("old"));
        } else {
            EXPECT_EQ(ReadFile(f.Path("real/doc.bak")), QByteArray("older"));
        }
        EXPECT_FALSE(QFile::exists(f.Path("real/t2")));
    }
}

TEST(Guards, LockDocumentIsExclusiveAndReportAndReopenReleasesIt)
{
    Fixture f;
    const QString doc = f.Path("normal.txt");
    f.state.doc.DocumentName = doc;
    f.state.doc.File = OpenFile(doc, QIODevice::ReadOnly);
    // The lock reopens the document for writing and keeps other opens out.
    LockDocument(f.state);
    ASSERT_NE(f.state.doc.File, nullptr);
    EXPECT_TRUE(f.state.doc.File->isWritable());
    try {
        OpenFile(doc, QIODevice::ReadOnly);  // another reader while the command rewrites
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), Err::PermissionDenied);
    }

    // Reports with the updating wording, then reopens the document read-only, which lets other
    // readers open it again.
    ReportAndReopen(f.state, RuntimeError(Err::PermissionDenied));
    EXPECT_EQ(f.prompter.Messages(),
              QStringList{QStringLiteral(u"「") + doc + QStringLiteral(u"」は、他のアプリケーションで使用中のため更新できません。")});
    ASSERT_NE(f.state.doc.File, nullptr);
    EXPECT_FALSE(f.state.doc.File->isWritable());
    EXPECT_NO_THROW(OpenFile(doc, QIODevice::ReadOnly));  // shared again

    // A reader holding the file makes the lock fail.
    auto reader = OpenFile(doc, QIODevice::ReadOnly);
    // While another reader holds the document, the lock fails with Err::PermissionDenied.
    try {
        LockDocument(f.state);
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), Err::PermissionDenied);
    }
    // The refused lock leaves the document open for reading, as it was.
    ASSERT_NE(f.state.doc.File, nullptr);
    EXPECT_TRUE(f.state.doc.File->isOpen());
    EXPECT_FALSE(f.state.doc.File->isWritable());
}

TEST(Guards, ReportAndReopenWithoutAnOpenDocumentOnlyReports)
{
    Fixture f;
    f.state.doc.DocumentName = f.Path("normal.txt");
    // With no open document, the error is only reported and File stays null.
    ReportAndReopen(f.state, RuntimeError(Err::PathFileAccess));
    EXPECT_EQ(f.prompter.Messages().size(), 1);
    EXPECT_EQ(f.state.doc.File, nullptr);
}
