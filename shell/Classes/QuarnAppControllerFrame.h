#pragma once
#include <functional>
#include <vector>

namespace ios { class DisplayLink; class RunLoop; }

// The shell's frame driver: a display link on the main run loop whose every
// tick pauses the link, queues one frame body on the main queue and resumes
// the link once the body has run, so frames never overlap.

// Creates the display link at the interval of GetDisplayLinkFrameRate and
// starts it; later target-rate changes update its interval.
void CreateDisplayLink(ios::RunLoop& loop);
// Frame times (seconds) the display link ticks at instead of the refreshes,
// for a link made later and the current one (empty: the refreshes).
void SetDisplayLinkFrameTimes(std::vector<double> times);
void DestroyDisplayLink();
ios::DisplayLink* GetDisplayLink();

// One display-link tick: the link pauses until the queued Repaint has run.
void RepaintDisplayLink();
// One shell frame: the engine's orientation request, the view's surface
// check and a pending keyboard show, then the frame body unless the player is
// paused.
void Repaint();
// While the application is inactive, ticks still arrive but do not repaint.
void SetApplicationInactive(bool inactive);
bool IsApplicationInactive();
// The frame body: input, then one player-loop step.
void RenderOneFrame();
// Called at the end of every frame body (null: none). The player program
// counts the frames it was asked to run with it.
void SetFrameBodyDoneCallback(std::function<void()> callback);
// Sensors and touches for the frame; nothing while the player is paused.
void QuarnProcessInput();
// The target frame rate changed: the display link takes the interval for it.
void NotifyFramerateChange(int rate);
