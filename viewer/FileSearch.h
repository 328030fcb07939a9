#pragma once

#include "viewer/Search.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kolbran {

struct AppState;

// The result list for `needle` in the file `path` shown under the standard code, worked out
// in one pass over the file's bytes instead of indexing the whole file and then searching
// it: the line ends are counted while the bytes are searched, a block at a time, and only lines whose bytes may
// hold the text are converted and tested. The lines, texts, heading and messages are those
// of opening the file (PrOpen) and building the list (BuildResultList): the pass answers only
// where every line ends at its line end (CR LF, or LF or CR in a document of that form) within
// its first chunk, which it checks as it goes. Shift_JIS and UTF-8 documents are answered.
// std::nullopt, with nothing shown, when the pass cannot answer (no regular file, UTF-16,
// EUC-JP, ISO-2022-JP, a line that the chunk rules cut, the disk form of the index, an empty
// search text, a file that cannot be read or changes meanwhile): the caller then opens and
// searches the file.
// `viewBytes` (0: the normal size) is how much of the file is read at a time.
std::optional<SearchResults> FindInFileBytes(AppState& state, const QString& path,
                                             const QString& needle, int compareMode,
                                             int64_t viewBytes = 0);

}  // namespace kolbran
