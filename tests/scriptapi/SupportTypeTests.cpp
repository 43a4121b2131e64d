// Small API types: the state-machine script base with its callbacks, the
// native-reference base of animation states, and the persistent call with
// its argument record.
#include "CoreApiTestSupport.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/animation/AnimationBindings.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/events/ScriptEvent.h"
#include "scripting/MonoScriptCache.h"
#include "scripting/ScriptFieldSerialization.h"
#include "scripting/ScriptingRuntime.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/StreamReadVisitor.h"
#include "serialize/StreamWriteVisitor.h"
#include <string>

namespace QE = QuarnEngine;

namespace supporttest
{
// A state-machine script that defines none of the callbacks.
struct QuietMachine : QE::StateMachineBehaviour {};
MRT_CLASS(QuietMachine, QE::StateMachineBehaviour, "Game.dll", "SupportTests", "QuietMachine") {}

// A script field holding a persistent call.
struct CallHolder : mrt::Object
{
    QE::PersistentCall* call;
};
MRT_CLASS(CallHolder, mrt::Object, "Game.dll", "SupportTests", "CallHolder")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("call", &CallHolder::call);
}
} // namespace supporttest

namespace
{
using namespace supporttest;

std::string Text(mrt::String* s) { return s != nullptr ? ScriptingStringToCpp(s) : "<null>"; }

class SupportTypeTest : public sat::CoreApiTest
{
};

// Each callback is found by name on the base with its parameter count,
// overridable, and does nothing when called; a script without callbacks of
// its own gets none in its method cache.
TEST_F(SupportTypeTest, StateMachineCallbacksResolveByNameAndDoNothing)
{
    const mrt::Class* base = mrt::GetClass<QE::StateMachineBehaviour>();
    const struct
    {
        const char* name;
        int parameters;
    } callbacks[] = {{"OnStateEnter", 3}, {"OnStateExit", 3}, {"OnStateUpdate", 3}, {"OnStateMove", 3},
                     {"OnStateIK", 3},    {"OnStateMachineEnter", 2}, {"OnStateMachineExit", 2}};
    auto* machine = static_cast<QuietMachine*>(mrt::ObjectNew(mrt::GetClass<QuietMachine>()));
    QE::AnimatorStateInfo info{};
    int32_t layer = 1;
    for (const auto& c : callbacks)
    {
        const mrt::MethodInfo* method = mrt::ClassFindMethod(base, c.name, c.parameters, 1);
        ASSERT_NE(method, nullptr) << c.name;
        EXPECT_NE(method->flags & mrt::kMethodVirtual, 0) << c.name;
        void* arguments3[] = {nullptr, &info, &layer};
        void* arguments2[] = {nullptr, &layer};
        mrt::Exception* raised = nullptr;
        EXPECT_EQ(mrt::Invoke(method, machine, c.parameters == 3 ? arguments3 : arguments2, &raised), nullptr);
        EXPECT_EQ(raised, nullptr) << c.name;
    }
    MonoScriptCache* cache = BuildScriptMethodCache(mrt::GetClass<QuietMachine>(), 0, nullptr);
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->isStateMachineBehaviour);
    for (int index = kOnStateEnter; index <= kOnStateMachineExit; ++index)
        EXPECT_FALSE(cache->GetMethod(index)) << index;
}

// Equality by pointer; a reference whose engine value is gone equals null;
// the hash is the pointer's.
TEST_F(SupportTypeTest, NativeReferencesCompareByPointerAndAGoneOneEqualsNull)
{
    auto make = [](uintptr_t pointer) {
        auto* state = static_cast<QE::AnimationState*>(mrt::ObjectNew(mrt::GetClass<QE::AnimationState>()));
        state->m_Ptr = reinterpret_cast<void*>(pointer);
        return state;
    };
    QE::AnimationState* a = make(0x1234567890);
    QE::AnimationState* same = make(0x1234567890);
    QE::AnimationState* other = make(0x40);
    QE::AnimationState* gone = make(0);
    using R = QE::NativeObjectReference;
    EXPECT_EQ(mrt::GetClass<QE::AnimationState>()->parent, mrt::GetClass<R>());

    EXPECT_TRUE(R::op_Equality(a, same));
    EXPECT_FALSE(R::op_Inequality(a, same));
    EXPECT_FALSE(R::op_Equality(a, other));
    EXPECT_TRUE(R::op_Equality(nullptr, nullptr));
    EXPECT_TRUE(R::op_Equality(gone, nullptr));
    EXPECT_TRUE(R::op_Equality(nullptr, gone));
    EXPECT_FALSE(R::op_Equality(a, nullptr));
    EXPECT_TRUE(R::op_Implicit(a));
    EXPECT_FALSE(R::op_Implicit(gone));
    EXPECT_FALSE(R::op_Implicit(nullptr));

    EXPECT_TRUE(a->Equals(same));
    EXPECT_FALSE(a->Equals(other));
    // Anything that is not a reference compares as null does.
    mrt::Object* plain = mrt::ObjectNew(mrt::GetClass<mrt::Object>());
    EXPECT_FALSE(a->Equals(plain));
    EXPECT_TRUE(gone->Equals(plain));
    EXPECT_TRUE(gone->Equals(nullptr));

    EXPECT_EQ(a->GetHashCode(), int32_t(0x34567890 ^ 0x12));
    EXPECT_EQ(a->GetHashCode(), same->GetHashCode());
    EXPECT_EQ(gone->GetHashCode(), 0);
}

// A new call has call state 2 and its own argument record; the record's type
// name loses its version, culture and key parts when written and when read.
TEST_F(SupportTypeTest, PersistentCallArgumentsAreTidiedAcrossSerialization)
{
    QE::PersistentCall* call = QE::PersistentCall::New();
    EXPECT_EQ(call->m_CallState, 2);
    ASSERT_NE(call->m_Arguments, nullptr);
    EXPECT_NE(QE::PersistentCall::New()->m_Arguments, call->m_Arguments);
    EXPECT_EQ(call->m_Arguments->m_TypeName, nullptr);

    const char* untidy =
        "Game.Item`1[[Game.Part, Game, Version=1.2.0.0, Culture=neutral, PublicKeyToken=null]], Game, "
        "Version=1.2.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
    const char* tidy = "Game.Item`1[[Game.Part, Game]], Game";
    call->m_Arguments->m_TypeName = mrt::StringNew(untidy);
    auto* holder = static_cast<CallHolder*>(mrt::ObjectNew(mrt::GetClass<CallHolder>()));
    holder->call = call;

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        MemoryCacheWriter sink(bytes);
        StreamWriteVisitor writer(0);
        writer.GetCachedWriter().Init(&sink);
        TransferScriptInstance(writer, holder, mrt::GetClass<CallHolder>(), nullptr);
        writer.GetCachedWriter().End();
    }
    EXPECT_EQ(Text(call->m_Arguments->m_TypeName), tidy) << "tidied before it is written";
    const std::string written(bytes.begin(), bytes.end());
    EXPECT_EQ(written.find("Version="), std::string::npos);

    // Read back over a call whose record carries the patterns again: the
    // read name is tidy, and so is one the reader leaves untidy.
    auto* back = static_cast<CallHolder*>(mrt::ObjectNew(mrt::GetClass<CallHolder>()));
    {
        MemoryCacheReader source(bytes);
        StreamReadVisitor reader(0, kMemTempAlloc);
        reader.GetCachedReader().Init(&source, 0, bytes.size());
        TransferScriptInstance(reader, back, mrt::GetClass<CallHolder>(), nullptr);
        reader.GetCachedReader().End();
    }
    ASSERT_NE(back->call, nullptr);
    ASSERT_NE(back->call->m_Arguments, nullptr);
    EXPECT_EQ(Text(back->call->m_Arguments->m_TypeName), tidy);
    EXPECT_EQ(back->call->m_CallState, 2);

    back->call->m_Arguments->m_TypeName = mrt::StringNew(untidy);
    back->call->m_Arguments->OnAfterDeserialize();
    EXPECT_EQ(Text(back->call->m_Arguments->m_TypeName), tidy);
    // Names without the parts, and empty ones, stay as they are.
    mrt::String* plainName = mrt::StringNew("System.Int32, mscorlib");
    back->call->m_Arguments->m_TypeName = plainName;
    back->call->m_Arguments->OnBeforeSerialize();
    EXPECT_EQ(back->call->m_Arguments->m_TypeName, plainName);
}
} // namespace
