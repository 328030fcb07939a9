/*
 * Provides support for the fuzz harnesses. Fail prints the broken property and aborts, so a failed
 * check is reported like a crash. Inputs are written into one temporary folder kept for the whole
 * process. A GUI application is created only when none exists, and ViewerBench opens a document as
 * the viewer does and lists its line starts.
 */
#include "fuzz/Harness.h"

#include "core/TextForm.h"
#include "viewer/LineLoader.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace kolbran::fuzz {

void Fail(const char* what)
{
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

QString ScratchFolder()
{
    // Created on first call and removed when the process exits.
    static QTemporaryDir dir;
    return dir.path();
}

QString WriteScratchFile(const QString& name, const char* bytes, size_t size)
{
    const QString path = ScratchFolder() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes, qint64(size)) != qint64(size))
        Fail("scratch file not written");
    return path;
}

void EnsureGuiApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static, because QGuiApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

ViewerBench::ViewerBench(bool detect)
{
    state.SettingsFolder = ScratchFolder();
    SetDetectsTextForm(state.settings, detect);
}

ViewerBench::~ViewerBench()
{
    ResetDocumentState(state);
}

void ViewerBench::Open(const QString& path)
{
    PrOpen(state, host, path);
}

std::vector<FileOffset> ViewerBench::LineStarts()
{
    std::vector<FileOffset> starts;
    // Going to LineCount + 1 also gives the offset where the last line ends.
    for (int64_t n = 1; n <= state.doc.LineCount + 1; ++n)
        starts.push_back(GetLineStart(state, n));
    return starts;
}

}  // namespace kolbran::fuzz
