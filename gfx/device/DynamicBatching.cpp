#include "gfx/device/DynamicBatching.h"
#include "core/log/LogOutput.h"

void RenderDynamicBatch(const RenderNodeRun& run, const ChannelAssigns& channels)
{
    (void)channels;
    if (run.count <= 0)
        return;
    // The batching loop needs the render nodes of the render loops, which
    // this engine does not build yet: nothing is drawn, and that is said.
    LogOutputOnce("RenderDynamicBatch: the renderer batching loop is not available; the run is not drawn.", LogModeError,
                  0);
}
