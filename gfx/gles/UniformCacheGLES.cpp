/*
 * Filters uniform uploads for a GLSL program by keeping the raw float bits last sent to each
 * location and skipping a call whose bits match. Create sizes the table from the program's
 * parameters; Set compares, stores, then converts to the type GL expects. The table knows only
 * what passes through Set, so a uniform changed by another route leaves its entry stale.
 */
#include "gfx/gles/UniformCacheGLES.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/gles/GLESApi.h"
#include <cmath>
#include <cstring>

namespace
{
enum { kEntryWords = 4 };

// Truncation toward zero, saturated at the ends of the range (NaN gives 0):
// a float outside the range of the integer type has no defined conversion.
int32_t ToInt(float value)
{
    if (!(value == value))
        return 0;
    // As a float, 2147483647 rounds up to 2147483648; the largest float below that, 2147483520,
    // fits the cast.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint32_t ToUInt(float value)
{
    // The negated comparison also catches NaN, which is not greater than anything, and gives 0 for
    // it as for negatives.
    if (!(value > 0.0f))
        return 0;
    if (value >= 4294967295.0f)
        return UINT32_MAX;
    return static_cast<uint32_t>(value);
}
}  // namespace

void UniformCacheGLES::Create(const GpuProgramParameters& params)
{
    Free();
    int count = 0;
    // Locations index the table directly, so the highest one sets its size: locations 0 and 7 give
    // 8 entries, 128 bytes.
    for (const GpuProgramParameters::ValueParameter& param : params.GetValueParams())
        if (param.isMatrix == 0 && param.rows == 1 && param.arraySize <= 1 && param.index + 1 > count)
            count = param.index + 1;
    if (count == 0)
        return;
    m_Entries = static_cast<uint32_t*>(QUARN_MALLOC_ALIGNED(kMemGfxDevice, size_t(count) * kEntryWords * sizeof(uint32_t), 16));
    // The count stays 0 after a failed allocation, so Set then uploads every value uncached.
    if (m_Entries == nullptr)
        return;
    memset(m_Entries, 0xFF, size_t(count) * kEntryWords * sizeof(uint32_t));
    m_EntryCount = count;
}

void UniformCacheGLES::Free()
{
    if (m_Entries != nullptr)
        QUARN_FREE(kMemGfxDevice, m_Entries);
    m_Entries = nullptr;
    m_EntryCount = 0;
}

void UniformCacheGLES::Set(int components, int dataType, int location, const float* value)
{
    GLESApi* api = GetGLESApi();
    if (api == nullptr || value == nullptr)
        return;
    if (location >= 0 && location < m_EntryCount)
    {
        uint32_t* entry = m_Entries + size_t(location) * kEntryWords;
        // Only the components in use are compared and stored, as unconverted floats: 1.2 after 1.7
        // is uploaded again although both become the integer 1.
        const size_t bytes = size_t(components) * sizeof(uint32_t);
        if (memcmp(entry, value, bytes) == 0)
            return;
        memcpy(entry, value, bytes);
    }

    const GLESEntryPoints& gl = api->gl;
    const bool isUnsigned = dataType == 5 && gl.glUniform1uiv != nullptr;
    if (isUnsigned)
    {
        GLuint values[4];
        for (int i = 0; i < components; ++i)
            values[i] = ToUInt(value[i]);
        switch (components)
        {
        case 1: gl.glUniform1uiv(location, 1, values); break;
        case 2: gl.glUniform2uiv(location, 1, values); break;
        case 3: gl.glUniform3uiv(location, 1, values); break;
        default: gl.glUniform4uiv(location, 1, values); break;
        }
    }
    else if (dataType == 1 || dataType == 2 || dataType == 5)
    {
        // Unsigned values land here when the context lacks glUniform1uiv; 3000000000 then
        // saturates to 2147483647.
        GLint values[4];
        for (int i = 0; i < components; ++i)
            values[i] = ToInt(value[i]);
        switch (components)
        {
        case 1: gl.glUniform1iv(location, 1, values); break;
        case 2: gl.glUniform2iv(location, 1, values); break;
        case 3: gl.glUniform3iv(location, 1, values); break;
        default: gl.glUniform4iv(location, 1, values); break;
        }
    }
    else
    {
        switch (components)
        {
        case 1: gl.glUniform1fv(location, 1, value); break;
        case 2: gl.glUniform2fv(location, 1, value); break;
        case 3: gl.glUniform3fv(location, 1, value); break;
        default: gl.glUniform4fv(location, 1, value); break;
        }
    }
}
