#include "game/frontend/menus/NumberText.h"
#include "game/GameLiterals.h"
#include "platform/runtime/MrtFormat.h"
#include <string>

namespace Game
{
mrt::String* WholeNumberText(int64_t value)
{
    const std::string format = GameLiterals::kWholeNumberFormat;
    const std::u16string text = mrt::FormatInt64(value, std::u16string(format.begin(), format.end()), 8);
    return mrt::StringNewUtf16(text.data(), int32_t(text.size()));
}
} // namespace Game
