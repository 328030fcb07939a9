// kolbran-tool [GLOBAL OPTIONS] SUBCOMMAND [ARGS] [OPTIONS]: Kolbran's file tools without windows.
//
// Built twice. kolbran-tool-gui holds every subcommand. kolbran-tool (KOLBRAN_TOOL_CORE)
// holds the subcommands that need QtCore only, so that it starts without loading QtGui and
// the libraries QtGui brings; it hands everything else (the picture, drawing and printing
// subcommands, the lists of subcommands, unknown names) to kolbran-tool-gui beside it. Of the
// picture subcommands it keeps image and image-text for the pictures read row by row.
#include "core/AppState.h"
#include "core/Fonts.h"
#include "core/Prompter.h"
#include "core/RuntimeError.h"
#include "core/Settings.h"
#include "core/SettingsFolder.h"
#include "core/TextForm.h"
#include "core/ToolProgress.h"
#include "core/ToolRegistry.h"
#include "core/ToolStop.h"
#include "core/Version.h"
#ifndef KOLBRAN_TOOL_CORE
#include "generators/ToolCommands.h"

#include <QGuiApplication>
#else
#include "images/CoreToolCommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#ifdef Q_OS_UNIX
#include <unistd.h>
#else
#include <QProcess>
#endif
#include <vector>
#endif

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// The options that stand before the subcommand, in any order. One more is a field here and
// a row of kGlobalOptions.
struct GlobalOptions {
    QString settingsDir;
    bool literal = false;
    bool version = false;
    bool help = false;
    qsizetype subcommand = 0;  // the index of the subcommand's name (past the end when none)
};

struct GlobalOption {
    const char* name;
    bool takesValue;
    void (*take)(GlobalOptions& options, const QString& value);
};

const GlobalOption kGlobalOptions[] = {
    {"--settings-dir", true, [](GlobalOptions& o, const QString& dir) { o.settingsDir = dir; }},
    {"--literal", false, [](GlobalOptions& o, const QString&) { o.literal = true; }},
    {"--version", false, [](GlobalOptions& o, const QString&) { o.version = true; }},
    {"--help", false, [](GlobalOptions& o, const QString&) { o.help = true; }},
    {"-h", false, [](GlobalOptions& o, const QString&) { o.help = true; }},
};

// Takes the global options from the start of `args` (the program's name left out); the
// first other argument is the subcommand. A problem is the usage error's text.
GlobalOptions TakeGlobalOptions(const QStringList& args, QString* problem)
{
    GlobalOptions options;
    qsizetype& i = options.subcommand;
    for (; i < args.size(); ++i) {
        const auto row =
            std::find_if(std::begin(kGlobalOptions), std::end(kGlobalOptions),
                         [&](const GlobalOption& o) { return args[i] == QLatin1String(o.name); });
        if (row == std::end(kGlobalOptions))
            break;
        QString value;
        if (row->takesValue) {
            if (i + 1 >= args.size()) {
                *problem = QStringLiteral("option '%1' needs a value").arg(args[i]);
                return options;
            }
            value = args[++i];
        }
        row->take(options, value);
    }
    return options;
}

QString Usage(const kolbran::ToolRegistry& registry)
{
    QString text = QStringLiteral(
        "usage: kolbran-tool [--settings-dir DIR] [--literal] SUBCOMMAND [ARGS] [OPTIONS]\n"
        "       kolbran-tool --help | --version\n"
        "       kolbran-tool SUBCOMMAND --help\n"
        "\n"
        "Runs Kolbran's file tools without windows; files are written as the windows write them.\n"
        "\n"
        "Options before the subcommand:\n"
        "  --settings-dir DIR  read KOLBRAN.DAT and KOLBRAN.INI in DIR\n"
        "  --literal           Shift_JIS (or UTF-16) with CR LF only: no detection of the\n"
        "                      character code and line end, and the 1,000,000-line limit\n"
        "  --version           print the program's name and version\n"
        "\n"
        "Common options:\n"
        "  -o OUT              the output file (default: the name the window would propose)\n"
        "  --force             overwrite an existing output instead of refusing\n"
        "  --                  the arguments after it are no options (a text that starts with -)\n"
        "\n"
        "Exit status: 0 success, 1 the operation refused or failed, 2 usage error.\n"
        "\n"
        "Subcommands:\n");
    if (registry.Commands().empty())
        text += QStringLiteral("  (none)\n");
    for (const kolbran::ToolCommand& c : registry.Commands()) {
        text += QStringLiteral("  ") + c.name.leftJustified(15) + u' ' + c.summary + u'\n';
        text += QStringLiteral("  ") + QString(16, u' ') +
                kolbran::ToolUsageLine(c.name, c.syntax) + u'\n';
    }
    return text;
}

int UsageError(const QString& message)
{
    kolbran::ToolPrintError(QStringLiteral("kolbran-tool: ") + message +
                            QStringLiteral(" (see kolbran-tool --help)"));
    return kolbran::kToolUsageStatus;
}

// Standard error carries the program's messages only: Qt's note about a missing runtime
// folder (the tool runs without a session) is left out.
void DropSessionNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    const QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
}

#ifdef KOLBRAN_TOOL_CORE
// Runs kolbran-tool-gui from this program's folder with the same arguments and gives back
// its exit status. On POSIX systems it takes this process's place, so its output, input
// and status are the program's own.
int RunGuiTool(int argc, char* argv[])
{
    QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/kolbran-tool-gui");
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(program);
    std::vector<char*> args(argv, argv + argc);
    args[0] = const_cast<char*>(path.constData());
    args.push_back(nullptr);
    std::fflush(stdout);
    execv(path.constData(), args.data());
#else
    program += QStringLiteral(".exe");
    QProcess process;
    process.setProgram(program);
    process.setArguments(QCoreApplication::arguments().mid(1));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start();
    if (process.waitForStarted(-1)) {
        process.waitForFinished(-1);
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
    }
#endif
    kolbran::ToolPrintError(QStringLiteral("kolbran-tool: cannot run ") +
                            QDir::toNativeSeparators(program));
    return 1;
}
#endif

}  // namespace

int main(int argc, char* argv[])
{
    // Text drawing for the picture tools needs a GUI application, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(DropSessionNotes);

    kolbran::ToolRegistry registry;
    kolbran::RegisterViewerToolCommands(registry);
    kolbran::RegisterTransformToolCommands(registry);
    kolbran::RegisterSearchToolCommands(registry);
    kolbran::RegisterFollowToolCommands(registry);
    kolbran::RegisterBinaryToolCommands(registry);
    kolbran::RegisterSplitJoinToolCommands(registry);
    kolbran::RegisterBase64ToolCommands(registry);
    kolbran::RegisterCompareToolCommands(registry);
#ifndef KOLBRAN_TOOL_CORE
    kolbran::RegisterImagesToolCommands(registry);
    kolbran::RegisterImageListToolCommands(registry);
    kolbran::RegisterPrintingToolCommands(registry);
    kolbran::RegisterGeneratorsToolCommands(registry);
#else
    // The turns, grey and text picture of a file the row reader takes are made here; any
    // other picture is loaded whole by kolbran-tool-gui, which runs the subcommand again.
    kolbran::AddImageByRowsToolCommand(registry, [argc, argv] { return RunGuiTool(argc, argv); });
    kolbran::AddTextPictureToolCommand(registry, [argc, argv](const QString&, int, QStringList&) {
        return RunGuiTool(argc, argv);
    });
#endif
    kolbran::RegisterEditorToolCommands(registry);
#ifndef KOLBRAN_TOOL_CORE
    kolbran::RegisterDrawingToolCommands(registry);
    kolbran::RegisterMultiPrintToolCommands(registry);
#endif
    kolbran::RegisterMultiSearchToolCommands(registry);
    kolbran::RegisterMultiConvertToolCommands(registry);
    kolbran::RegisterMultiReplaceToolCommands(registry);

    // A subcommand that draws nothing starts without the GUI platform, which costs more
    // than indexing a large file; the version and the global options' errors need none.
    QString globalProblem;
    QStringList rawArgs;
    for (int i = 1; i < argc; ++i)
        rawArgs.append(QString::fromLocal8Bit(argv[i]));
    const GlobalOptions early = TakeGlobalOptions(rawArgs, &globalProblem);
    const kolbran::ToolCommand* named =
        early.help ? nullptr : registry.Find(rawArgs.value(early.subcommand));
    const bool gui = globalProblem.isEmpty() && !early.version && (!named || named->needsGui);
#ifdef KOLBRAN_TOOL_CORE
    // Subcommands this program does not hold (and the lists of all of them) are run by
    // kolbran-tool-gui.
    QCoreApplication coreApp(argc, argv);
    if (gui)
        return RunGuiTool(argc, argv);
#else
    // Pictures made without the GUI platform take 96 dots per inch as their resolution, as
    // they do on the offscreen screen (a saved bitmap records it).
    if (!gui)
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    std::unique_ptr<QCoreApplication> app;
    if (gui)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
#endif
    QCoreApplication::setApplicationName(kolbran::ProgramName());
    QCoreApplication::setApplicationVersion(kolbran::ProgramVersion());
#ifndef KOLBRAN_TOOL_CORE
    if (gui)
        kolbran::InstallFontSubstitutions();
#endif

    QStringList args = QCoreApplication::arguments().mid(1);
    QString problem;
    const GlobalOptions global = TakeGlobalOptions(args, &problem);
    if (!problem.isEmpty())
        return UsageError(problem);
    if (global.version) {
        kolbran::ToolPrint(kolbran::VersionLine(QStringLiteral("kolbran-tool")) + u'\n');
        return 0;
    }
    if (global.help) {
        kolbran::ToolPrint(Usage(registry));
        return 0;
    }
    args.remove(0, global.subcommand);
    if (args.isEmpty()) {
        kolbran::ToolPrintError(Usage(registry));
        return kolbran::kToolUsageStatus;
    }
    const kolbran::ToolCommand* command = registry.Find(args[0]);
    if (!command)
        return UsageError(QStringLiteral("unknown subcommand '") + args[0] + u'\'');
    args.removeFirst();

    // The subcommand's --force sets the prompter's answer.
    kolbran::NonInteractivePrompter prompter;
    kolbran::AppState state(prompter);
    state.SettingsFolder =
        kolbran::ChooseSettingsFolder(QCoreApplication::applicationDirPath(), global.settingsDir);
    // The extended line length, the tab width, the wrap width and the delete-line rules
    // come from the settings; the tool reads them and writes neither file.
    for (const QString& why :
         kolbran::LoadSettingsWithoutWriting(state.settings, state.SettingsFolder).ignoredFiles)
        prompter.Message(why, kolbran::MsgIcon::Warning, kolbran::MsgButtons::Ok, QString());
    if (global.literal) {
        kolbran::SetDetectsTextForm(state.settings, false);
        kolbran::SetNoLineLimit(state.settings, false);
    }

    // Ctrl+C and SIGTERM stop the run at its next step; its outputs not yet committed are
    // dropped as it unwinds, and the exit status tells the signal as a shell would.
    const kolbran::ToolStopSignals stopSignals;
    kolbran::ToolProgress progress;
    kolbran::ToolContext context{state, prompter, args, &progress};
    try {
        const int status = command->run(context);
        progress.End();
        return kolbran::ToolStopSignals::Stopped() ? 128 + kolbran::ToolStopSignals::Signal()
                                                   : status;
    } catch (const kolbran::ToolStopped& stop) {
        progress.End();
        return 128 + stop.signal;
    } catch (const kolbran::RuntimeError& e) {
        progress.End();
        kolbran::ToolPrintError(e.Description() + QStringLiteral(" (") + QString::number(e.Number()) +
                                QStringLiteral(")") +
                                (e.Detail().isEmpty() ? QString() : QStringLiteral(": ") + e.Detail()));
        return 1;
    } catch (const std::exception& e) {
        progress.End();
        kolbran::ToolPrintError(QString::fromUtf8(e.what()));
        return 1;
    }
}
