#pragma once

// The animation module's entries in the module callback table: an empty
// step in the second start-up group, the start (engine start-up without
// graphics) and the clean-up.
void RegisterModule_Animation();

namespace AnimationModule
{
void EmptyStep();
// Installs the animated-pose job entry (while animators have none, it stays
// empty) and publishes a GaitworkAnimation as the IAnimation interface.
void Initialize();
// Clears the job entry, destroys the IAnimation object and clears it.
void Cleanup();
} // namespace AnimationModule
