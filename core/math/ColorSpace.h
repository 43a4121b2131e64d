#pragma once

// The colour space textures, lighting and UI work in: 0 gamma, 1 linear;
// -1 before the player settings exist. Linear only where the graphics
// device supports sRGB.
int GetActiveColorSpace();

// The player settings answer the question above; they install their answer
// at static initialisation. A program built without them has no source, and
// the colour space stays -1.
typedef int (*ActiveColorSpaceSource)();
void SetActiveColorSpaceSource(ActiveColorSpaceSource source);
