#include "audio/AudioCustomFilter.h"
#include "audio/AudioListener.h"
#include "audio/AudioManager.h"
#include "audio/AudioSource.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoManager.h"
#include "scripting/MonoScriptCache.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingRuntime.h"
#include "scripting/ScriptingThreadAttach.h"
#include <algorithm>
#include <cstring>

namespace
{
const char kFilterFile[] = "Runtime/Audio/AudioCustomFilter";

ScriptingClassPtr FloatClass()
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->GetCommonClasses().single : nullptr;
}
} // namespace

AudioCustomFilter::AudioCustomFilter(MonoBehaviour* behaviour) : m_Behaviour(behaviour) { Init(); }

AudioCustomFilter::~AudioCustomFilter()
{
    Cleanup();
    SetOwnerSource(nullptr);
    SetOwnerListener(nullptr);
}

void AudioCustomFilter::SetOwnerListener(AudioListener* listener)
{
    if (m_OwnerListener == listener)
        return;
    if (m_OwnerListener != nullptr)
        m_OwnerListener->ForgetFilter(*this);
    m_OwnerListener = listener;
    if (listener != nullptr)
        listener->HoldFilter(*this);
}

void AudioCustomFilter::SetOwnerSource(AudioSource* source)
{
    if (m_OwnerSource == source)
        return;
    if (m_OwnerSource != nullptr)
        m_OwnerSource->ForgetFilter(*this);
    m_OwnerSource = source;
    if (source != nullptr)
        source->HoldFilter(*this);
}

void AudioCustomFilter::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    FMOD::System* system = manager->GetFMODSystem();
    if (m_DSP == nullptr && system != nullptr)
    {
        // The buffers are made here, on the main thread, with the first
        // filter: never from a read callback on the mixer thread.
        manager->GetScriptBufferManager();
        FMOD::DSP_DESCRIPTION description;
        description.read = &AudioCustomFilter::ReadCallback;
        description.userdata = this;
        if (CheckKitResult(system->createDSP(&description, &m_DSP), kFilterFile, __LINE__,
                           "GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)") &&
            m_DSP != nullptr)
            m_DSP->setBypass(true);
        else
            m_DSP = nullptr;
    }
    m_Domain = ScriptingDomainGet();
}

void AudioCustomFilter::Cleanup()
{
    if (m_DSP == nullptr)
        return;
    if (m_OwnerSource != nullptr)
        m_OwnerSource->Stop(true);
    // The unit goes: no source or listener holds it any more.
    SetOwnerSource(nullptr);
    SetOwnerListener(nullptr);
    CheckKitResult(m_DSP->release(), kFilterFile, __LINE__, "m_DSP->release()");
    m_DSP = nullptr;
}

FMOD::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

FMOD::RESULT AudioCustomFilter::ReadCallback(FMOD::DSP_STATE* state, float* inBuffer, float* outBuffer,
                                             unsigned int length, int inChannels, int outChannels)
{
    void* userData = nullptr;
    if (state == nullptr || state->instance == nullptr || state->instance->getUserData(&userData) != FMOD::OK ||
        userData == nullptr)
        return FMOD::OK;
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
    if (!filter->IsBehaviourActive())
        return FMOD::OK;
    MonoBehaviour* behaviour = filter->m_Behaviour;
    AudioManager* manager = GetAudioManagerPtr();
    ScriptBufferManager* buffers = manager != nullptr ? manager->GetExistingScriptBufferManager() : nullptr;
    if (behaviour == nullptr || buffers == nullptr)
        return FMOD::OK;

    ScopedThreadAttach attach(filter->m_Domain);
    if (!attach.IsAttached())
        return FMOD::OK;
    Mutex::AutoLock lock(buffers->m_FilterMutex);
    const uint32_t count = length * uint32_t(std::max(inChannels, 0));
    const uint32_t outCount = length * uint32_t(std::max(outChannels, 0));
    ScriptingArrayPtr array = buffers->GetFilterArray(count);
    ScriptingObjectPtr instance = behaviour->GetInstance();
    ScriptingMethodPtr method = behaviour->GetMethod(kAudioFilterRead);
    if (array == nullptr || instance == nullptr || !method)
        return FMOD::OK;
    if (count != 0)
        std::memcpy(ScriptingArrayElementAddress(array, 0, sizeof(float)), inBuffer, count * sizeof(float));
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.contextInstanceID = behaviour->GetInstanceID();
    invocation.logsException = true;
    invocation.arguments.AddArray(array);
    invocation.arguments.AddInt(inChannels);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    // A script that threw leaves the block as the kit gave it; the output
    // takes no more samples than it holds.
    if (exception == nullptr)
    {
        const uint32_t copied = std::min(count, outCount);
        if (copied != 0)
            std::memcpy(outBuffer, ScriptingArrayElementAddress(array, 0, sizeof(float)), copied * sizeof(float));
    }
    return FMOD::OK;
}

// ---------------------------------------------------------------- buffers

ScriptBufferManager::ScriptBufferManager() { Init(); }

ScriptBufferManager::~ScriptBufferManager()
{
    if (m_FilterHandle != 0)
        ScriptingGCHandleFree(m_FilterHandle);
    m_FilterHandle = 0;
    m_FilterArray = nullptr;
}

void ScriptBufferManager::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    Mutex::AutoLock lock(m_FilterMutex);
    FMOD::System* system = manager->GetFMODSystem();
    unsigned int bufferLength = 0;
    int buffers = 0, outputChannels = 0, maxInputChannels = 0;
    system->getDSPBufferSize(&bufferLength, &buffers);
    system->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr);
    m_FilterLength = int32_t(bufferLength) * std::max(outputChannels, maxInputChannels);
    ScriptingClassPtr floatClass = FloatClass();
    if (floatClass == nullptr || m_FilterLength <= 0)
        return;
    m_FilterArray = ScriptingArrayNew(floatClass, sizeof(float), m_FilterLength);
    if (m_FilterArray != nullptr)
        m_FilterHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(m_FilterArray));
}

ScriptingArrayPtr ScriptBufferManager::GetFilterArray(uint32_t n)
{
    const uint32_t kept = m_FilterArray != nullptr ? ScriptingArrayGetLength(m_FilterArray) : 0u;
    if (m_FilterArray != nullptr && n == kept)
        return m_FilterArray;
    ScriptingClassPtr floatClass = FloatClass();
    if (floatClass == nullptr)
        return nullptr;
    ScriptingArrayPtr array = ScriptingArrayNew(floatClass, sizeof(float), n);
    if (array != nullptr && kept != 0)
        std::memcpy(ScriptingArrayElementAddress(array, 0, sizeof(float)),
                    ScriptingArrayElementAddress(m_FilterArray, 0, sizeof(float)), std::min(n, kept) * sizeof(float));
    return array;
}
