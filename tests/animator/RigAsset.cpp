/*
 * Turns a RigDesc into one streamed clip, a controller whose layers share one machine, and the
 * bindings and animation set that join them. Floats and transforms draw their curve numbers from a
 * single counter, floats first, and the value list is filled in the same order. The finished
 * structures hold raw pointers into this object's vectors, so each vector has to reach its final
 * size before its address is taken, and the object must stay in place while they are used.
 */
#include "RigAsset.h"

using namespace gaitwork;
using namespace gaitworktest;

namespace animatortest
{
RigAsset::RigAsset(const RigDesc& desc)
{
    const uint32_t transformCount = uint32_t(desc.transforms.size());
    // A negative firstConstant means that no transform is constant. With three transforms and a
    // value of 1, transforms 1 and 2 are.
    const uint32_t firstConstant = desc.firstConstant < 0 ? transformCount : uint32_t(desc.firstConstant);

    // Curves: one per float, then one per component of each transform curve.
    uint32_t curve = 0;
    std::vector<StreamedKey> keys;
    std::vector<ValueDesc> values;
    for (size_t i = 0; i < desc.floats.size(); ++i)
    {
        const FloatCurveDesc& f = desc.floats[i];
        // The last two coefficients are the linear and the constant one, so the curve is v0 +
        // slope * t.
        keys.push_back({curve, 0.0f, 0.0f, f.slope, f.v0});
        m_FloatIndex.push_back(int16_t(curve));
        ++curve;
        values.push_back({uint32_t(1000 + i), kFloatType});
        GenericBinding binding;
        binding.path = PathHash(f.path);
        binding.attribute = NameHash(f.attribute.c_str());
        binding.classID = uint16_t(f.classID);
        binding.customType = uint8_t(f.customType);
        m_FloatBindings.push_back(binding);
    }
    for (uint32_t i = 0; i < transformCount; ++i)
    {
        const TransformCurveDesc& t = desc.transforms[i];
        // Kind 1 is a position, 2 a quaternion, and any other kind is taken as a scale.
        const uint32_t components = t.kind == 2 ? 4 : 3;
        const float v0[4] = {t.v0.x, t.v0.y, t.v0.z, t.v0.w};
        const float slope[4] = {t.slope.x, t.slope.y, t.slope.z, t.slope.w};
        std::vector<int16_t>& index = t.kind == 1 ? m_Positions : t.kind == 2 ? m_Quaternions : m_Scales;
        // Only the first component's curve is stored. After two floats, a position takes curves 2
        // to 4 and a quaternion 5 to 8, so the stored numbers are 2 and 5.
        index.push_back(int16_t(curve));
        // A constant transform still gets its streamed curves; its starting values are also packed
        // into m_ConstantValues without gaps.
        for (uint32_t c = 0; c < components; ++c)
            keys.push_back({curve++, 0.0f, 0.0f, slope[c], v0[c]});
        values.push_back({uint32_t(2000 + i), t.kind == 1 ? kPositionType : t.kind == 2 ? kQuaternionType : kScaleType});
        m_TransformBindings.push_back({PathHash(t.path), t.kind});
        if (i >= firstConstant)
            for (uint32_t c = 0; c < components; ++c)
                m_ConstantValues.push_back(v0[c]);
    }
    // All keys sit in one frame at time 0, and Build adds the end frame at infinity, so each line
    // runs through the whole clip.
    clip = m_Clips.StreamedCurves(curve).Frame(0.0f, keys).Build(0.0f, desc.clipLength);
    const ValueArrayConstant* bound = builder.constants().Values(values);

    ControllerDesc controllerDesc;
    MachineDesc machine;
    machine.states = {PlayState(100, 0)};
    controllerDesc.machines = {machine};
    for (uint32_t i = 0; i < desc.layers; ++i)
        controllerDesc.layers.push_back(LayerDesc());
    ControllerConstant* made = builder.Controller(controllerDesc);
    // ikPass may be shorter or longer than the layer list: layers past its end keep what the
    // builder gave them, and surplus entries are ignored.
    for (uint32_t i = 0; i < desc.layers && i < desc.ikPass.size(); ++i)
        made->m_LayerArray.Get()[i]->m_IKPass = desc.ikPass[i];
    // Runs after the IK flags are written, so the controller is validated in its final state.
    ValidateControllerConstant(*made, 1, 0);
    controller = made;

    // Fills every list up to one entry per bound value, with -1 where there is no curve;
    // m_IntIndex becomes all -1. Resizing can move the storage, so it comes before the data()
    // calls below.
    for (std::vector<int16_t>* index : {&m_Positions, &m_Quaternions, &m_Scales, &m_FloatIndex, &m_IntIndex})
        index->resize(bound->m_Count, -1);
    AnimationSetClip entry;
    entry.m_Clip = clip;
    entry.m_BoundCurveCount = ClipCurveCount(*clip);
    entry.m_ClipIndex = 0;
    entry.m_PositionIndex = m_Positions.data();
    entry.m_QuaternionIndex = m_Quaternions.data();
    entry.m_ScaleIndex = m_Scales.data();
    entry.m_FloatIndex = m_FloatIndex.data();
    entry.m_IntIndex = m_IntIndex.data();
    m_SetClips.push_back(entry);
    animationSet.m_ClipCount = 1;
    animationSet.m_Clips = m_SetClips.data();
    animationSet.m_LayerCount = desc.layers;
    animationSet.m_HasRootMotionCurves = desc.rootMotionCurves;
    const ValueArrayConstant* parameters = controller->m_Values.Get();
    // Without a value array the map is empty; otherwise each parameter starts as -1, unmapped.
    m_ParameterMap.assign(parameters != nullptr ? parameters->m_Count : 0, -1);
    animationSet.m_ParameterMap = m_ParameterMap.data();

    bindings.floatBindingCount = uint32_t(m_FloatBindings.size());
    bindings.floatBindings = m_FloatBindings.data();
    // This counts transform bindings, not single curves: it is compared with the transform's index
    // above.
    bindings.firstConstantTransformCurve = firstConstant;
    bindings.transformBindingCount = transformCount;
    bindings.transformBindings = m_TransformBindings.data();
    bindings.constantValueCount = uint32_t(m_ConstantValues.size());
    bindings.constantValues = m_ConstantValues.data();
    bindings.values = bound;
    bindings.animationSet = &animationSet;
}

} // namespace animatortest
