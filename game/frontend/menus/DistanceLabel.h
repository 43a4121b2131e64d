#pragma once
// A number on a text mesh in the world: its own x rounded down to a
// multiple of the step, or the stored best distance rounded up. With it, the
// small records that other code sorts or searches by name: two name-ordered
// records, a record ordered by its engine object's name (objects that no
// longer exist last), a settings asset, a plain record and the name-match
// predicate of the shared-asset searches.
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/text/TextMeshBindings.h"

namespace Game
{
struct DistanceLabel : QuarnEngine::MonoBehaviour
{
    // Settings.
    QuarnEngine::TextMesh* textMesh;
    int32_t step;
    bool showStored;

    void Constructor() { step = 500; }
    // At start, and again whenever the pool places the label anew.
    void Start() { Refresh(); }
    void OnEnable() { Refresh(); }
    void SetValue(int32_t value);
    void Refresh();
};

// Ordered by name through the culture-aware comparison; the other record
// must be of the same kind.
struct NamedEntry : mrt::Object
{
    mrt::String* name;

    int32_t CompareTo(mrt::Object* other);
};
struct NamedEntryAlt : mrt::Object
{
    mrt::String* name;

    int32_t CompareTo(mrt::Object* other);
};

// Ordered by the name of its engine object, entries whose objects no longer
// exist last; after none or another kind.
struct ObjectEntry : mrt::Object
{
    QuarnEngine::Object* object;

    int32_t CompareTo(mrt::Object* other);
};

struct ResourceSettingsAsset : QuarnEngine::ScriptableObject
{
};

struct PlainEntry : mrt::Object
{
};

// Matches a candidate whose name equals the captured object's name, code
// unit for code unit.
struct NameMatch : mrt::Object
{
    QuarnEngine::Object* captured;

    static NameMatch* New(QuarnEngine::Object* captured);
    bool Matches(QuarnEngine::Object* candidate);
};
} // namespace Game
