#pragma once
#include "gfx/device/GfxDeviceTypes.h"
#include "scene/NamedObject.h"

// Base of every texture. Registered with its class ID and base class as an
// abstract class. The sampler settings, the device texture, the users list and
// the class hooks come with the texture subsystem; what is here are the
// default bodies every texture class inherits.
class Texture : public NamedObject
{
    QUARN_DECLARE_OBJECT(Texture, NamedObject)
public:
    Texture(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~Texture() override {}

    // The unused-asset collector does not follow a texture's references.
    bool IgnoreInGarbageTracking() const override { return true; }

    // The device's identifier of the texture (0 while the texture has none).
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    // Width and height of the texture's data: every texture class gives its own.
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual bool HasNonPowerOfTwoSupport() const { return false; }
    // The size used for sampling equals the data size unless a class says otherwise.
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}

protected:
    TextureID m_TexID;
};
