// Natives of the layer names over the tag manager, the managed LayerMask
// members, and their registration.
#include "scriptapi/device/LayerMask.h"
#include "core/log/LogOutput.h"
#include "platform/runtime/MrtRegistry.h"
#include "scene/ManagerContext.h"
#include "scene/TagManager.h"
#include "scriptapi/EngineImage.h"
#include "scripting/ScriptingRuntime.h"
#include <string>

namespace
{
// Answers scripts' questions about layer names and numbers from the tag manager, and builds 32-bit
// masks from lists of names. The managed LayerToName and NameToLayer go through their
// internal-call slots to the natives in icall, which fetch the tag manager on each call and cope
// when there is none. GetMask has no native of its own and calls NameToLayer once per array
// element.
TagManager* GetTagManagerIfPresent() { return static_cast<TagManager*>(GetManagerPtrFromTable(kTagManagerSlot)); }
} // namespace

namespace icall
{
mrt::String* LayerMask_LayerToName(int32_t layer)
{
    // Stays empty when there is no tag manager; in that case only an index outside 0 to 31 is
    // logged.
    std::string name;
    if (TagManager* tags = GetTagManagerIfPresent())
        name = tags->LayerToName(layer);
    else if (layer < 0 || layer >= 32)
        LogOutput("Layer index out of bounds", 0, "", __LINE__, LogModeError, 0, 0);
    return ScriptingStringNewLen(name.data(), name.size());
}

int32_t LayerMask_NameToLayer(mrt::String* layerName)
{
    TagManager* tags = GetTagManagerIfPresent();
    return tags != nullptr ? tags->NameToLayer(ScriptingStringToCpp(layerName)) : -1;
}
} // namespace icall

namespace QuarnEngine
{
mrt::String* LayerMask::LayerToName(int32_t layer) { return QUARN_ICALL(LayerMask_LayerToName)(layer); }
int32_t LayerMask::NameToLayer(mrt::String* layerName) { return QUARN_ICALL(LayerMask_NameToLayer)(layerName); }

int32_t LayerMask::GetMask(mrt::ArrayOf<mrt::String*>* layerNames)
{
    if (layerNames == nullptr)
        mrt::RaiseNullReference();
    // Unsigned, because layer 31 sets the top bit; the cast on return then gives a negative value.
    uint32_t mask = 0;
    for (int32_t i = 0; i < layerNames->Length(); ++i)
    {
        const int32_t layer = NameToLayer(layerNames->Items()[i]);
        // Layers 0 and 5 give 1 | 32 = 33, and a repeated name changes nothing. The & 31 keeps the
        // shift within the width of the mask.
        if (layer != -1)
            mask |= 1u << (layer & 31);
    }
    return static_cast<int32_t>(mask);
}

MRT_VALUETYPE(LayerMask, kQuarnEngineImage, "QuarnEngine", "LayerMask")
{
    c.Field("m_Mask", &LayerMask::m_Mask, mrt::kFieldPrivate);
    c.Method<&LayerMask::get_value>("get_value", kManagedSpecial);
    c.Method<&LayerMask::set_value>("set_value", kManagedSpecial);
    // Both conversions share one name, so the casts pick each overload by its signature.
    c.Method<static_cast<int32_t (*)(LayerMask)>(&LayerMask::op_Implicit)>("op_Implicit", kManagedSpecial);
    c.Method<static_cast<LayerMask (*)(int32_t)>(&LayerMask::op_Implicit)>("op_Implicit", kManagedSpecial);
    c.Method<&LayerMask::LayerToName>("LayerToName");
    c.Method<&LayerMask::NameToLayer>("NameToLayer");
    c.Method<&LayerMask::GetMask>("GetMask");
}
} // namespace QuarnEngine

void RegisterLayerMaskInternalCalls() { QUARN_LAYERMASK_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
