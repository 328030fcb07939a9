/*
 * Shared steps of the drawing window and the command-line tool: the default picture size and
 * bitmap name, the error text with its line, the overwrite check, saving a picture through an
 * OutputFile, and a print run that turns a RuntimeError into a PrintOutcome.
 */
#include "drawing/DrawingOutput.h"

#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/OutputFile.h"
#include "core/Twips.h"
#include "drawing/DrawingSurface.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPagedPaintDevice>

namespace kolbran {

QSize DefaultPictureSize(QSize screen)
{
    return {screen.width(), TwipsToPixels(23700)};
}

QString DrawingErrorText(const RuntimeError& error, LineNumber line)
{
    return error.Description() + QStringLiteral("( ") + QString::number(line) + QStringLiteral(u"行目 )");
}

QString DefaultBitmapName(const QString& folder)
{
    return JoinPath(folder, QStringLiteral("XXXXXX.BMP"));
}

bool ConfirmDrawingTarget(AppState& state, const QString& path)
{
    // Saving over the open drawing file itself is refused; with no document name this check is
    // skipped.
    if (!state.doc.DocumentName.isEmpty() && SamePath(path, state.doc.DocumentName)) {
        state.prompter.Message(QStringLiteral(u"元ファイルと同名のファイル名は使用できません。"), MsgIcon::Critical);
        return false;
    }
    // A folder of that name also asks, and only a Yes answer goes on.
    if (FileExists(path) || IsFolder(path)) {
        const MsgAnswer answer = state.prompter.Message(
            QStringLiteral(u"「") + ToNativeSeparators(path) + QStringLiteral(u"」ﾌｧｲﾙは既に存在します。") +
                state.settings.LineBreak + QStringLiteral(u"上書きしますか？"),
            MsgIcon::Warning, MsgButtons::YesNo);
        return answer == MsgAnswer::Yes;
    }
    return true;
}

void SaveDrawingPicture(const QImage& picture, const QString& path, const char* format)
{
    OutputFile file(FromNativeSeparators(path));
    if (!file.open(QIODevice::WriteOnly))
        ThrowFileError(file, Err::PathFileAccess);
    QImageWriter writer(&file, format);
    if (!writer.write(picture)) {
        file.cancelWriting();
        // The device's own error wins when there is one; otherwise the writer's message is carried
        // in a DeviceIo error.
        if (file.error() != QFileDevice::NoError)
            ThrowFileError(file, Err::DeviceIo);
        throw RuntimeError(Err::DeviceIo, writer.errorString());
    }
    if (!file.commit())
        ThrowFileError(file, Err::DeviceIo);
}

PrintOutcome PrintDrawing(DrawingInterpreter& interpreter, QPagedPaintDevice& page)
{
    PrintOutcome outcome;
    DrawingSurface surface(page);
    try {
        outcome.end = interpreter.RunDrawing(surface, true);
    } catch (const RuntimeError& e) {
        outcome.error = e;
        outcome.errorLine = interpreter.LineCounter();
    }
    // Finish is called whether the run ended or threw, and its failure is reported apart from the
    // run's error.
    outcome.deviceFailed = !surface.Finish();
    return outcome;
}

}  // namespace kolbran
