#include "scriptapi/device/TextureFactory.h"
#include "render/textures/Texture2D.h"
#include "scene/ClassRegistry.h"

Texture2D* CreateTexture2DFromCode(int loadMode, MemLabelIdentifier label)
{
    Object* object = ProduceObject(ClassID::Texture2D, 0, label, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    Texture2D* texture = static_cast<Texture2D*>(object);
    texture->ResetToDefaults();
    texture->AfterLoad(loadMode);
    return texture;
}
