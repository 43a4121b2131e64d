#pragma once
// The summary's list of the statistics the last run improved: one row per
// statistic of the run's statistics board whose value rose above its value
// before the run (and above 1), at most a set number of rows, bottom-aligned.
// A row shows the value and, after it, the statistic's name, placed after
// the value's digits and thousands separators.
#include "game/frontend/menus/MenuPanel.h"
#include "game/ManagedChecks.h"
#include "game/frontend/menus/ShadowText.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct TrackedStat;
struct RecordList;

struct RecordRow : QuarnEngine::MonoBehaviour
{
    ShadowText* NameLabel;
    ShadowText* ValueLabel;
    float NameBaseX;
    float DigitWidth;
    float GroupWidth;
    TrackedStat* Entry;

    void Constructor();
    void SetEntry(TrackedStat* entry);
    TrackedStat* get_Entry() { return Entry; }
    // Where the name goes after a value: each digit and each thousands
    // separator takes its width.
    static float NameX(float baseX, float digitWidth, float groupWidth, int32_t value);
};

struct RecordListStatics
{
    RecordList* Instance;
};

struct RecordList : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Transform* RowContainer;
    RecordRow* RowPrefab;
    QuarnEngine::Transform* FirstRowAnchor;
    float RowSpacing;
    int32_t MaxRows;
    MenuPanel* Panel;
    mrt::corlib::List<RecordRow*>* Rows;

    static RecordListStatics& Statics();
    static RecordList* get_Instance() { return Statics().Instance; }
    void Constructor();
    void Awake() { Statics().Instance = this; }
    bool get_IsShown() { return Checked(Panel)->get_IsShown(); }
    bool Show();
    void Hide() { Checked(Panel)->Hide(); }
    void AddRow(TrackedStat* entry, QuarnEngine::Vector3 offset);
};

// Two small switches and a holder of two references.
struct TwoStateSwitch : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GameObject* OnObject;
    QuarnEngine::GameObject* OffObject;
    QuarnEngine::GameObject* ContentPrefab;
    bool Value;

    void Start() { Apply(); }
    void Apply();
    bool get_Value() { return Value; }
    void set_Value(bool value)
    {
        Value = value;
        Apply();
    }
    QuarnEngine::GameObject* SpawnContent();
};

struct TwoStateSwitchB : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GameObject* OnObject;
    QuarnEngine::GameObject* OffObject;
    QuarnEngine::GameObject* ExtraObject;
    bool Value;
    QuarnEngine::Object* Data;

    void Start() { Apply(); }
    void Apply();
    void set_Value(bool value)
    {
        Value = value;
        Apply();
    }
    QuarnEngine::Object* get_Data() { return Data; }
    void set_Data(QuarnEngine::Object* value) { Data = value; }
    void SetExtraVisible(bool visible);
};

struct DataHolder : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Object* First;
    QuarnEngine::Object* Second;
};
} // namespace Game
