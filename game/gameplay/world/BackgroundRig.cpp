/*
 * Sizes a backdrop to the main camera's view, shifts it with the follower's height and scrolls
 * bands of cloned objects across it. Start runs Fit and then FillBands, and Update relies on the
 * range and bounds they leave behind. The clones are children of the rig, so each band works in
 * the rig's local units and moves along with it.
 */
#include "game/gameplay/world/BackgroundRig.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/gameplay/chase/CameraFollow.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/math/Mathf.h"

namespace Game
{
namespace QE = QuarnEngine;
using QE::Mathf;
using QE::Vector3;

void ScrollBand::Constructor()
{
    HalfWidth = 100.0f;
    MaxGap = 200.0f;
    MinY = 0.75f;
    MaxY = 0.75f;
    Speed = 100.0f;
    BandZ = -200.0f;
    Scale = 1.0f;
    Items = NewList<QE::Transform>();
}

// Scroll needs the bounds set here. Clones are added to Items without clearing it, so a second
// call would fill the band twice.
void ScrollBand::Fill(QE::Transform* parent)
{
    LeftBound = -0.5f - HalfWidth;
    RightBound = HalfWidth + 0.5f;
    // With a HalfWidth of 100 the start falls between -100.5 and -0.5 and the end between 0.5 and
    // 100.5, so a band with prefabs gets at least one object. Gaps of 100 to 200 allow at most
    // three.
    float x = Mathf::Lerp(-HalfWidth, 0.0f, QE::Random::get_value()) - 0.5f;
    const float end = Mathf::Lerp(0.0f, HalfWidth, QE::Random::get_value()) + 0.5f;
    // A band without prefabs stays empty.
    const int32_t count = Prefabs != nullptr ? int32_t(Prefabs->Length()) : 0;
    if (count == 0)
        return;
    while (end > x)
    {
        QE::Transform* prefab = Checked(Prefabs->Items()[QE::Random::Range(0, count)]);
        QE::Transform* clone = Checked(QE::Object::Instantiate(prefab));
        // The scale is set before the parent, so it is not taken as a local scale under the
        // stretched rig. The position is set after, because it is meant in the rig's units.
        clone->set_localScale(prefab->get_localScale() * Scale);
        clone->set_parent(parent);
        clone->set_localPosition(Vector3(x, QE::Random::Range(MinY, MaxY) - 0.5f, BandZ));
        ListAdd(Items, clone);
        const float gap = QE::Random::Range(HalfWidth, MaxGap);
        // Gaps that do not move on would fill the band for ever.
        if (!(gap > 0.0f))
            break;
        x += gap;
    }
}

void ScrollBand::Scroll(float deltaTime)
{
    for (int32_t i = 0; i < ListCount(Items); ++i)
    {
        QE::Transform* item = Checked(ListAt(Items, i));
        Vector3 local = item->get_localPosition();
        local.x -= Speed * deltaTime;
        // Adding the full width instead of jumping to the right bound keeps the overshoot, and
        // with it the spacing. With bounds of -100.5 and 100.5, an object at -101.5 moves to 99.5.
        // Only the left side wraps, so Speed must not be negative.
        if (local.x <= LeftBound)
            local.x += RightBound - LeftBound;
        item->set_localPosition(local);
    }
}

BackgroundRigStatics& BackgroundRig::Statics()
{
    return *mrt::StaticFields<BackgroundRigStatics>(mrt::GetClass<BackgroundRig>());
}

void BackgroundRig::Constructor()
{
    HeightFactor = 4.0f;
    Parallax = 0.1f;
}

void BackgroundRig::Start()
{
    // The rig must have its final scale before clones are attached, or rescaling it would stretch
    // them as well.
    Fit();
    FillBands();
}

void BackgroundRig::Fit()
{
    QE::Camera* camera = Checked(QE::Camera::get_main());
    QE::Transform* own = get_transform();
    own->set_parent(camera->get_transform());
    // At the camera's own position, so that the rig's world position can serve as the centre of
    // the view below.
    own->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
    const int64_t layerCount = Layers != nullptr ? Layers->Length() : 0;
    // Layers are detached while the rig is rescaled, so the new scale does not reach them through
    // their parent.
    for (int64_t i = 0; i < layerCount; ++i)
        Checked(Layers->Items()[i])->set_parent(nullptr);

    // One unit short of the far plane, so the backdrop is not clipped.
    const float f = camera->get_farClipPlane() - 1.0f;
    const Vector3 edge = camera->ViewportToWorldPoint(Vector3(0.0f, 0.5f, f));
    const Vector3 centre = own->get_position();
    // Half the view's width at that depth, from its centre to its left edge. It is measured along
    // world x, so the camera must not be turned sideways.
    const float w = Mathf::Abs(centre.x - edge.x);
    const float h = 2.0f * w / camera->get_aspect();
    own->set_localScale(Vector3(2.0f * w, h * HeightFactor, 1.0f));

    // The entries need no second null check, as the detaching loop has checked each one.
    for (int64_t i = 0; i < layerCount; ++i)
        Layers->Items()[i]->set_parent(own);
    // Half of the height that exceeds the view. With w 80 and an aspect of 1.6, h is 100; a
    // HeightFactor of 4 gives a scale of 160 by 400 and a range of 150. A HeightFactor below 1
    // would make the range negative and turn the limits in Update around.
    VerticalRange = h * (HeightFactor - 1.0f) * 0.5f;
    own->set_localPosition(Vector3(0.0f, -VerticalRange, f));
    own->set_localRotation(QE::Quaternion::get_identity());
}

void BackgroundRig::FillBands()
{
    if (Bands == nullptr)
        return;
    for (int64_t i = 0; i < Bands->Length(); ++i)
        Checked(Bands->Items()[i])->Fill(get_transform());
}

void BackgroundRig::Update()
{
    QE::Transform* own = get_transform();
    // Without a camera follower the rig stays at its fitted height.
    if (CameraFollow* follower = CameraFollow::get_Instance(); QE::Object::op_Implicit(follower))
    {
        // With a range of 150 and a Parallax of 0.1, a follower at y -500 puts the rig at -100,
        // while one at 0 or higher leaves it at -150.
        const float y = Mathf::Clamp(-VerticalRange - follower->get_transform()->get_position().y * Parallax,
                                     -VerticalRange, VerticalRange);
        Vector3 local = own->get_localPosition();
        local.y = y;
        own->set_localPosition(local);
    }
    if (Bands == nullptr)
        return;
    const float dt = QE::Time::get_deltaTime();
    for (int64_t i = 0; i < Bands->Length(); ++i)
        Checked(Bands->Items()[i])->Scroll(dt);
}

MRT_LIST_INSTANCE(QuarnEngine::Transform*)

MRT_CLASS(ScrollBand, mrt::Object, GameLiterals::kImage, "", "ScrollBand")
{
    // These fields are rebuilt by Constructor and Fill, so they are not saved with the settings.
    constexpr uint16_t kRunTime = mrt::kFieldPublic | mrt::kFieldNotSerialized;
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Prefabs", &ScrollBand::Prefabs);
    c.Field("HalfWidth", &ScrollBand::HalfWidth);
    c.Field("MaxGap", &ScrollBand::MaxGap);
    c.Field("MinY", &ScrollBand::MinY);
    c.Field("MaxY", &ScrollBand::MaxY);
    c.Field("Speed", &ScrollBand::Speed);
    c.Field("BandZ", &ScrollBand::BandZ);
    c.Field("Scale", &ScrollBand::Scale);
    c.Field("Items", &ScrollBand::Items, kRunTime);
    c.Field("LeftBound", &ScrollBand::LeftBound, kRunTime);
    c.Field("RightBound", &ScrollBand::RightBound, kRunTime);
    c.Method<&ScrollBand::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ScrollBand::Fill>("Fill");
    c.Method<&ScrollBand::Scroll>("Scroll");
}

MRT_CLASS(BackgroundRig, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "BackgroundRig")
{
    c.Field("HeightFactor", &BackgroundRig::HeightFactor);
    c.Field("Parallax", &BackgroundRig::Parallax);
    c.Field("Bands", &BackgroundRig::Bands);
    c.Field("Layers", &BackgroundRig::Layers);
    // Not serialized, because Fit derives it from the camera at every Start.
    c.Field("VerticalRange", &BackgroundRig::VerticalRange, mrt::kFieldPublic | mrt::kFieldNotSerialized);
    c.StaticField("Instance", &BackgroundRigStatics::Instance);
    c.Method<&BackgroundRig::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&BackgroundRig::get_Instance>("get_Instance", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&BackgroundRig::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&BackgroundRig::Start>("Start", mrt::kMethodPrivate);
    c.Method<&BackgroundRig::Update>("Update", mrt::kMethodPrivate);
    c.Method<&BackgroundRig::Fit>("Fit");
    c.Method<&BackgroundRig::FillBands>("FillBands");
}
} // namespace Game
