#pragma once
// The support pair of the options screen, sharing one per-install support
// code kept in the player preferences:
// - SupportMailButton composes a support mail (with diagnostics: the code,
//   made on first use, the progress figures, the save stores, recent log
//   lines and file listings) and hands it to the platform as a mail URL.
// - GiftButton looks for a reward file prepared for that code on the game's
//   server; when one is there it shows a gift, and a tap imports the file
//   into the saved progress, shows what was gained and forgets the code.
#include "game/frontend/menus/MenuButton.h"
#include <string>

namespace QuarnEngine
{
struct TextMesh;
struct WWW;
} // namespace QuarnEngine

namespace Game
{
struct TweenConfig;

// RFC 3986 percent-encoding of the text's UTF-8 bytes; the unreserved
// characters (letters, digits, "-", ".", "_", "~") stay as they are.
std::string EscapeUriData(const std::string& text);

struct SupportMailButton : MenuButton
{
    static constexpr int32_t maxBodyLength = 9800;

    bool includeDiagnostics;

    void Constructor();
    void OnEnable();
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);

    // The subject and body of the mail (creating the code when diagnostics
    // are on and there is none).
    void Compose(std::string& subject, std::string& body);
    // The body's length limit: a longer body is cut to the limit less the
    // marker's length and the marker appended.
    static void CutBody(std::string& body);
};

struct GiftButton : MenuButton
{
    QuarnEngine::Component* giftIcon;
    QuarnEngine::GameObject* punchObject;
    QuarnEngine::GameObject* pointsRow;
    QuarnEngine::TextMesh* pointsText;
    QuarnEngine::GameObject* goalsRow;
    QuarnEngine::TextMesh* goalsText;
    QuarnEngine::Component* highlight;
    QuarnEngine::TextMesh* messageText;
    mrt::String* baseUrl;
    SoundAsset* failSound;
    SoundAsset* successSound;
    QuarnEngine::GameObject* successEffectPrefab;
    mrt::ArrayOf<QuarnEngine::GameObject*>* idleObjects;
    int32_t state; // 0 idle, 1 downloading, 2 gift waiting, 3 result shown, 4 result fading
    float stateTime;
    QuarnEngine::WWW* download;
    TweenConfig* punchConfig;

    void Constructor();
    void OnEnable();
    void Update();
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
    void CheckForGift();
    void StartDownload();
    void Reset();
    void SetState(int32_t s)
    {
        state = s;
        stateTime = 0.0f;
    }
    bool get_HasGift() { return state == 2; }
};
} // namespace Game
