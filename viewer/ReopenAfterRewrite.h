#pragma once

namespace kolbran {

struct AppState;

// Held while the document is opened again after the program rewrote it (a transform, the
// line-range dialog): the 1,000,001-line warning of the user's opening is not repeated. The
// editor's re-indexing (PrOpen2) never repeats it either.
class ReopenAfterRewrite {
public:
    explicit ReopenAfterRewrite(AppState& state);
    ~ReopenAfterRewrite();
    ReopenAfterRewrite(const ReopenAfterRewrite&) = delete;
    ReopenAfterRewrite& operator=(const ReopenAfterRewrite&) = delete;

private:
    AppState& state_;
    bool was_;
};

}  // namespace kolbran
