// The content's report of the player's forms, compiled into the builder and
// the player beside the game: each frame it looks at the current main
// player and logs its form id (and the form's class) whenever the id
// changes, so a run's log shows the forms it met. It only reads what the
// game keeps.
#include "FormReport.h"
#include "core/log/LogOutput.h"
#include "game/GameLiterals.h"
#include "game/gameplay/player/Player.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/core/CoreClasses.h"
#include <algorithm>
#include <string>

namespace QE = QuarnEngine;

namespace Content
{
namespace
{
std::string Utf8(mrt::String* text)
{
    if (text == nullptr)
        return std::string();
    std::string out(size_t(text->length) * 3, '\0');
    out.resize(mrt::Utf16ToUtf8(text->chars, size_t(text->length), out.data()));
    return out;
}

bool SameText(mrt::String* a, mrt::String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->length == b->length && std::equal(a->chars, a->chars + a->length, b->chars);
}
} // namespace

void FormReport::Update()
{
    Game::Player* player = Game::Player::get_Current();
    if (!QE::Object::op_Implicit(player))
        return;
    mrt::String* form = Game::Player::CallGetFormId(player);
    if (SameText(form, lastForm))
        return;
    lastForm = form;
    // The player's clock: virtual time on a scripted run, so the same each time.
    PrintConsole("Report: form %s (%s) at %.2f s\n", Utf8(form).c_str(), player->klass->name,
                 QE::Time::get_realtimeSinceStartup());
}

MRT_CLASS(FormReport, QE::MonoBehaviour, GameLiterals::kImage, "", "FormReport")
{
    c.Field("lastForm", &FormReport::lastForm, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&FormReport::Update>("Update", mrt::kMethodPrivate);
}
} // namespace Content
