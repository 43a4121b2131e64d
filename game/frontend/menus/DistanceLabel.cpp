/*
 * Writes a rounded distance to a text mesh and supplies name-based comparisons for sorting and
 * searching. The label has one route to the screen: Refresh picks the source and rounds, SetValue
 * formats. The entry records answer CompareTo with a negative, zero or positive number, the two
 * named kinds sharing one helper, while NameMatch only tests for equality.
 */
#include "game/frontend/menus/DistanceLabel.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedText.h"
#include "game/StoredFieldChecks.h"
#include "game/services/AppManager.h"
#include "platform/runtime/MrtCollation.h"
#include "platform/runtime/MrtFormat.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/math/Mathf.h"

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
// The record's name against the other's, which must be of the same class.
template<class T>
int32_t CompareNames(T* self, mrt::Object* other)
{
    // IsInstance gives null for another class as well as for null, so both reach Checked instead
    // of getting a place in the order.
    T* entry = static_cast<T*>(mrt::IsInstance(other, mrt::GetClass<T>()));
    return mrt::corlib::StringCompare(self->name, Checked(entry)->name);
}

// The new-slot flag gives CompareTo its own virtual slot rather than replacing an inherited one.
constexpr uint16_t kVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kSerializable = mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable;
} // namespace

void DistanceLabel::SetValue(int32_t value)
{
    Checked(textMesh)->set_text(
        mrt::StringFormat1(mrt::StringNew(GameLiterals::kDistanceLabelFormat), mrt::Box(mrt::GetClass<int32_t>(), &value)));
}

void DistanceLabel::Refresh()
{
    if (showStored)
    {
        // A stored 1234.2 shows as 1235.
        SetValue(QE::Mathf::CeilToInt(AppManager::GetFloat(mrt::StringNew(GameLiterals::kBestDistanceKey))));
        return;
    }
    // With a step of 500, x = 1234 gives floor(2.468) = 2 and shows 1000; x = -1 gives -1 and
    // shows -500. The step must not be 0, as it is the divisor.
    const float x = get_transform()->get_position().x;
    SetValue(step * QE::Mathf::FloorToInt(x / float(step)));
}

int32_t NamedEntry::CompareTo(mrt::Object* other) { return CompareNames(this, other); }
int32_t NamedEntryAlt::CompareTo(mrt::Object* other) { return CompareNames(this, other); }

int32_t ObjectEntry::CompareTo(mrt::Object* other)
{
    auto* entry = static_cast<ObjectEntry*>(mrt::IsInstance(other, mrt::GetClass<ObjectEntry>()));
    // Null or another kind of object sorts before this entry.
    if (entry == nullptr)
        return 1;
    // Entries whose objects are gone go last, and equal among themselves, so
    // that a sort sees one consistent order.
    const bool alive = QE::Object::op_Implicit(object);
    const bool otherAlive = QE::Object::op_Implicit(entry->object);
    // One live and one gone entry give -1 one way round and 1 the other; two gone ones give 0.
    if (alive != otherAlive)
        return alive ? -1 : 1;
    if (!alive)
        return 0;
    // Both objects exist by now, so their names can be read.
    return mrt::corlib::StringCompare(object->get_name(), entry->object->get_name());
}

NameMatch* NameMatch::New(QE::Object* captured)
{
    auto* match = static_cast<NameMatch*>(mrt::ObjectNew(mrt::GetClass<NameMatch>()));
    match->captured = captured;
    return match;
}

bool NameMatch::Matches(QE::Object* candidate)
{
    // Both names are read on each call, so renaming the captured object changes what later
    // candidates match.
    return TextEquals(Checked(candidate)->get_name(), Checked(captured)->get_name());
}

MRT_CLASS(DistanceLabel, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "DistanceLabel")
{
    c.Field("textMesh", &DistanceLabel::textMesh, mrt::kFieldPublic, kNeeded);
    c.Field("step", &DistanceLabel::step);
    c.Field("showStored", &DistanceLabel::showStored);
    c.Method<&DistanceLabel::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&DistanceLabel::Start>("Start", mrt::kMethodPrivate);
    c.Method<&DistanceLabel::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&DistanceLabel::SetValue>("SetValue");
    c.Method<&DistanceLabel::Refresh>("Refresh");
}

MRT_CLASS(NamedEntry, mrt::Object, GameLiterals::kImage, "", "NamedEntry")
{
    c.TypeFlags(kSerializable);
    c.Field("name", &NamedEntry::name);
    c.Method<&NamedEntry::CompareTo>("CompareTo", kVirtual);
}

MRT_CLASS(NamedEntryAlt, mrt::Object, GameLiterals::kImage, "", "NamedEntryAlt")
{
    c.TypeFlags(kSerializable);
    c.Field("name", &NamedEntryAlt::name);
    c.Method<&NamedEntryAlt::CompareTo>("CompareTo", kVirtual);
}

MRT_CLASS(ObjectEntry, mrt::Object, GameLiterals::kImage, "", "ObjectEntry")
{
    c.TypeFlags(kSerializable);
    c.Field("object", &ObjectEntry::object);
    c.Method<&ObjectEntry::CompareTo>("CompareTo", kVirtual);
}

// No members to register; the entry makes the type itself known to the runtime under its name.
MRT_CLASS(ResourceSettingsAsset, QuarnEngine::ScriptableObject, GameLiterals::kImage, "", "ResourceSettingsAsset") {}

MRT_CLASS(PlainEntry, mrt::Object, GameLiterals::kImage, "", "PlainEntry") { c.TypeFlags(kSerializable); }

MRT_CLASS(NameMatch, mrt::Object, GameLiterals::kImage, "", "NameMatch")
{
    c.Field("captured", &NameMatch::captured);
    c.Method<&NameMatch::Matches>("Matches");
}
} // namespace Game
