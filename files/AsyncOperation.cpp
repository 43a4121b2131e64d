#include "files/AsyncOperation.h"
#include "scene/PPtr.h"

void AsyncOperation::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        delete this;
}

void AsyncOperation::SetCompletionCallback(CompletionFunction* function, Object* behaviour, void* userData,
                                           CleanupFunction* cleanup)
{
    m_CompletionFunction = function;
    m_BehaviourInstanceID = behaviour != nullptr ? behaviour->GetInstanceID() : 0;
    m_UserData = userData;
    m_CleanupFunction = cleanup;
}

void AsyncOperation::RunCompletionCallback()
{
    if (m_CompletionFunction == nullptr)
        return;
    CompletionFunction* function = m_CompletionFunction;
    m_CompletionFunction = nullptr;
    if (Object* behaviour = PPtr<Object>(m_BehaviourInstanceID).Dereference())
        function(behaviour, m_UserData);
    if (m_CleanupFunction != nullptr)
        m_CleanupFunction(m_UserData);
}

void AsyncOperation::CancelCompletionCallback()
{
    if (m_CompletionFunction == nullptr)
        return;
    m_CompletionFunction = nullptr;
    if (m_CleanupFunction != nullptr)
        m_CleanupFunction(m_UserData);
}

bool AsyncOperation::ForgetCompletionCallback(void* userData)
{
    if (m_CompletionFunction == nullptr || m_UserData != userData)
        return false;
    m_CompletionFunction = nullptr;
    m_CleanupFunction = nullptr;
    m_UserData = nullptr;
    return true;
}
