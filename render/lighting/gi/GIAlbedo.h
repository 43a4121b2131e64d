#pragma once
#include "core/math/Vector4.h"
#include <cstdint>
#include <vector>

struct GIChartMap;
class ImageReference;
namespace Quarn { class Material; }

// One renderer of a system as the Meta pass draws it: its instance ID and
// the scale and offset of its real-time lightmap coordinates in the system.
struct GIRendererRecord
{
    int32_t renderer;
    Vector4f scaleOffset;
    Vector4f secondScaleOffset;
};

// Render flags of the Meta pass: albedo, real-time emissive materials, and
// baked emissive materials as well.
enum
{
    kGIRenderAlbedo = 1,
    kGIRenderRealtimeEmission = 2,
    kGIRenderBakedEmission = 4,
};

// The last pass of the material's active subshader whose light mode is
// "META", or -1.
int FindMetaPass(const Quarn::Material* material);

// Whether a material of these lightmap flags gives emission for the render
// flags: real-time (flag 1) for render flag 2, baked (flag 2) for render
// flag 4; never with flag 4 (no emission) set.
bool PassesGIEmissionFilter(int renderFlags, uint32_t lightmapFlags);

// Sets the Meta pass's global shader properties for albedo (mode 0) or
// emission (mode 1).
void SetGIMetaPassProperties(int mode);

// Draws every record's renderer with its materials' Meta pass (or the
// standard material's) in the current target; emission only for the
// materials the filter passes.
void DrawGIMetaPass(int flags, const std::vector<GIRendererRecord>& records, int mode);

// Renders the records' Meta pass into a width x height image of R, G, B, A
// bytes; false without a temporary target or when the read-back fails.
bool RenderGIMetaPass(int mode, int width, int height, const std::vector<GIRendererRecord>& records, int flags,
                      ImageReference& image);

// Renders albedo (emission) at width x height and writes it to output:
// post-processed (dilated, then downsampled) when asked, else as rendered.
// Albedo needs a graphics device ("Error: Global Illumination requires a
// graphics device to render albedo.").
bool RenderGIAlbedo(int width, int height, const std::vector<GIRendererRecord>& records, uint8_t* output,
                    int downsamplePasses, int dilationPasses, int flags, bool postProcess, const GIChartMap* chartMap);
bool RenderGIEmission(int width, int height, const std::vector<GIRendererRecord>& records, uint8_t* output,
                      int downsamplePasses, int dilationPasses, int flags, bool postProcess, const GIChartMap* chartMap);

// Fills every uncovered texel (A = 0) of source from its covered 3 x 3
// neighbours of the same chart into destination; covered texels are copied.
// The chart map is used only when it has the image's size; otherwise every
// neighbour counts.
void DilateGIImage(const uint8_t* source, uint8_t* destination, int width, int height, const GIChartMap* chartMap);
// Halves the image in place: each texel the integer average of a 2 x 2 block.
void DownsampleGIImage(uint8_t* image, int width, int height);
// Dilation passes, then downsample passes, of a width x height image; the
// result (width and height halved per downsample) goes to output.
bool PostProcessGIImage(const uint8_t* image, int width, int height, int downsamplePasses, int dilationPasses,
                        uint8_t* output, const GIChartMap* chartMap);
