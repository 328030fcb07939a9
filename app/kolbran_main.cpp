// kolbran [--settings-dir DIR] [FILE]: the viewer. The rest of the command line is the file name.
// kolbran --version, alone, prints the name and version (a file of that name opens as ./--version).
#include "core/AppState.h"
#include "core/Fonts.h"
#include "core/QtLog.h"
#include "core/SettingsFolder.h"
#include "core/Version.h"
#include "core/ui/AccessKeys.h"
#include "core/ui/ProgramStyle.h"
#include "core/ui/QtPrompter.h"
#include "core/ui/ScreenFit.h"
#include "core/ui/WindowRegistry.h"
#include "generators/ui/GeneratorsWindows.h"
#include "viewer/ui/LogFile.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    // Before the application: the version needs no screen.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        const QByteArray line = kolbran::VersionLine().toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(kolbran::ProgramName());
    QApplication::setApplicationVersion(kolbran::ProgramVersion());
    kolbran::InstallFontSubstitutions();
    // Qt's notes for developers ("Corrupt JPEG data…") are not the user's business.
    kolbran::KeepQtLogOutOfView();
    kolbran::ApplyProgramStyle(app);
    kolbran::KeepWindowsInsideScreen();
    kolbran::AccessKeys::Install(app);
    // Dates and numbers Qt's own controls write are Japanese, like the program's texts.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // Qt's own dialog texts in Japanese, like the program's, whatever the locale.
    kolbran::InstallQtJapaneseTranslation(app);

    QStringList args = QApplication::arguments().mid(1);
    const QString settingsDir = kolbran::TakeSettingsDirArgument(args);

    kolbran::QtPrompter prompter;
    kolbran::AppState state(prompter);
    state.SettingsFolder =
        kolbran::ChooseSettingsFolder(QApplication::applicationDirPath(), settingsDir);
    kolbran::RegisterSearchWindows(state);
    kolbran::RegisterTransformWindows(state);
    kolbran::RegisterBinaryWindows(state);
    kolbran::RegisterSplitJoinWindows(state);
    kolbran::RegisterBase64Windows(state);
    kolbran::RegisterImagesWindows(state);
    kolbran::RegisterCompareWindows(state);
    kolbran::RegisterImageListWindows(state);
    kolbran::RegisterOptionsWindows(state);
    kolbran::RegisterPrintingWindows(state);
    kolbran::RegisterHelpWindows(state);
    kolbran::RegisterGeneratorsWindows(state);
    kolbran::RegisterEditorWindows(state);
    kolbran::RegisterDrawingWindows(state);
    kolbran::RegisterMltPrtWindows(state);
    kolbran::RegisterMltScanWindows(state);
    kolbran::RegisterMltTranWindows(state);
    kolbran::RegisterMltChiKWindows(state);

    // The window loads itself (settings, geometry, the command-line file) and shows itself.
    kolbran::LogFile window(state, args.join(u' '));
    prompter.SetParent(&window);
    // Tool windows left open beside it do not keep the program running.
    QObject::connect(&window, &kolbran::LogFile::Unloaded, &app, &QApplication::quit, Qt::QueuedConnection);
    return app.exec();
}
