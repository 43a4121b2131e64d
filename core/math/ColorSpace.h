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

// sRGB to linear of one value, as materials and texture decode values use it:
// x / 12.92 up to 0.04045, the sRGB curve below 1, and x^2.2 from 1 up (so
// values above 1 do not follow the sRGB curve; 1 stays 1).
float GammaToLinearSpace(float x);
// Linear to sRGB: 0 at or below 0, x * 12.92 up to 0.0031308, 1.055 *
// x^0.41666 - 0.055 below 1, and x^0.45454547 from 1 up. The exponents are
// the ones stored material values were made with.
float LinearToGammaSpace(float x);
