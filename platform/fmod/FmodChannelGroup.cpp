// Channel groups: making a group with its unit, System::createChannelGroup,
// and the ChannelGroup calls (the tree of groups, volume, pitch, gain, mute,
// pause, stop, DSP units and the group's channels).
#include "platform/fmod/FmodCalls.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace FMOD
{
namespace kit
{
GroupObject* MakeGroup(SystemObject* self, const char* name)
{
    GroupObject* group = New<GroupObject>(MEMORY_NORMAL);
    if (group == nullptr)
        return nullptr;
    group->system = self;
    std::strncpy(group->name, name != nullptr ? name : "", sizeof(group->name) - 1);
    group->unit = MakeUnit(self, "ChannelGroup");
    if (group->unit == nullptr)
    {
        Delete(group, MEMORY_NORMAL);
        return nullptr;
    }
    group->unit->isGroupUnit = true;
    group->unit->group = group;
    group->unit->scratch = decltype(group->unit->scratch)();
    group->buffer.resize(size_t(self->bufferLength.load()) * size_t(self->outputChannels.load()));
    return group;
}
} // namespace kit

using namespace kit;

RESULT System::createChannelGroup(const char* name, ChannelGroup** group)
{
    SYSTEM_BEGIN("System::createChannelGroup");
    if (group == nullptr)
        return ERR_INVALID_PARAM;
    *group = nullptr;
    if (!self->initialised)
        return ERR_UNINITIALIZED;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    GroupObject* made = MakeGroup(self, name);
    if (made == nullptr)
        return ERR_MEMORY;
    made->parent = self->master;
    self->master->children.push_back(made);
    self->groups.push_back(made);
    *group = made;
    return OK;
}

RESULT ChannelGroup::release()
{
    KIT_CALL("ChannelGroup::release");
    GroupObject* self = Of(this);
    SystemObject* system = self->system;
    if (self == system->master)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(system->lock);
    GroupObject* parent = self->parent != nullptr ? self->parent : system->master;
    for (GroupObject* child : self->children)
    {
        child->parent = parent;
        parent->children.push_back(child);
    }
    if (self->parent != nullptr)
    {
        Vec<GroupObject*>& siblings = self->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    }
    for (Voice& voice : system->voices)
        if (voice.inUse && voice.group == self)
            voice.group = parent;
    // Units of its chain leave the mix; they stay alive for their owners.
    for (DspObject* dsp : self->chain)
        dsp->group = nullptr;
    // Side connections into or out of the group's unit end with it, so no
    // other unit keeps a connection to a freed unit.
    system->DropSideConnections(self->unit, true, true);
    Vec<DspObject*>& dsps = system->dsps;
    dsps.erase(std::remove(dsps.begin(), dsps.end(), self->unit), dsps.end());
    Delete(self->unit, MEMORY_DSP_BUFFER);
    Vec<GroupObject*>& groups = system->groups;
    groups.erase(std::remove(groups.begin(), groups.end(), self), groups.end());
    Delete(self, MEMORY_NORMAL);
    return OK;
}

RESULT ChannelGroup::getSystemObject(System** system)
{
    GROUP_BEGIN("ChannelGroup::getSystemObject");
    if (system == nullptr)
        return ERR_INVALID_PARAM;
    *system = self->system;
    return OK;
}

RESULT ChannelGroup::addGroup(ChannelGroup* group)
{
    GROUP_BEGIN("ChannelGroup::addGroup");
    GroupObject* child = group != nullptr ? Of(group) : nullptr;
    if (child == nullptr || child == self || child == self->system->master || child->system != self->system)
        return ERR_INVALID_PARAM;
    for (GroupObject* up = self->parent; up != nullptr; up = up->parent)
        if (up == child)
            return ERR_INVALID_PARAM;
    if (child->parent != nullptr)
    {
        Vec<GroupObject*>& siblings = child->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    }
    child->parent = self;
    self->children.push_back(child);
    return OK;
}

RESULT ChannelGroup::getNumGroups(int* count)
{
    GROUP_BEGIN("ChannelGroup::getNumGroups");
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    *count = int(self->children.size());
    return OK;
}

RESULT ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    GROUP_BEGIN("ChannelGroup::getGroup");
    if (group == nullptr || index < 0 || size_t(index) >= self->children.size())
        return ERR_INVALID_PARAM;
    *group = self->children[size_t(index)];
    return OK;
}

RESULT ChannelGroup::getParentGroup(ChannelGroup** group)
{
    GROUP_BEGIN("ChannelGroup::getParentGroup");
    if (group == nullptr)
        return ERR_INVALID_PARAM;
    *group = self->parent;
    return OK;
}

RESULT ChannelGroup::getName(char* name, int namelen)
{
    GROUP_BEGIN("ChannelGroup::getName");
    if (name == nullptr || namelen < 1)
        return ERR_INVALID_PARAM;
    std::strncpy(name, self->name, size_t(namelen) - 1);
    name[namelen - 1] = 0;
    return OK;
}

RESULT ChannelGroup::setVolume(float volume)
{
    GROUP_BEGIN("ChannelGroup::setVolume");
    if (!(volume >= 0.0f))
        return ERR_INVALID_PARAM;
    self->volume = volume;
    return OK;
}

RESULT ChannelGroup::getVolume(float* volume)
{
    GROUP_BEGIN("ChannelGroup::getVolume");
    if (volume == nullptr)
        return ERR_INVALID_PARAM;
    *volume = self->volume;
    return OK;
}

RESULT ChannelGroup::setPitch(float pitch)
{
    GROUP_BEGIN("ChannelGroup::setPitch");
    if (!(pitch >= 0.0f) || !std::isfinite(pitch))
        return ERR_INVALID_PARAM;
    self->pitch = pitch;
    return OK;
}

RESULT ChannelGroup::setMixerGain(float gain)
{
    GROUP_BEGIN("ChannelGroup::setMixerGain");
    if (!(gain >= 0.0f) || !std::isfinite(gain))
        return ERR_INVALID_PARAM;
    self->mixerGain = gain;
    return OK;
}

RESULT ChannelGroup::getMixerGain(float* gain)
{
    GROUP_BEGIN("ChannelGroup::getMixerGain");
    if (gain == nullptr)
        return ERR_INVALID_PARAM;
    *gain = self->mixerGain;
    return OK;
}

RESULT ChannelGroup::getPitch(float* pitch)
{
    GROUP_BEGIN("ChannelGroup::getPitch");
    if (pitch == nullptr)
        return ERR_INVALID_PARAM;
    *pitch = self->pitch;
    return OK;
}

RESULT ChannelGroup::setMute(bool mute)
{
    GROUP_BEGIN("ChannelGroup::setMute");
    self->mute = mute;
    return OK;
}

RESULT ChannelGroup::getMute(bool* mute)
{
    GROUP_BEGIN("ChannelGroup::getMute");
    if (mute == nullptr)
        return ERR_INVALID_PARAM;
    *mute = self->mute;
    return OK;
}

RESULT ChannelGroup::setPaused(bool paused)
{
    GROUP_BEGIN("ChannelGroup::setPaused");
    self->paused = paused;
    return OK;
}

RESULT ChannelGroup::getPaused(bool* paused)
{
    GROUP_BEGIN("ChannelGroup::getPaused");
    if (paused == nullptr)
        return ERR_INVALID_PARAM;
    *paused = self->paused;
    return OK;
}

RESULT ChannelGroup::stop()
{
    KIT_CALL("ChannelGroup::stop");
    GroupObject* self = Of(this);
    // Every channel of the group and of the groups below it.
    Vec<GroupObject*> tree;
    tree.push_back(self);
    {
        std::lock_guard<std::recursive_mutex> guard(self->system->lock);
        for (size_t i = 0; i < tree.size(); ++i)
            for (GroupObject* child : tree[i]->children)
                tree.push_back(child);
    }
    for (GroupObject* group : tree)
        self->system->StopVoicesOf(nullptr, nullptr, group);
    return OK;
}

RESULT ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    GROUP_BEGIN("ChannelGroup::addDSP");
    if (connection != nullptr)
        *connection = nullptr;
    if (dsp == nullptr)
        return ERR_INVALID_PARAM;
    DspObject* unit = Of(dsp);
    if (unit->system != self->system || unit->isGroupUnit || unit->isOutputUnit)
        return ERR_INVALID_HANDLE;
    self->system->DetachDsp(unit);
    self->chain.insert(self->chain.begin(), unit);
    unit->group = self;
    return OK;
}

RESULT ChannelGroup::getDSPHead(DSP** dsp)
{
    GROUP_BEGIN("ChannelGroup::getDSPHead");
    if (dsp == nullptr)
        return ERR_INVALID_PARAM;
    *dsp = self->chain.empty() ? self->unit : self->chain.front();
    return OK;
}

RESULT ChannelGroup::getNumChannels(int* count)
{
    GROUP_BEGIN("ChannelGroup::getNumChannels");
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    int n = 0;
    for (const Voice& voice : self->system->voices)
        n += voice.inUse && voice.group == self ? 1 : 0;
    *count = n;
    return OK;
}

RESULT ChannelGroup::getChannel(int index, Channel** channel)
{
    GROUP_BEGIN("ChannelGroup::getChannel");
    if (channel == nullptr || index < 0)
        return ERR_INVALID_PARAM;
    int n = 0;
    for (size_t i = 0; i < self->system->voices.size(); ++i)
        if (self->system->voices[i].inUse && self->system->voices[i].group == self && n++ == index)
        {
            *channel = self->system->HandleOf(int(i));
            return OK;
        }
    return ERR_INVALID_PARAM;
}
} // namespace FMOD
