/*
 * Finds a property's accessor method by name on the target's runtime class and binds it to that
 * target as a delegate.
 */
#include "game/gameplay/common/GameUtils.h"

namespace Game
{
mrt::Delegate* GameUtils::PropertyAccessor(mrt::Class* delegateClass, mrt::Object* target, const char* prefix,
                                           mrt::String* name, int parameterCount)
{
    if (target == nullptr)
        mrt::RaiseNullReference();
    // Prefix "set_" and name "Speed" give "set_Speed", looked up with one parameter; a getter
    // takes none.
    const std::string accessor = prefix + ToUtf8(name);
    const mrt::MethodInfo* method = mrt::ClassFindMethod(target->klass, accessor.c_str(), parameterCount, 1);
    // Public accessors only (the member-access bits of the method's flags).
    if (method == nullptr || (method->flags & 0x7) != mrt::kMethodPublic)
    {
        Log(GameLiterals::kPropertyMissing, name, false);
        return nullptr;
    }
    return mrt::DelegateNew(delegateClass, target, method);
}
} // namespace Game
