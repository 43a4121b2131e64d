#pragma once

class ChannelAssigns;
struct RenderNode;

// A run of render nodes (the render loops' renderer list entries) drawn with
// one pass, and whether dynamic batching is enabled for the call.
struct RenderNodeRun
{
    const RenderNode* nodes = nullptr;
    int count = 0;
    bool dynamicBatching = false;
};

// The device's renderer-level batching loop: draws a run of render nodes,
// joining static-batch and dynamically batchable neighbours.
void RenderDynamicBatch(const RenderNodeRun& run, const ChannelAssigns& channels);
