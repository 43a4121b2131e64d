/*
 * Binds a property, found by its name at run time, to an object so that later reads and writes go
 * through the run time's invoker. MakeMemberAccessor converts the name, has FindAccessor walk up
 * the class chain, and logs and returns null when nothing matches; Run then makes the calls and
 * raises again whatever the method raised.
 */
#include "game/gameplay/MemberAccess.h"
#include "game/GameLiterals.h"
#include "scriptapi/app/Debug.h"
#include <string>

namespace Game
{
namespace
{
std::string Utf8(mrt::String* text)
{
    // A UTF-16 unit takes at most three bytes in UTF-8, so four per unit are enough; the string is
    // then cut to the count returned.
    std::string out(size_t(text->length) * 4, '\0');
    out.resize(mrt::Utf16ToUtf8(text->chars, size_t(text->length), out.data()));
    return out;
}

// The method of the class or its bases, nearest first, whose value type
// matches.
const mrt::MethodInfo* FindAccessor(mrt::Class* klass, const std::string& methodName, mrt::Class* valueClass, bool setter)
{
    for (mrt::Class* c = klass; c != nullptr; c = c->parent)
    {
        const mrt::MethodInfo* method = mrt::ClassFindMethod(c, methodName.c_str(), setter ? 1 : 0, 1 | 8);
        if (method == nullptr)
            continue;
        const mrt::Type* type = setter ? method->parameters[0] : method->returnType;
        // A match in name alone does not end the search: when a float is wanted, a derived get_N
        // that returns int is passed over and a float one in a base class is still found.
        if (type != nullptr && !type->byref && mrt::ClassFromType(type) == valueClass)
            return method;
    }
    return nullptr;
}
} // namespace

mrt::Object* MemberAccessor::Run(void** args)
{
    mrt::Exception* exception = nullptr;
    mrt::Object* result = mrt::Invoke(Method(), target, args, &exception);
    if (exception != nullptr)
        mrt::Raise(exception);
    return result;
}

MemberAccessor* detail::MakeMemberAccessor(mrt::Object* target, mrt::String* name, mrt::Class* valueClass, bool setter)
{
    if (target == nullptr)
        mrt::RaiseNullReference();
    const std::string member = name != nullptr ? Utf8(name) : std::string();
    const mrt::MethodInfo* method = FindAccessor(target->klass, (setter ? "set_" : "get_") + member, valueClass, setter);
    if (method == nullptr)
    {
        const std::string text = GameLiterals::kMemberNotFound + member;
        QuarnEngine::Debug::Log(mrt::StringNewLen(text.data(), text.size()));
        return nullptr;
    }
    auto* accessor = static_cast<MemberAccessor*>(mrt::ObjectNew(mrt::GetClass<MemberAccessor>()));
    accessor->target = target;
    accessor->method = const_cast<mrt::MethodInfo*>(method);
    return accessor;
}

MRT_CLASS(MemberAccessor, mrt::Object, GameLiterals::kImage, "", "MemberAccessor")
{
    c.Field("target", &MemberAccessor::target, mrt::kFieldPrivate);
    c.Field("method", &MemberAccessor::method, mrt::kFieldPrivate);
}
} // namespace Game
