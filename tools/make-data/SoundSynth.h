#pragma once
// The default data's sounds, synthesised when the data is written: each
// clip the content names is made for what it accompanies (music loops, a
// coin chime, a jump whoosh, a landing thump, a crash, interface clicks and
// blips, the ski swish, ...). Mono samples in [-1, 1] at the given rate.
#include <cstdint>
#include <vector>

namespace Content
{
enum class SoundKind
{
    TitleMusic,   // a calm major loop: pad, plucked melody, soft bass
    RunMusic,     // a driving minor loop: bass in eighths, lead, hi-hat ticks
    RunOver,      // the game-over sting: a falling minor phrase
    RunStart,     // three count-in beeps and a higher "go"
    Coin,         // a two-note bell chime
    CoinCount,    // a run of quick ticks, as coins counted into a purse
    Jump,         // an airy whoosh sweeping upwards
    Land,         // a soft low thump
    Crash,        // a thud, a crunch of snow and gear, and a rattle
    Slide,        // the skis on snow: a breathing swish (a loop)
    Air,          // wind past the ears while flying (a loop)
    Click,        // a short, dry button click
    Show,         // a soft rising blip: a panel or prompt appears
    Hide,         // a soft falling blip: it goes away
    Success,      // two bright notes upwards
    Fail,         // two dull notes downwards
    Error,        // a low double buzz
    Fanfare,      // a rising major arpeggio with a held top (rank up)
    Sparkle,      // a glittering run of high notes (rewards)
    Whoosh,       // a short swoosh (something flies)
    Notice,       // a two-tone bell (news, a notice)
    Unlock,       // a shimmering chord (an item unlocked)
    Equip,        // a click and a short metallic ring
    Pop,          // a bubbly pop (stock arrives)
    Mount,        // a bouncy hop up (getting on the creature)
    RideJump,     // the creature's leap: a whoosh over a soft spring
    RideEnding,   // a sliding fall in pitch (the ride ends)
};

// The sound of that kind, `frames` long; `variant` makes a sibling (a second
// jump sound) that differs a little. Loops (the music, the swish, the wind)
// join seamlessly end to start.
std::vector<float> SynthesiseSound(SoundKind kind, uint32_t rate, uint32_t frames, uint32_t variant = 0);
} // namespace Content
