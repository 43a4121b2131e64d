#pragma once
#include "core/utility/ThreadSharedObject.h"

// The image data of a texture, shared with the render side. Allocated under
// the texture label. (The image data itself comes with the texture code.)
class SharedTextureData : public ThreadSharedObject
{
public:
    SharedTextureData() : ThreadSharedObject(kMemTexture) {}
};
