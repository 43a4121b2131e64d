#pragma once
// The managed assembly of the scripting API's classes.
inline constexpr const char* kQuarnEngineImage = "QuarnEngine.dll";

// Method attributes of the overrides of System.Object's virtual members.
#include "platform/runtime/Mrt.h"
inline constexpr uint16_t kManagedOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
inline constexpr uint16_t kManagedPrivate = mrt::kMethodPrivate | mrt::kMethodHideBySig;
inline constexpr uint16_t kManagedSpecial = mrt::kMethodPublic | mrt::kMethodHideBySig | mrt::kMethodSpecialName;
