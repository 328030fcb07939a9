/*
 * Turns the number the user types into a line and moves the view there. MenuGoToLine asks for the
 * number with the caret line proposed, parses it with ParseLineNumberText and warns on anything
 * else. GoToLine then clamps the line to the document, sets the top line exactly and puts the
 * caret at the line's start.
 */
#include "viewer/GoToLine.h"

#include "core/AppState.h"
#include "core/Numbers.h"
#include "core/Prompter.h"
#include "viewer/ScreenText.h"

#include <algorithm>
#include <limits>

namespace kolbran {

std::optional<int64_t> ParseLineNumberText(const QString& text)
{
    QString digits = text.trimmed();
    // Commas are dropped wherever they stand, so "1,2,3" reads as 123.
    digits.remove(u',');
    if (digits.isEmpty())
        return std::nullopt;
    // Only ASCII digits may remain, so a sign or an inner blank makes the text no number.
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const qlonglong n = digits.toLongLong(&ok);
    // With only digits left, conversion fails only on overflow: "99999999999999999999" becomes the
    // int64 maximum, which GoToLine clamps to the last line.
    return ok ? int64_t(n) : std::numeric_limits<int64_t>::max();
}

void GoToLine(AppState& state, SearchView& view, int64_t line)
{
    OpenDocument& doc = state.doc;
    if (!doc.HasFile() || doc.LineCount < 1)
        return;
    const auto target = LineNumber(std::clamp<int64_t>(line, 1, doc.LineCount));
    const int64_t possible = PossibleTopLines(doc.LineCount, state.settings.LinesPerScreen);
    // The top line is set exactly: the scroll bar follows it, not the other way round (one
    // scroll position spans many lines of a long file).
    doc.TopLine = FoundLineTop(target, ResultRow(state), possible);
    view.ShowTopLine();
    view.FocusText();
    // A selection of length 0 leaves just the caret at the target line's first character.
    view.Select(CharactersBeforeLine(state, view.Text(), target), 0);
    view.SetCaretLine(target);
}

void MenuGoToLine(AppState& state, SearchView& view)
{
    const OpenDocument& doc = state.doc;
    if (!doc.HasFile() || doc.LineCount < 1)
        return;
    const QString title = QStringLiteral(u"行へ移動");
    const int64_t caret = std::max<int64_t>(1, view.CaretLine());
    const std::optional<QString> typed =
        state.prompter.Input(QStringLiteral(u"移動する行番号を入力してください。（1～%1）")
                                 .arg(FormatCount(doc.LineCount)),
                             title, QString::number(caret));
    // Blank input is handled like a cancel, with no warning.
    if (!typed || typed->trimmed().isEmpty())
        return;
    const std::optional<int64_t> line = ParseLineNumberText(*typed);
    if (!line) {
        state.prompter.Message(QStringLiteral(u"行番号は数字で入力してください。"),
                               MsgIcon::Warning, MsgButtons::Ok, title);
        return;
    }
    GoToLine(state, view, *line);
}

}  // namespace kolbran
