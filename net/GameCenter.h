#pragma once

// The game-service (achievements, scores, players) results that arrive off
// the main thread and are handed to scripts once per frame. The requests
// are not built yet, so no result is ever queued.
class GameCenter
{
public:
    // Takes the queued results and invokes their script callbacks; the
    // queue is empty.
    static void DeliverQueuedCallbacks() {}
};
