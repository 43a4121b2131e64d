#pragma once
#include "tests/gfx/device/GfxTestHelpers.h"
#include <cstddef>
#include <cstdint>

namespace rendertest
{
// A device that reads every byte it is asked to upload, so that the fuzzers'
// sanitizers see an upload of more bytes than the data holds.
class UploadReadingDevice : public RecordingGfxDevice
{
public:
    void UploadTexture2D(TextureID, int, const uint8_t* data, size_t dataSize, int, int, int, int, uint32_t, int,
                         int) override
    {
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < dataSize; ++i)
            sum = uint8_t(sum + data[i]);
    }
};
} // namespace rendertest
