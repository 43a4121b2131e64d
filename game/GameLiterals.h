#pragma once
// The game's fixed texts: the image its classes live in, log messages, ids
// and keys. Every game class and the content builder read them from here.

namespace GameLiterals
{
// The image of the game's managed classes.
inline constexpr const char* kImage = "Assembly-CSharp.dll";

// Tween library messages; each is followed by the text of the tween or
// property it is about.
inline constexpr const char* kTweenInvalid = "Tween not added, it is not valid: ";
inline constexpr const char* kTweenAlreadyAdded = "Tween not added, it is already registered: ";
inline constexpr const char* kTweenDuplicateRejected = "Tween not added, a running tween animates the same property: ";
inline constexpr const char* kTweenInvalidAfterDuplicates = "Tween not added, it is no longer valid after removing duplicate properties: ";
inline constexpr const char* kTweenTargetGone = "Tween target is gone; the tween is removed";
inline constexpr const char* kTweenPropertyInvalidTarget = "Tween property does not fit the target: ";
inline constexpr const char* kTweenPropertyDuplicate = "Tween property already present: ";
inline constexpr const char* kTweenGroupEndlessEntry = "An endless tween cannot join a tween group";

// The shader colour-property names a material colour property animates: a
// fixed prefix and the selector's name. The interface tint is value 4.
inline constexpr const char* kMaterialColorPrefix = "_";
inline constexpr const char* kMaterialColorNames[5] = {"Color", "SpecColor", "Emission", "ReflectColor", "TintColor"};

// Contact geometry: a moving body whose centre sits on a segment end has no
// direction towards it.
inline constexpr const char* kContactBodyOnPoint = "Contact test skipped: the body's centre lies on a segment end point";

// Object pool messages. A despawned child of an inactive parent stays where
// it is: the warning is joined from these, the object's and the parent's name.
inline constexpr const char* kPoolChildOfInactiveA = "Object pool: \"";
inline constexpr const char* kPoolChildOfInactiveB = "\" is despawned under its inactive parent \"";
inline constexpr const char* kPoolChildOfInactiveC = "\" and stays attached to it";
// A redirection of a key the pool has never served: fixed text, key name,
// fixed text, prefab name.
inline constexpr const char* kPoolNoPoolForKeyA = "Object pool: no pool for \"";
inline constexpr const char* kPoolNoPoolForKeyB = "\" to redirect to \"";
// The message sent to an instance as it is despawned.
inline constexpr const char* kPoolDespawnMessage = "OnDespawn";
} // namespace GameLiterals
