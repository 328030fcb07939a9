/*
 * Replaces Qt's message handler through shared globals. The image readers' messages are counted
 * into the live PictureLogCapture's counter. Once KeepQtLogOutOfView has run, the other non-fatal
 * "qt." messages are dropped. Everything else goes on to the handler that was installed before, or
 * to Qt's default output.
 */
#include "core/QtLog.h"

#include <QtGlobal>

#include <cstring>

namespace kolbran {

namespace {

QtMessageHandler g_previous = nullptr;
PictureLogCapture* g_capture = nullptr;
int* g_count = nullptr;

bool IsQtCategory(const QMessageLogContext& context)
{
    return context.category && std::strncmp(context.category, "qt.", 3) == 0;
}

void Forward(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_previous)
        g_previous(type, context, text);
    else
        qt_message_output(type, context, text);
}

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // The 14-character prefix also matches subcategories under "qt.gui.imageio".
    if (g_count && context.category && std::strncmp(context.category, "qt.gui.imageio", 14) == 0) {
        ++*g_count;
        return;
    }
    // Fatal messages still go through.
    if (type != QtFatalMsg && IsQtCategory(context))
        return;
    Forward(type, context, text);
}

void CaptureHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_count && context.category && std::strncmp(context.category, "qt.gui.imageio", 14) == 0) {
        ++*g_count;
        return;
    }
    Forward(type, context, text);
}

bool g_quiet = false;

}  // namespace

void KeepQtLogOutOfView()
{
    if (g_quiet)
        return;
    g_quiet = true;
    // QuietHandler stays installed for the rest of the run and also counts for later captures.
    g_previous = qInstallMessageHandler(QuietHandler);
}

PictureLogCapture::PictureLogCapture()
{
    if (g_capture)
        return;  // an outer capture counts for both
    g_capture = this;
    g_count = &messages_;
    // When quiet, QuietHandler is already installed and counts through g_count.
    if (!g_quiet)
        g_previous = qInstallMessageHandler(CaptureHandler);
}

PictureLogCapture::~PictureLogCapture()
{
    // A nested capture registered nothing, so it has nothing to undo.
    if (g_capture != this)
        return;
    g_capture = nullptr;
    g_count = nullptr;
    if (!g_quiet) {
        qInstallMessageHandler(g_previous);
        g_previous = nullptr;
    }
}

}  // namespace kolbran
