/*
 * Returns the name and version fixed by the build's KOLBRAN_NAME and KOLBRAN_VERSION macros, and
 * joins them into the --version line.
 */
#include "core/Version.h"

namespace kolbran {

QString ProgramName()
{
    return QStringLiteral(KOLBRAN_NAME);
}

QString ProgramVersion()
{
    return QStringLiteral(KOLBRAN_VERSION);
}

QString VersionLine(const QString& program)
{
    const QString nameAndVersion = ProgramName() + u' ' + ProgramVersion();
    return program.isEmpty() ? nameAndVersion
                             : program + QStringLiteral(" (") + ProgramName() +
                                   QStringLiteral(") ") + ProgramVersion();
}

}  // namespace kolbran
