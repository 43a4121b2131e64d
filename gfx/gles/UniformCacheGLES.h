#pragma once
#include <cstdint>

class GpuProgramParameters;

// The last value uploaded to each uniform location of one GLSL program, so
// that an unchanged value is not sent again. 16 bytes per location, compared
// bit for bit (0.0 and -0.0 differ); every entry starts as all-one bytes, so
// the first upload of any value goes through.
class UniformCacheGLES
{
public:
    UniformCacheGLES() = default;
    UniformCacheGLES(const UniformCacheGLES&) = delete;
    UniformCacheGLES& operator=(const UniformCacheGLES&) = delete;
    ~UniformCacheGLES() { Free(); }

    // One entry per location up to the highest location of the parameters'
    // single (non-array) one-row vectors; none without such parameters.
    void Create(const GpuProgramParameters& params);
    void Free();
    int GetEntryCount() const { return m_EntryCount; }

    // Uploads n components of the value (four floats) to the location of the
    // current program unless the cache holds the same bits. The data type is
    // the parameter's: 1 (int) and 2 (bool) go through glUniform*iv with the
    // values truncated toward zero, 5 (unsigned) through glUniform*uiv (where
    // the context has it, else *iv), every other type through glUniform*fv.
    // A location outside the cache is uploaded every time.
    void Set1(int dataType, int location, const float* value) { Set(1, dataType, location, value); }
    void Set2(int dataType, int location, const float* value) { Set(2, dataType, location, value); }
    void Set3(int dataType, int location, const float* value) { Set(3, dataType, location, value); }
    void Set4(int dataType, int location, const float* value) { Set(4, dataType, location, value); }

private:
    void Set(int components, int dataType, int location, const float* value);

    uint32_t* m_Entries = nullptr;
    int m_EntryCount = 0;
};
