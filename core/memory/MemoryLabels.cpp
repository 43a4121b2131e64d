#include "core/memory/MemoryLabels.h"

static_assert(kMemLabelID_NewDelete == 2 && kMemLabelID_Manager == 6 && kMemLabelID_BaseObject == 43 &&
              kMemLabelID_DynamicArray == 61 && kMemLabelID_PoolAlloc == 65 && kMemLabelID_TempAlloc == 94 &&
              kMemLabelID_TempJobAlloc == 96 && kMemLabelID_TempOverflow == 97 && kMemLabelID_SketchUp == 109,
              "label IDs");

// The identifiers are constant-initialised to their IDs, so a label read by a
// static initialiser before the manager exists is already valid;
// InitializeMemoryLabelIDs assigns the same values again, once: later calls
// (lazy start-up paths call it too) must not write the identifiers while other
// threads read them.
#define QUARN_DEFINE_LABEL(name) MemLabelIdentifier kMem##name = kMemLabelID_##name;
QUARN_MEMORY_LABELS(QUARN_DEFINE_LABEL)
#undef QUARN_DEFINE_LABEL

void InitializeMemoryLabelIDs()
{
    static const bool assigned = [] {
        int id = 0;
#define QUARN_ASSIGN_LABEL(name) kMem##name = id++;
        QUARN_MEMORY_LABELS(QUARN_ASSIGN_LABEL)
#undef QUARN_ASSIGN_LABEL
        return true;
    }();
    (void)assigned;
}

const char* GetMemoryLabelName(MemLabelIdentifier label)
{
    static const char* const names[] = {
#define QUARN_LABEL_NAME(name) #name,
        QUARN_MEMORY_LABELS(QUARN_LABEL_NAME)
#undef QUARN_LABEL_NAME
    };
    if (label < 0 || label >= kMemLabelCount)
        return "Custom";
    return label == kMemLabelID_Reserved91 ? "" : names[label];
}
