/*
 * Runs two linked buttons: one composes a support mail and the other fetches and imports a reply
 * to it. SupportMailButton creates and stores a support code when it sends diagnostics. GiftButton
 * stays idle until that code exists, then asks a server under it, offers what arrives, and on a
 * tap imports it as a save. A successful import deletes the code, which ends the exchange until
 * another mail makes a new one. The helpers at the top escape, fill, count and group the texts.
 */
#include "game/frontend/menus/SupportButtons.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ObjectChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/InterfaceSound.h"
#include "game/frontend/menus/MenuHelpers.h"
#include "game/services/AppManager.h"
#include "game/services/AppVersion.h"
#include "game/services/DebugConsole.h"
#include "game/services/FileStore.h"
#include "game/services/GameLog.h"
#include "game/services/ICloudBinding.h"
#include "game/services/InstanceUtils.h"
#include "game/services/MissionManager.h"
#include "game/services/RankManager.h"
#include "game/services/SaveData.h"
#include "game/services/SoundAsset.h"
#include "game/services/StoredPreferences.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "scriptapi/net/WWW.h"
#include "scriptapi/text/TextMeshBindings.h"
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <fnmatch.h>
#include <string>
#include <vector>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;
using MenuSteps::SetActiveIfAny;

// Works on UTF-8 bytes, so a character outside ASCII becomes several escapes: a space gives %20
// and é, the bytes C3 A9, gives %C3%A9. Letters, digits and the four marks - . _ ~ pass unchanged.
std::string EscapeUriData(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The bytes are read as unsigned; a signed one from 0x80 up would be negative and give a
    // negative index into kHex.
    for (unsigned char c : text)
    {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved)
            out += char(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

namespace
{
// A null managed string becomes an empty one, so callers can append the result without a check.
std::string Utf8(mrt::String* text) { return text != nullptr ? ToUtf8(text) : std::string(); }

// The code made below, once per install (another stored value is damage:
// a new code replaces it).
std::string SupportCode() { return StoredPreferenceCode(L::kSupportCodeKey, 8, ""); }

// "{0}" and "{1}" of the format filled in.
std::string Fill(const std::string& format, const std::string& first, const std::string& second)
{
    std::string out;
    for (size_t i = 0; i < format.size(); ++i)
    {
        // The third character is checked for existence before it is read, so a format ending in an
        // open brace is copied as it stands.
        if (format[i] == '{' && i + 2 < format.size() && format[i + 2] == '}' &&
            (format[i + 1] == '0' || format[i + 1] == '1'))
        {
            // Inserted text is not scanned again, so a "{1}" inside the first value stays as it
            // is. The extra step of 2 and the loop's own step pass over the three characters: "{0}
            // v{1}" with "A" and "2" gives "A v2".
            out += format[i + 1] == '0' ? first : second;
            i += 2;
        }
        else
            out += format[i];
    }
    return out;
}

std::string StoreText(SaveData* store) { return store != nullptr ? Utf8(store->Describe()) : std::string(); }

void AppendStores(std::string& body, const char* label, StoreDictionary* stores)
{
    // A null collection adds nothing, and the label is repeated before each store.
    for (int32_t i = 0; stores != nullptr && i < stores->get_Count(); ++i)
        body += label + StoreText(stores->ValueAt(i));
}

// The number in groups of three digits.
std::string Grouped(int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Goes from right to left so that an insertion does not shift the positions still to come. For
    // 1234567 the separator goes in at 4 and then at 1, giving the groups 1, 234 and 567; 123
    // starts at 0 and gets none.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(size_t(i), L::kGiftPointsGroupSeparator);
    return (value < 0 ? "-" : "") + digits;
}

QE::Material* MaterialOf(QE::TextMesh* text)
{
    return Checked(Checked(text)->GetComponent<QE::Renderer>())->get_material();
}

void ShowText(QE::TextMesh* text, const std::string& value)
{
    Checked(text)->set_text(ManagedText(value));
    text->get_gameObject()->SetActive(true);
}

// The scale is given as relative to the present one, and the punch lasts half a second.
void Punch(QE::Transform* target, float amount)
{
    TweenManager::To(target, 0.5f, TweenConfig::New()->Scale(amount, true)->SetEaseType(EaseType::Punch));
}

constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
constexpr uint16_t kPrivateState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
} // namespace

// ---------------------------------------------------------------------------
// SupportMailButton

void SupportMailButton::Constructor()
{
    MenuButton::Constructor();
    hitHalfWidth = 2.0f;
    order = -1;
    includeDiagnostics = true;
}

void SupportMailButton::OnEnable()
{
    // A touch punches this scale, so a button disabled in the middle of a punch has to be put back
    // to full size.
    get_transform()->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
    MenuButton::OnEnable();
}

namespace
{
// The byte length of the UTF-8 character at the start of text and its
// length in the managed string's characters (UTF-16 units: two for a
// character beyond the basic plane). A byte that starts no whole sequence
// decodes to one replacement character.
size_t NextCharacter(const unsigned char* text, size_t left, size_t* units)
{
    const unsigned char lead = text[0];
    // The lead byte tells the length: 0xE2 shifted by 4 is 0xE, so 3 bytes; 0xF0 shifted by 3 is
    // 0x1E, so 4 bytes. A continuation byte such as 0x82 fits no case and gives 0.
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // The length is compared with the bytes left before any of them is read, so a sequence broken
    // off at the end of the text is not read past it.
    bool whole = length != 0 && length <= left;
    for (size_t i = 1; whole && i < length; ++i)
        whole = (text[i] & 0xC0) == 0x80;
    *units = whole && length == 4 ? 2 : 1;
    // At least 1 even for a damaged byte, which is what lets the loops of CharacterCount and
    // CutBody reach their end.
    return whole ? length : 1;
}

size_t CharacterCount(const std::string& text)
{
    size_t count = 0, units = 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size(); count += units)
        at += NextCharacter(bytes + at, text.size() - at, &units);
    return count;
}
} // namespace

void SupportMailButton::CutBody(std::string& body)
{
    // Counted and cut in characters, between whole characters: a
    // character beyond the basic plane is kept or dropped whole.
    if (CharacterCount(body) <= size_t(maxBodyLength))
        return;
    const std::string marker = L::kSupportTruncated;
    // Room for the marker is taken off beforehand, so the cut body and marker together stay within
    // maxBodyLength. The subtraction is unsigned: maxBodyLength must not be smaller than the
    // marker's length.
    const size_t keep = size_t(maxBodyLength) - CharacterCount(marker);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(body.data());
    size_t at = 0, count = 0, units = 0;
    while (at < body.size())
    {
        const size_t length = NextCharacter(bytes + at, body.size() - at, &units);
        // With room for 90 units and 89 used, a character of two units no longer fits, so the cut
        // falls before it and the body ends one unit short.
        if (count + units > keep)
            break;
        count += units;
        at += length;
    }
    body.resize(at);
    body += marker;
}

// Fills both strings anew. Without diagnostics the body stays empty and no support code is made;
// otherwise the order is code, rank, coins, cloud state, stores and log, then the cut, then the
// file lists and the closing text.
void SupportMailButton::Compose(std::string& subject, std::string& body)
{
    const std::string version = Utf8(AppVersion::Get());
    body.clear();
    if (!includeDiagnostics)
    {
        subject = Fill(L::kFeedbackSubjectFormat, L::kGameTitle, version);
        return;
    }
    std::string code = SupportCode();
    if (code.empty())
    {
        char text[16];
        // The cast to unsigned makes a negative number print as eight hex digits too: -1 gives
        // FFFFFFFF and 255 gives 000000FF. The fixed width matches the length of 8 that
        // SupportCode asks for.
        std::snprintf(text, sizeof text, "%08X", uint32_t(QE::Random::Range(INT32_MIN, INT32_MAX)));
        code = text;
        // Storing the code keeps it the same in later mails and is also what makes GiftButton
        // start asking for a reply.
        QE::PlayerPrefs::SetString(ManagedText(L::kSupportCodeKey), ManagedText(code));
    }
    subject = Fill(L::kSupportSubjectFormat, L::kGameTitle, version);

    FileStore* files = FileStore::get_Instance();
    RankManager* ranks = RankManager::get_Instance();
    body += L::kSupportCodeLabel + code;
    // A missing rank manager is reported as rank 0, and a missing file store below as no cloud, so
    // the mail can be composed without either.
    body += L::kSupportRankLabel + std::to_string(ranks != nullptr ? ranks->get_Rank() : 0);
    body += L::kSupportCoinsLabel + std::to_string(AppManager::get_Coins());
    body += std::string(L::kSupportCloudLabel) +
            (files != nullptr && FileStore::CallIsCloudAvailable(files) ? "true" : "false");
    body += L::kSupportMainStoreLabel + StoreText(AppManager::get_MainStore());
    AppendStores(body, L::kSupportDeviceStoreLabel, AppManager::get_DeviceStores());
    AppendStores(body, L::kSupportDeferredStoreLabel, AppManager::get_DeferredStores());
    if (TextList* lines = DebugConsole::get_Lines(); lines != nullptr && lines->size > 0)
    {
        body += L::kSupportLogHeading;
        for (int32_t i = 0; i < lines->size; ++i)
            body += L::kSupportLogLine + Utf8(lines->items->Items()[i]);
    }
    // Cuts only what has been added so far, the part with stores and log lines of open length. The
    // file names and the closing text that follow are not counted against the limit.
    CutBody(body);

    // The save files of the cache folder, by name.
    try
    {
        const std::string cache = Utf8(QE::Application::get_temporaryCachePath());
        // Collected first and appended after the loop, so a listing that throws halfway adds only
        // the failure text and no partial list.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(cache))
        {
            const std::string name = entry.path().filename().string();
            if (fnmatch(L::kSaveFilePattern, name.c_str(), 0) == 0)
                names.push_back(name);
        }
        // A directory iterator gives no fixed order; sorting makes the list the same for the same
        // files.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            body += L::kSupportCacheFileLabel + name;
    }
    catch (const std::exception& failure)
    {
        // An unreadable or missing cache folder is noted in the mail instead of keeping it from
        // being sent.
        body += L::kSupportCacheListFailed + std::string(failure.what());
    }
    // Cloud documents not yet downloaded.
    if (files != nullptr && FileStore::CallIsCloudDownloadPending(files))
    {
        // A null list means the listing failed and is noted as such below; an empty one adds
        // nothing.
        if (StoredFileList* list = FileStore::CallListFiles(files, ManagedText(L::kSaveFilePattern)))
            for (int32_t i = 0; i < list->size; ++i)
            {
                // Reduced to the last part of the path, the name by which the cloud is asked and
                // which the mail shows.
                const std::string name = std::filesystem::path(Utf8(list->items->Items()[i]->Path)).filename().string();
                if (!ICloudBinding::IsDownloaded(ManagedText(name)))
                    body += L::kSupportCloudFileLabel + name;
            }
        else
            body += L::kSupportCloudListFailed + std::string("no listing");
    }
    body += L::kSupportClosing;
}

void SupportMailButton::OnTouchDown(QE::Vector3)
{
    std::string subject, body;
    Compose(subject, body);
    // Subject and body are escaped separately and the prefix and separator are not, so an
    // ampersand or line break in the text cannot be taken for part of the address's own structure.
    const std::string url = L::kSupportMailPrefix + EscapeUriData(subject) + L::kSupportMailSeparator + EscapeUriData(body);
    Punch(get_transform(), 1.25f);
    QE::Application::OpenURL(ManagedText(url));
    Click();
}

// ---------------------------------------------------------------------------
// GiftButton

void GiftButton::Constructor()
{
    MenuButton::Constructor();
    hitHalfWidth = 2.0f;
    order = -1;
    baseUrl = ManagedText(L::kGiftBaseUrl);
    // Shared by the punch when a gift arrives and the one after a successful import.
    punchConfig = TweenConfig::New()->Scale(0.25f, true)->SetEaseType(EaseType::Punch);
}

void GiftButton::OnEnable()
{
    // Either branch of the check goes through Reset, so each enable starts from the idle look,
    // whatever state the button was disabled in.
    CheckForGift();
    MenuButton::OnEnable();
}

void GiftButton::CheckForGift()
{
    // Without a stored code there is nothing to ask for. Update calls this again after 5 seconds
    // in state 0, so a code made in the meantime is picked up without a new enable.
    if (SupportCode().empty())
        Reset();
    else
        StartDownload();
}

void GiftButton::StartDownload()
{
    Reset();
    // The reply rewrites the saved progress: only an authenticated server is
    // asked, and the code is escaped into the address.
    const std::string base = Utf8(baseUrl);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. It is case-sensitive, and a null or empty base fails it too. Reset has already set
    // state 0, so the check is repeated after the idle wait.
    if (base.rfind("https://", 0) != 0)
    {
        LogError(L::kGiftInsecureBase);
        return;
    }
    auto* request = static_cast<QE::WWW*>(mrt::ObjectNew(mrt::GetClass<QE::WWW>()));
    request->Constructor(ManagedText(base + EscapeUriData(SupportCode())));
    // Set before state 1 begins, because Update treats a null download in that state as an error.
    download = request;
    SetState(1);
}

// Returns to the idle look: everything belonging to a gift or its message is hidden, the idle
// objects are shown and the state becomes 0. Parts not assigned in the scene are skipped.
void GiftButton::Reset()
{
    SetActiveIfAny(Exists(giftIcon) ? giftIcon->get_gameObject() : nullptr, false);
    SetActiveIfAny(Exists(highlight) ? highlight->get_gameObject() : nullptr, false);
    SetActiveIfAny(punchObject, false);
    SetActiveIfAny(Exists(messageText) ? messageText->get_gameObject() : nullptr, false);
    SetActiveIfAny(pointsRow, false);
    SetActiveIfAny(goalsRow, false);
    SetActiveIfAny(Exists(pointsText) ? pointsText->get_gameObject() : nullptr, false);
    SetActiveIfAny(Exists(goalsText) ? goalsText->get_gameObject() : nullptr, false);
    for (int64_t i = 0; idleObjects != nullptr && i < idleObjects->Length(); ++i)
        SetActiveIfAny(idleObjects->Items()[i], true);
    SetState(0);
}

// Steps through the states by time: 0 idle, 1 waiting for the download, 2 gift ready, 3 message
// shown, 4 message fading. State 1 leads to 2 or back to 0, a tap leads from 2 to 3, and 4 ends in
// 0.
void GiftButton::Update()
{
    stateTime += QE::Time::get_deltaTime();
    switch (state)
    {
    case 0:
        if (stateTime >= 5.0f)
            CheckForGift();
        break;
    case 1:
    {
        if (download == nullptr)
        {
            LogError(L::kGiftNoDownload);
            Reset();
            break;
        }
        // Checked on each frame without blocking; error and content are read only once the request
        // is done.
        if (!download->get_isDone())
            break;
        mrt::String* error = download->get_error();
        const std::string text = download->get_size() > 0 ? Utf8(download->get_text()) : std::string();
        // An error, an empty reply and a reply containing the marker all count as no gift and lead
        // back to idle, from where the next request follows after 5 seconds.
        if ((error != nullptr && error->length > 0) || download->get_size() < 1 ||
            text.find(L::kGiftNoneMarker) != std::string::npos)
        {
            Reset();
            break;
        }
        SetActiveIfAny(Exists(giftIcon) ? giftIcon->get_gameObject() : nullptr, true);
        SetActiveIfAny(Exists(highlight) ? highlight->get_gameObject() : nullptr, true);
        if (Exists(punchObject))
            TweenManager::To(punchObject->get_transform(), 0.5f, punchConfig);
        for (int64_t i = 0; idleObjects != nullptr && i < idleObjects->Length(); ++i)
            SetActiveIfAny(idleObjects->Items()[i], false);
        SetState(2);
        break;
    }
    case 3:
        // The message stands for 4 seconds, then turns transparent while the punched object
        // shrinks to nothing.
        if (stateTime >= 4.0f)
        {
            if (Exists(messageText))
                TweenManager::To(MaterialOf(messageText), 0.5f,
                                 TweenConfig::New()->MaterialColor(QE::Color(1.0f, 1.0f, 1.0f, 0.0f),
                                                                   MaterialColorName::Color, false));
            if (Exists(punchObject))
                TweenManager::To(punchObject->get_transform(), 0.5f,
                                 TweenConfig::New()->Scale(QE::Vector3(0.0f, 0.0f, 0.0f), false));
            SetState(4);
        }
        break;
    case 4:
        // The wait equals the half second of the two tweens started in state 3. Any remainder is
        // ended before Reset, so it cannot go on changing the colour or scale afterwards.
        if (stateTime >= 0.5f)
        {
            if (Exists(messageText))
                TweenManager::KillAllTweensWithTarget(MaterialOf(messageText));
            if (Exists(punchObject))
                TweenManager::KillAllTweensWithTarget(punchObject->get_transform());
            Reset();
        }
        break;
    // State 2 lands here: a ready gift has no time limit and waits for the touch.
    default:
        break;
    }
}

void GiftButton::OnTouchDown(QE::Vector3)
{
    // Touches count only while a gift is ready, so a second tap during the message cannot import
    // again.
    if (state != 2)
        return;
    MissionManager* missions = MissionManager::get_Instance();
    // Both totals are taken before the import, since the gain is shown as a difference: 1200 coins
    // before and 1700 after show 500.
    const int32_t coinsBefore = AppManager::get_Coins();
    const int32_t goalsBefore = missions != nullptr ? missions->get_ClaimedCount() : 0;
    // The bytes are fetched before the request is let go in the next line. Without a request or
    // bytes the import is not tried and the failure branch runs.
    mrt::ArrayOf<uint8_t>* bytes = download != nullptr ? download->get_bytes() : nullptr;
    download = nullptr;
    const bool imported = bytes != nullptr && AppManager::ImportSave(bytes);
    auto hideGift = [&] {
        SetActiveIfAny(Exists(giftIcon) ? giftIcon->get_gameObject() : nullptr, false);
        SetActiveIfAny(Exists(highlight) ? highlight->get_gameObject() : nullptr, false);
    };
    auto showMessage = [&](const char* message) {
        if (!Exists(messageText))
            return;
        ShowText(messageText, message);
        // The previous message was faded to transparent, so full opacity has to be restored or the
        // new text would not be seen.
        MaterialOf(messageText)->set_color(QE::Color(1.0f, 1.0f, 1.0f, 1.0f));
    };
    if (imported)
    {
        PlayInterfaceSound(successSound);
        // Only success removes the code. After a failure it stays, and the button asks again once
        // the message is over and the idle wait has passed.
        QE::PlayerPrefs::DeleteKey(ManagedText(L::kSupportCodeKey));
        AppManager::SaveIfDirty();
        const int32_t coinsGained = AppManager::get_Coins() - coinsBefore;
        const int32_t goalsGained = (missions != nullptr ? missions->get_ClaimedCount() : 0) - goalsBefore;
        auto showGain = [](QE::GameObject* row, QE::TextMesh* text, const std::string& value) {
            SetActiveIfAny(row, true);
            if (!Exists(text))
                return;
            ShowText(text, value);
            // Back to full size first, so the punch does not start from a scale left by an earlier
            // one.
            text->get_transform()->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
            Punch(text->get_transform(), 0.25f);
        };
        // A gain of zero or less leaves its row hidden, as Reset left it.
        if (coinsGained > 0)
            showGain(pointsRow, pointsText, L::kGiftPointsPrefix + Grouped(coinsGained));
        if (goalsGained > 0)
            showGain(goalsRow, goalsText, std::to_string(goalsGained));
        hideGift();
        showMessage(L::kGiftSuccess);
        if (Exists(punchObject))
        {
            punchObject->SetActive(true);
            // State 3 shrinks this object to zero, so its size is restored before it is punched
            // again.
            punchObject->get_transform()->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
            TweenManager::To(punchObject->get_transform(), 0.5f, punchConfig);
        }
        if (Exists(successEffectPrefab) && Exists(giftIcon))
            InstanceUtils::InstantiateUnderWith(successEffectPrefab, giftIcon->get_transform(), false);
    }
    else
    {
        PlayInterfaceSound(failSound);
        hideGift();
        showMessage(L::kGiftFailure);
    }
    // Success and failure both go on to the timed message; Update later fades it and returns to
    // idle.
    SetState(3);
    Click();
}

MRT_CLASS(SupportMailButton, MenuButton, GameLiterals::kImage, "", "SupportMailButton")
{
    c.Field("includeDiagnostics", &SupportMailButton::includeDiagnostics);
    c.Method<&SupportMailButton::Constructor>(".ctor", kCtor);
    c.Method<&SupportMailButton::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&SupportMailButton::OnTouchDown>("OnTouchDown", kOverride);
}

MRT_CLASS(GiftButton, MenuButton, GameLiterals::kImage, "", "GiftButton")
{
    c.Field("giftIcon", &GiftButton::giftIcon);
    c.Field("punchObject", &GiftButton::punchObject);
    c.Field("pointsRow", &GiftButton::pointsRow);
    c.Field("pointsText", &GiftButton::pointsText);
    c.Field("goalsRow", &GiftButton::goalsRow);
    c.Field("goalsText", &GiftButton::goalsText);
    c.Field("highlight", &GiftButton::highlight);
    c.Field("messageText", &GiftButton::messageText);
    c.Field("baseUrl", &GiftButton::baseUrl);
    c.Field("failSound", &GiftButton::failSound);
    c.Field("successSound", &GiftButton::successSound);
    c.Field("successEffectPrefab", &GiftButton::successEffectPrefab);
    c.Field("idleObjects", &GiftButton::idleObjects);
    // These four are run-time state and marked as not serialized, unlike the settings above them.
    c.Field("state", &GiftButton::state, kPrivateState);
    c.Field("stateTime", &GiftButton::stateTime, kPrivateState);
    c.Field("download", &GiftButton::download, kPrivateState);
    c.Field("punchConfig", &GiftButton::punchConfig, kPrivateState);
    c.Method<&GiftButton::Constructor>(".ctor", kCtor);
    c.Method<&GiftButton::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&GiftButton::Update>("Update", mrt::kMethodPrivate);
    c.Method<&GiftButton::OnTouchDown>("OnTouchDown", kOverride);
    c.Method<&GiftButton::CheckForGift>("CheckForGift");
    c.Method<&GiftButton::StartDownload>("StartDownload");
    c.Method<&GiftButton::Reset>("Reset");
    c.Method<&GiftButton::SetState>("SetState");
    c.Method<&GiftButton::get_HasGift>("get_HasGift", mrt::kMethodPublic | mrt::kMethodSpecialName);
}
} // namespace Game
