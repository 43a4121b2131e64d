#pragma once
// The run's score display: the running total cut down to tens, flashed when
// points come in; the latest scoring event as a label with a pop and its
// points below it, held for a while, after which the points fly off and fade
// and show the points of the whole series. A class-wide switch suppresses the
// event display while a notice is on screen.
#include "game/frontend/TweenConfig.h"
#include "scriptapi/engine/RenderingBindings.h"
#include "scriptapi/text/TextMeshBindings.h"

namespace Game
{
struct ScoreBannerStatics
{
    bool suppressed;
};

struct ScoreBanner : QuarnEngine::MonoBehaviour
{
    // Settings.
    QuarnEngine::TextMesh* scoreText;
    QuarnEngine::Color baseColor;
    QuarnEngine::Color flashColor;
    float flashDuration;
    float holdTime;
    QuarnEngine::Vector3 bonusBasePosition;
    QuarnEngine::Vector3 bonusFlyOffset;
    // Kept for the stored layout; the banner does not read it.
    int32_t unusedValue;
    QuarnEngine::TextMesh* labelText;
    QuarnEngine::TextMesh* bonusText;

    // Run-time state.
    float flashTimer;
    QuarnEngine::Material* scoreMaterial;
    QuarnEngine::Material* labelMaterial;
    QuarnEngine::Color labelColor;
    QuarnEngine::Color labelClearColor;
    float holdTimer;
    float lastPoints;
    int32_t seriesCount;
    float lastValue;
    TweenConfig* popConfig;

    static ScoreBannerStatics& Statics();
    static bool get_Suppressed() { return Statics().suppressed; }
    static void set_Suppressed(bool value) { Statics().suppressed = value; }

    void Constructor();
    void Start();
    void Update();

    // The total floored to tens; a flash restarts the flash timer.
    void SetScore(bool flash, float total);
    // Shows a scoring event unless suppressed, or unless it has fewer points
    // than the event on display and a different label.
    void ShowEvent(int32_t count, mrt::String* label, float points);
    void ResetCount() { seriesCount = 0; }
    // Ends the event display at once.
    void Clear();
    // Empties all three texts.
    void ClearAll();

private:
    // The instanced material of the text's renderer.
    static QuarnEngine::Material* MaterialOf(QuarnEngine::TextMesh* text);
};
} // namespace Game
