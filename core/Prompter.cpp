/*
 * Answers a program's prompts when no user can answer them. Messages and refused questions go to
 * standard error. Questions are answered yes when answerYes_ is set, and every refusal is counted
 * in refused_. An input prompt takes its default text, and a file dialog throws as if cancelled.
 * SplitDialogFilter cuts a "label|pattern" filter string into pairs.
 */
#include "core/Prompter.h"

#include "core/RuntimeError.h"
#include "core/ToolProgress.h"

#include <cstdio>

namespace kolbran {

// "Text|*.txt|All|*.*" gives two pairs, and a last part without a partner is dropped.
QList<std::pair<QString, QString>> SplitDialogFilter(const QString& filter)
{
    QList<std::pair<QString, QString>> pairs;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        pairs.append({parts[i], parts[i + 1]});
    return pairs;
}

namespace {
void PrintToStderr(const QString& text)
{
    ToolProgress::MakeRoom();
    QString t = text;
    // Text is normalised to LF line ends and printed with one trailing newline, then flushed so it
    // shows at once.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QByteArray bytes = (t + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}
}  // namespace

MsgAnswer NonInteractivePrompter::Message(const QString& text, MsgIcon, MsgButtons buttons,
                                          const QString&)
{
    // A question that --force answers is not asked: only messages and refused questions show.
    const bool question = buttons != MsgButtons::Ok;
    // Retry and abort questions are printed even when answerYes_ is set, because they are refused
    // anyway.
    if (!(question && answerYes_ && buttons != MsgButtons::RetryCancel &&
          buttons != MsgButtons::AbortRetryIgnore))
        PrintToStderr(text);
    switch (buttons) {
    case MsgButtons::Ok: return MsgAnswer::Ok;
    case MsgButtons::OkCancel:
        if (answerYes_)
            return MsgAnswer::Ok;
        ++refused_;
        return MsgAnswer::Cancel;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
        if (answerYes_)
            return MsgAnswer::Yes;
        ++refused_;
        return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
    // These two kinds are always refused, whatever answerYes_ says, so they always add to
    // refused_.
    case MsgButtons::RetryCancel: ++refused_; return MsgAnswer::Cancel;
    case MsgButtons::AbortRetryIgnore: ++refused_; return MsgAnswer::Abort;
    }
    // Reached only for a buttons value outside the cases above.
    return MsgAnswer::Cancel;
}

std::optional<QString> NonInteractivePrompter::Input(const QString&, const QString&,
                                                     const QString& defaultText)
{
    // The default text is taken as though the user confirmed it unchanged.
    return defaultText;
}

QString NonInteractivePrompter::OpenFileName(const FileDialogRequest&)
{
    // No file can be chosen without a user, so the request fails as a cancelled dialog.
    throw RuntimeError(Err::DialogCancelled);
}

QString NonInteractivePrompter::SaveFileName(const FileDialogRequest&)
{
    throw RuntimeError(Err::DialogCancelled);
}

}  // namespace kolbran
