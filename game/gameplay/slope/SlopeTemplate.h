#pragma once
// The shape of a stretch of terrain: a weighted template the slope draws from
// its bag, and the generator that samples one sine-shaped segment of it.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct PlacementRule;

struct SlopeTemplate : QuarnEngine::MonoBehaviour
{
    mrt::String* Id;
    int32_t Weight;
    float MinDistance;
    float MinRun;
    int32_t MinSteps;
    int32_t MaxSteps;
    float MinAmplitude;
    float MaxAmplitude;
    float SpanDegrees;
    float StartDegrees;
    PlacementRule* PropRule;
    int32_t PropFlags;
    bool ReserveClearance;
    // Goal flags a mission reads off the templates of the playing slope.
    int32_t GoalFlags;

    // The most samples of one segment (a following slope's leader must have
    // its ground that far ahead), and the most copies of the template in its
    // slope's bag (each a list entry).
    static constexpr int32_t kMaxSteps = 1000;
    static constexpr int32_t kMaxWeight = 1000;

    void Constructor();
    // Checks the stored sizes a slope makes of the template as it takes it
    // up (a world's templates are assets no scene wakes): a segment takes
    // MinSteps to MaxSteps samples, at least one and no fewer at most than
    // at least, and the bag holds Weight copies. A value past them is damage
    // of the template's file and reads as the default; the values kept pass
    // again, so a template is named once.
    void CheckStoredSizes();
    // Whether the template may be chosen at this run distance.
    bool IsAvailable(int32_t distance) const { return float(distance) >= MinDistance; }
};

// Samples one segment: Steps samples from Origin, a sine of Span radians
// starting at StartAngle, scaled by Amplitude.
struct SegmentGenerator
{
    QuarnEngine::Vector3 Origin;
    float Amplitude;
    float Span;
    float StartAngle;
    float StepLength;
    int32_t Steps;
    int32_t StartSample;
    int32_t Current;
    SlopeTemplate* Template;

    // The point of step Current.
    QuarnEngine::Vector3 GetPoint() const;
};
} // namespace Game
