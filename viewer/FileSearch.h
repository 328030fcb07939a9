#pragma once

#include "core/TextForm.h"
#include "viewer/Search.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kolbran {

struct AppState;

// The found lines of a UTF-8 file as its bytes, for a caller that writes UTF-8 anyway.
struct FoundLineBytes {
    QByteArray bytes;             // the lines one after another, each with its line end
    std::vector<qsizetype> ends;  // where each line's bytes end in `bytes`
};

// The result list for `needle` in the file `path` shown under the standard code, worked out
// in one pass over the file's bytes instead of indexing the whole file and then searching
// it: the line ends are counted while the bytes are searched, a block at a time, and only lines
// whose bytes may hold the text are converted and tested. The lines, texts, heading and messages
// are those of opening the file (PrOpen) and building the list (BuildResultList): the pass answers
// only where every line ends at its line end (CR LF, or LF or CR in a document of that form) within
// its first chunk, which it checks as it goes. Shift_JIS and UTF-8 documents are answered.
// std::nullopt, with nothing shown, when the pass cannot answer (no regular file, UTF-16,
// EUC-JP, ISO-2022-JP, a line that the chunk rules cut, the disk form of the index, an empty
// search text, a file that cannot be read or changes meanwhile): the caller then opens and
// searches the file.
// `viewBytes` (0: the normal size) is how much of the file is read at a time. `form`, when
// given, receives the text form the file was read in. With `utf8Lines`, a UTF-8 file's
// found lines are kept there as bytes and results.texts is left empty: no line is turned
// into text that the bytes alone show to hold the search text.
std::optional<SearchResults> FindInFileBytes(AppState& state, const QString& path,
                                             const QString& needle, int compareMode,
                                             int64_t viewBytes = 0, TextForm* form = nullptr,
                                             FoundLineBytes* utf8Lines = nullptr);

}  // namespace kolbran
