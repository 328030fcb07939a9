#pragma once

#include "core/LongRun.h"

#include <QObject>

#include <memory>

class QWidget;

namespace kolbran {

struct AppState;
class SearchView;

// The main window as the searches see it: its text area (positions counted with CR LF
// line ends, as the screen text has them), scroll bar, caret line, status panel 1 and
// pointer. Without a main window every call does nothing.
std::unique_ptr<SearchView> MainWindowSearchView(QWidget* mainWindow);

// Opens the search dialog (or brings the open one forward with the search text).
void OpenSearchDialog(AppState& state, QWidget* mainWindow);
// Closes a shown result list and builds a new one for the search text.
void OpenResultList(AppState& state, QWidget* mainWindow);
// Closes the result list and the search dialog (AppState::CloseSearchWindows).
void CloseSearchWindows(AppState& state);

// The run of a search started from a window (core/LongRun): BusyFlag set, the main
// window's commands held, and Escape pressed anywhere in the program cancels the search.
// Closing the main window cancels it too (its close waits for the run).
class SearchRun final : public QObject {
public:
    explicit SearchRun(AppState& state);
    ~SearchRun() override;
    // The window's own buttons that must wait for the search (they would start another).
    void Disable(QObject* command) { run_.Disable(command); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppState& state_;
    LongRun run_;
};

}  // namespace kolbran
