#pragma once

#include <QString>

namespace kolbran {

// The program's name and version, as the build's project declares them.
QString ProgramName();
QString ProgramVersion();
// What --version prints: "Kolbran 0.1.0", or "kolbran-tool (Kolbran) 0.1.0" for another
// program of the project.
QString VersionLine(const QString& program = {});

}  // namespace kolbran
