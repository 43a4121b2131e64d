#pragma once

// The colour space textures, lighting and UI work in: 0 gamma, 1 linear;
// -1 before the player settings exist. Linear only where the graphics
// device supports sRGB.
int GetActiveColorSpace();
