/*
 * Supplies the help window's topic list, reads topic and menu texts from resources compiled into
 * the program, and finds an installed system-information program. The texts are UTF-8 with line
 * endings normalised to LF, and any number outside the accepted ranges gives an empty result.
 */
#include "help/HelpTexts.h"

#include <QFile>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <QSettings>
#include <QFileInfo>
#endif

// Q_INIT_RESOURCE must be used outside any namespace, so it is wrapped in this file-scope
// function.
static void InitHelpResources()
{
    Q_INIT_RESOURCE(help_texts);
}

namespace kolbran {

namespace {

QString ResourceText(const QString& name)
{
    // The static initialiser registers the resources once, on the first call, before any file is
    // opened.
    static const bool initialised = [] {
        InitHelpResources();
        return true;
    }();
    Q_UNUSED(initialised);
    QFile file(QStringLiteral(":/help/") + name);
    // A missing resource gives an empty string.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // CRLF becomes LF so the text looks the same whatever line endings the resource files have.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

}  // namespace

QStringList HelpTopicNames()
{
    return {QStringLiteral(u"制限事項"),         QStringLiteral(u"HTMLの<TABLE>ﾀｸﾞ"),
            QStringLiteral(u"描画ファイルの説明(1)"), QStringLiteral(u"描画ファイルの説明(2)"),
            QStringLiteral(u"拡張ﾊﾞｲﾅﾘﾌｧｲﾙの説明"),  QStringLiteral(u"ｴﾝｺｰﾄﾞ/ﾃﾞｺｰﾄﾞの説明")};
}

QString HelpTopicText(int topic)
{
    // Only 2..7 are valid, matching the six names in HelpTopicNames, whose index plus 2 is the
    // topic number.
    if (topic < 2 || topic > 7)
        return {};
    return ResourceText(QStringLiteral("topic%1.txt").arg(topic));
}

QString MenuExplanationText(int menu)
{
    if (menu < 0 || menu > 5)
        return {};
    return ResourceText(QStringLiteral("menu%1.txt").arg(menu));
}

int HelpStartTopic(int requestIndex)
{
    return requestIndex >= 2 && requestIndex <= 7 ? requestIndex : -1;
}

QStringList SystemInfoCommand()
{
#ifdef Q_OS_WIN
    // Read access only: the keys belong to the system.
    QSettings info(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                   QSettings::NativeFormat);
    QString path = info.value(QStringLiteral("PATH")).toString();
    if (path.isEmpty()) {
        QSettings location(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location"),
                           QSettings::NativeFormat);
        const QString folder = location.value(QStringLiteral("MSINFO")).toString();
        if (!folder.isEmpty() && QFileInfo::exists(folder + QStringLiteral("\\MSINFO32.EXE")))
            path = folder + QStringLiteral("\\MSINFO32.EXE");
    }
    return path.isEmpty() ? QStringList() : QStringList{path};
#else
    // Each candidate is a program followed by its arguments. The first one found on PATH is
    // returned with its name replaced by the full path.
    const QList<QStringList> candidates{{QStringLiteral("hardinfo")},
                                        {QStringLiteral("kinfocenter")},
                                        {QStringLiteral("gnome-control-center"), QStringLiteral("info-overview")}};
    // c is taken by value so that its first element can be replaced without touching the list.
    for (QStringList c : candidates) {
        const QString found = QStandardPaths::findExecutable(c[0]);
        if (!found.isEmpty()) {
            c[0] = found;
            return c;
        }
    }
    return {};
#endif
}

}  // namespace kolbran
