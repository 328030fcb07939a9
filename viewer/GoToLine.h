#pragma once

// 行へ移動: the line number the user types, and the view moved to that line.

#include "viewer/Search.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kolbran {

struct AppState;

// The line of a typed number: digits, with or without the separators of "#,###,##0" and
// blanks around them; a number too large for any file counts as the largest. std::nullopt
// when the text is no such number.
std::optional<int64_t> ParseLineNumberText(const QString& text);

// Shows line `line` (below 1: the first line; beyond the count: the last) at the row the
// searches use, with the caret at its start; nothing without a document.
void GoToLine(AppState& state, SearchView& view, int64_t line);

// The command: asks for the line number (the caret line proposed), then goes there. A text
// that is no number is said and nothing moves; a cancel changes nothing.
void MenuGoToLine(AppState& state, SearchView& view);

}  // namespace kolbran
