#include "core/SettingsFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kolbran {

QString TakeSettingsDirArgument(QStringList& args)
{
    if (args.size() >= 2 && args[0] == QLatin1String("--settings-dir")) {
        const QString dir = args[1];
        args.remove(0, 2);
        return dir;
    }
    return {};
}

QString ChooseSettingsFolder(const QString& executableFolder, const QString& override)
{
    if (!override.isEmpty()) {
        QDir().mkpath(override);
        return QDir(override).absolutePath();
    }
    // An installed program (P/bin beside P/share/kolbran) keeps its settings per user, even
    // for a user who may write into P/bin (root in /usr/bin): the folder is shared by all.
    const QFileInfo info(executableFolder);
    const bool installed =
        QFileInfo(executableFolder + QStringLiteral("/../share/kolbran")).isDir();
    if (info.isDir() && info.isWritable() && !installed)
        return info.absoluteFilePath();
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(user);
    return user;
}

}  // namespace kolbran
