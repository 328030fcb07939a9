#pragma once

#include "core/AppState.h"
#include "core/ToolProgress.h"
#include "core/ToolRegistry.h"
#include "viewer/ViewerHost.h"

#include <functional>

namespace kolbran {

// The document loader's host in kolbran-tool: the line counts it shows as the index grows
// drive the progress line over the file's bytes (the running position is the document's
// TopLine while it indexes).
class ToolViewerHost final : public ViewerHost {
public:
    ToolViewerHost(ToolContext& context, const QString& file)
        : doc_(context.state.doc), step_(ToolProgressHook(context, file))
    {
    }
    void SetStatusPanel(int panel, const QString&) override
    {
        if (panel == 4)
            step_(doc_.TopLine, doc_.FileLength);
    }

private:
    const OpenDocument& doc_;
    std::function<void(int64_t, int64_t)> step_;
};

}  // namespace kolbran
