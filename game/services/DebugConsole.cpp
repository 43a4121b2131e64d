/*
 * Keeps the engine's recent log lines other than plain messages, and measures how wide a number is
 * in a text mesh. The static constructor makes the list and subscribes OnLogMessage, which then
 * fills the shared statics that the getters read. TextWidth is independent of the console and
 * holds no state.
 */
#include "game/services/DebugConsole.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/services/GameLog.h"
#include "game/services/SaveData.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/text/TextMeshBindings.h"
#include <cmath>
#include <ctime>

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
// Seconds east of UTC of the local time zone now.
int64_t LocalOffsetSeconds()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Includes daylight saving in force now: 7200 for two hours east.
    return local.tm_gmtoff;
}
} // namespace

DebugConsoleStatics& DebugConsole::Statics()
{
    return *mrt::StaticFields<DebugConsoleStatics>(mrt::GetClass<DebugConsole>());
}

void DebugConsole::StaticConstructor()
{
    DebugConsoleStatics& s = Statics();
    s.MaxLines = 1000;
    s.Lines = NewList<mrt::String>();
    // Subscribed last, since OnLogMessage needs the list and the bound. The target is null because
    // the handler is static; it is looked up by name and parameter count, which must match its
    // registration below.
    QE::Application::add_logMessageReceived(static_cast<QE::Application::LogCallback*>(
        mrt::DelegateNew(mrt::GetClass<QE::Application::LogCallback>(), nullptr,
                         mrt::ClassFindMethod(mrt::GetClass<DebugConsole>(), "OnLogMessage", 3, 2))));
}

void DebugConsole::Log(mrt::String* message) { QE::Debug::Log(message); }

void DebugConsole::OnLogMessage(mrt::String* message, mrt::String*, QE::LogType type)
{
    if (type == QE::LogType::Log)
        return;
    DebugConsoleStatics& s = Statics();
    ListAdd(s.Lines, message);
    // The offset goes from seconds to milliseconds to ticks: 7200 becomes 7,200,000 milliseconds
    // before the last factor.
    s.LastLogTime = SaveNow() + LocalOffsetSeconds() * 1000 * kTicksPerMillisecond;
    while (ListCount(s.Lines) > s.MaxLines)
        ListRemoveAt(s.Lines, 0);
}

int32_t TextWidth::DigitCount(int32_t value)
{
    // The logarithm has no finite value for these.
    if (value <= 0)
        return 1;
    // 999 gives about 3.9996 and so 3 digits; 1000 gives 4.
    return static_cast<int32_t>(std::floor(std::log10(static_cast<double>(value)) + 1.0));
}

float TextWidth::NumberWidth(QE::TextMesh* text, int32_t value)
{
    if (text == nullptr)
        mrt::RaiseNullReference();
    const float w = text->get_characterSize() * 5.0f;
    const int32_t digits = DigitCount(value);
    // A group counts only once a digit stands before it: 3 digits give 0, 4 give 1, 7 give 2.
    const int32_t groups = (digits - 1) / 3;
    // With a character size of 1, w is 5 and 1234567 measures 35 + 5 = 40.
    return w * float(digits) + (w * 0.5f) * float(groups);
}

namespace
{
constexpr uint16_t kStatic = mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodHideBySig;
constexpr uint16_t kStaticSpecial = kStatic | mrt::kMethodSpecialName;
} // namespace


MRT_CLASS(DebugConsole, mrt::Object, GameLiterals::kImage, "", "DebugConsole")
{
    c.StaticField("MaxLines", &DebugConsoleStatics::MaxLines, mrt::kFieldPrivate);
    c.StaticField("Lines", &DebugConsoleStatics::Lines, mrt::kFieldPrivate);
    c.StaticField("LastLogTime", &DebugConsoleStatics::LastLogTime, mrt::kFieldPrivate);
    c.StaticConstructor<&DebugConsole::StaticConstructor>();
    c.Method<&DebugConsole::get_Lines>("get_Lines", kStaticSpecial);
    c.Method<&DebugConsole::get_LastLogTime>("get_LastLogTime", kStaticSpecial);
    c.Method<&DebugConsole::Log>("Log", kStatic);
    c.Method<&DebugConsole::get_Platform>("get_Platform", kStaticSpecial);
    c.Method<&DebugConsole::OnLogMessage>("OnLogMessage", kStatic);
}

MRT_CLASS(TextWidth, mrt::Object, GameLiterals::kImage, "", "TextWidth")
{
    c.Method<&TextWidth::NumberWidth>("NumberWidth", kStatic);
}
} // namespace Game
