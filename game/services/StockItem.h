#pragma once
// A consumable the player owns a number of and spends during a run. The
// number owned is stored under the object's name, so objects of one name
// share it; the uses of the current run are counted in memory and reported
// to analytics when the run is left.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct StockItem : QuarnEngine::MonoBehaviour
{
    int32_t UseCount;

    int32_t get_Count();
    void set_Count(int32_t value);
    // Through the class's virtual table: whether a use is possible now, and
    // the use itself.
    bool CanUse();
    void Apply();

    void Use();
    void ResetUses() { UseCount = 0; }
    void ReportUses();
};
} // namespace Game
