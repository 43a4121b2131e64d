// DSP units: making, detaching and releasing a unit, System::createDSP and
// createDSPByType, the DSP calls (bypass, parameters, inputs and outputs of
// the unit graph) and the DSPConnection calls.
#include "platform/fmod/FmodCalls.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace FMOD
{
namespace kit
{
// Takes the unit out of both places it can sit, a group's chain and a voice. It stays in dsps and
// keeps its side connections, so DSP::remove leaves a unit that can be used again, while
// ReleaseDsp goes on to undo the rest. A unit in neither place passes through unchanged.
void SystemObject::DetachDsp(DspObject* dsp)
{
    if (dsp->group != nullptr)
    {
        Vec<DspObject*>& chain = dsp->group->chain;
        chain.erase(std::remove(chain.begin(), chain.end(), dsp), chain.end());
        dsp->group = nullptr;
    }
    if (dsp->playingVoice >= 0)
    {
        Voice& voice = voices[size_t(dsp->playingVoice)];
        // The slot may hold another unit by now, so the voice is ended only while it still points
        // at this one.
        if (voice.dsp == dsp)
        {
            voice.dsp = nullptr;
            voice.ended = true;
        }
        dsp->playingVoice = -1;
    }
}

// The side connections into the unit (inputs) and from it into others
// (outputs); the chain stays.
void SystemObject::DropSideConnections(DspObject* dsp, bool inputs, bool outputs)
{
    // A connection is owned by the sideInputs list of the unit it leads into, so this list can be
    // deleted and cleared whole.
    if (inputs)
    {
        for (ConnectionObject* side : dsp->sideInputs)
            Delete(side, MEMORY_NORMAL);
        dsp->sideInputs.clear();
    }
    if (!outputs)
        return;
    // A unit keeps no list of where it feeds, so the lists of all units are searched for it.
    for (DspObject* other : dsps)
        for (size_t i = 0; i < other->sideInputs.size();)
        {
            // The index moves on only past a connection that is kept, because erasing slides the
            // next one into the same place. Dropping X from [A, X, X, B] erases at 1, looks at 1
            // again for the second X, and ends with [A, B].
            if (other->sideInputs[i]->input != dsp)
            {
                ++i;
                continue;
            }
            Delete(other->sideInputs[i], MEMORY_NORMAL);
            other->sideInputs.erase(other->sideInputs.begin() + long(i));
        }
}

// Ends a unit for good. The order matters: its voices stop, every pointer to it is cleared under
// the lock, and only then does its memory go, so a block mixed afterwards finds no trace of it.
void SystemObject::ReleaseDsp(DspObject* dsp)
{
    StopVoicesOf(nullptr, dsp, nullptr);
    {
        // Taking the lock waits for a block (and its read callbacks) in progress.
        std::lock_guard<std::recursive_mutex> guard(lock);
        DetachDsp(dsp);
        DropSideConnections(dsp, true, true);
        dsps.erase(std::remove(dsps.begin(), dsps.end(), dsp), dsps.end());
        // Channels that send into it send nowhere from now on.
        for (Voice& voice : voices)
            if (voice.reverb.ConnectionPoint == dsp)
                voice.reverb.ConnectionPoint = nullptr;
    }
    // The callback comes after the unit is unlinked but before it is deleted, since the state it
    // receives is a member of the unit.
    if (dsp->description.release != nullptr)
        dsp->description.release(&dsp->state);
    Delete(dsp->reverb, MEMORY_DSP_BUFFER);
    dsp->reverb = nullptr;
    Delete(dsp, MEMORY_DSP_BUFFER);
}

// Makes a unit with the given name and enters it in dsps; null when there is no memory. Both
// callers hold the lock. Because the unit is already listed on return, a caller that fails later
// must take it out again. Scratch is sized by the settings of the moment: 1024 frames with 2
// output and 6 input channels give 1024 * 6 * 2 = 12288 elements.
DspObject* MakeUnit(SystemObject* self, const char* name)
{
    DspObject* unit = New<DspObject>(MEMORY_DSP_BUFFER);
    if (unit == nullptr)
        return nullptr;
    unit->system = self;
    std::strncpy(unit->description.name, name, sizeof(unit->description.name) - 1);
    // Callbacks are handed only the state, and this pointer leads from it back to the unit.
    unit->state.instance = unit;
    // Room for a block of the widest input, and one more for side inputs.
    unit->scratch.resize(size_t(self->bufferLength.load()) *
                         size_t(std::max(self->outputChannels.load(), self->maxInputChannels)) * 2);
    self->dsps.push_back(unit);
    return unit;
}
} // namespace kit

using namespace kit;

RESULT System::createDSP(const DSP_DESCRIPTION* description, DSP** dsp)
{
    SYSTEM_BEGIN("System::createDSP");
    if (dsp == nullptr || description == nullptr)
        return ERR_INVALID_PARAM;
    *dsp = nullptr;
    if (!self->initialised)
        return ERR_UNINITIALIZED;
    // A description without parameters may leave paramdesc null; one that counts some must bring
    // the array.
    if (description->numparameters < 0 || (description->numparameters > 0 && description->paramdesc == nullptr))
        return ERR_INVALID_PARAM;
    DspObject* unit = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        unit = MakeUnit(self, "");
        if (unit == nullptr)
            return ERR_MEMORY;
        // This replaces the empty name too. The paramdesc pointer is copied, not the array behind
        // it, and setParameter reads the ranges through it, so the caller's array must live as
        // long as the unit.
        unit->description = *description;
        unit->userData = description->userdata;
        for (int i = 0; i < description->numparameters; ++i)
            unit->params.push_back(description->paramdesc[i].defaultval);
    }
    // The create callback runs outside the guard above, on a unit that is already listed and holds
    // its default parameters, so it can use both.
    if (description->create != nullptr)
        if (RESULT result = description->create(&unit->state))
        {
            // A failed create undoes MakeUnit by hand instead of going through ReleaseDsp, so the
            // release callback is not called for a unit that never came to be. The callback's own
            // error is answered.
            std::lock_guard<std::recursive_mutex> guard(self->lock);
            self->dsps.erase(std::remove(self->dsps.begin(), self->dsps.end(), unit), self->dsps.end());
            Delete(unit, MEMORY_DSP_BUFFER);
            return result;
        }
    *dsp = unit;
    return OK;
}

RESULT System::createDSPByType(DSP_TYPE type, DSP** dsp)
{
    SYSTEM_BEGIN("System::createDSPByType");
    if (dsp == nullptr)
        return ERR_INVALID_PARAM;
    *dsp = nullptr;
    if (!self->initialised)
        return ERR_UNINITIALIZED;
    if (type != DSP_TYPE_MIXER && type != DSP_TYPE_OSCILLATOR && type != DSP_TYPE_SFXREVERB)
        return ERR_UNSUPPORTED;
    // Held until the return, so whoever takes the lock next finds the unit either complete or
    // gone.
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    const char* name = type == DSP_TYPE_MIXER ? "Mixer" : type == DSP_TYPE_OSCILLATOR ? "Oscillator" : "SFX Reverb";
    DspObject* unit = MakeUnit(self, name);
    if (unit == nullptr)
        return ERR_MEMORY;
    unit->builtIn = type;
    // No parameter description goes with this value, so setParameter has no range to clamp it to.
    if (type == DSP_TYPE_OSCILLATOR)
        unit->params.push_back(220.0f);
    if (type == DSP_TYPE_SFXREVERB)
    {
        // One table serves all reverb units. They keep a pointer into it, so it has to be static.
        static DSP_PARAMETERDESC parameters[4];
        // The initialiser of a local static runs once, even when two threads arrive together, so
        // the table is filled a single time before its first use.
        static const bool described = [] {
            const struct
            {
                float min, max, defaultValue;
                const char *name, *label;
            } rows[4] = {{-10000.0f, 0.0f, 0.0f, "DryLevel", "mB"},
                         {-10000.0f, 0.0f, -10000.0f, "Room", "mB"},
                         {0.1f, 20.0f, 1.49f, "DecayTime", "s"},
                         {0.1f, 2.0f, 0.83f, "DecayHFRatio", ""}};
            for (int i = 0; i < 4; ++i)
            {
                parameters[i].min = rows[i].min;
                parameters[i].max = rows[i].max;
                parameters[i].defaultval = rows[i].defaultValue;
                // Static storage starts as zeros and the last byte is not written, so the text is
                // terminated even at full length.
                std::strncpy(parameters[i].name, rows[i].name, sizeof(parameters[i].name) - 1);
                std::strncpy(parameters[i].label, rows[i].label, sizeof(parameters[i].label) - 1);
            }
            return true;
        }();
        (void)described;
        // With a count and a table in place, setParameter clamps: a DecayTime of 50 is stored as
        // 20.
        unit->description.numparameters = 4;
        unit->description.paramdesc = parameters;
        for (const DSP_PARAMETERDESC& parameter : parameters)
            unit->params.push_back(parameter.defaultval);
        unit->reverb = New<ReverbState>(MEMORY_DSP_BUFFER);
        // Make is called only when the allocation succeeded; either failure leaves made false and
        // skips the sends buffer.
        bool made = unit->reverb != nullptr && unit->reverb->Make(self->sampleRate.load());
        if (made)
            try
            {
                // One block at the output's channel count, such as 1024 * 2 = 2048 values. An
                // allocation failure here is caught so that the unit, already in dsps, is released
                // rather than left behind.
                unit->sends.assign(size_t(self->bufferLength.load()) * size_t(self->outputChannels.load()), 0.0f);
            }
            catch (const std::bad_alloc&)
            {
                made = false;
            }
        if (!made)
        {
            // ReleaseDsp takes the lock a second time, which the recursive mutex allows on the
            // same thread.
            self->ReleaseDsp(unit);
            return ERR_MEMORY;
        }
    }
    *dsp = unit;
    return OK;
}

RESULT DSP::release()
{
    KIT_CALL("DSP::release");
    DspObject* self = Of(this);
    // A group's own unit and the system's output unit are fixed points of the graph: ChainInput,
    // ChainOutput and getInput hand them out without checking that they still exist.
    if (self->isGroupUnit || self->isOutputUnit)
        return ERR_INVALID_PARAM;
    // ReleaseDsp does its own locking. The unit is deleted when it returns, so self must not be
    // touched after this.
    self->system->ReleaseDsp(self);
    return OK;
}

RESULT DSP::getSystemObject(System** system)
{
    KIT_CALL("DSP::getSystemObject");
    if (system == nullptr)
        return ERR_INVALID_PARAM;
    *system = Of(this)->system;
    return OK;
}

RESULT DSP::setBypass(bool bypass)
{
    DSP_BEGIN("DSP::setBypass");
    // Only the flag changes; the unit keeps its place in the chain and its connections.
    self->bypass = bypass;
    return OK;
}

RESULT DSP::getBypass(bool* bypass)
{
    DSP_BEGIN("DSP::getBypass");
    if (bypass == nullptr)
        return ERR_INVALID_PARAM;
    *bypass = self->bypass;
    return OK;
}

RESULT DSP::setActive(bool active)
{
    DSP_BEGIN("DSP::setActive");
    self->active = active;
    return OK;
}

RESULT DSP::getActive(bool* active)
{
    DSP_BEGIN("DSP::getActive");
    if (active == nullptr)
        return ERR_INVALID_PARAM;
    *active = self->active;
    return OK;
}

// Clears what the unit remembers of past sound. Parameters, connections and the place in the chain
// stay.
RESULT DSP::reset()
{
    DSP_BEGIN("DSP::reset");
    self->phase = 0.0;
    if (self->reverb != nullptr)
    {
        // The room falls silent at once (under the lock the mixer takes per
        // block).
        ReverbState& reverb = *self->reverb;
        // Both stores have to be emptied: the sample buffer, and the value each comb line carries
        // from one sample to the next. Either one left alone would let old sound back in.
        std::fill(reverb.samples.begin(), reverb.samples.end(), 0.0f);
        for (auto& lines : reverb.combs)
            for (ReverbState::Line& line : lines)
                line.low = 0.0f;
    }
    // The built-in state is already cleared here, even if the callback then answers an error.
    return self->description.reset != nullptr ? self->description.reset(&self->state) : OK;
}

RESULT DSP::remove()
{
    DSP_BEGIN("DSP::remove");
    if (self->isGroupUnit || self->isOutputUnit)
        return ERR_INVALID_PARAM;
    self->system->DetachDsp(self);
    return OK;
}

RESULT DSP::setParameter(int index, float value)
{
    DSP_BEGIN("DSP::setParameter");
    if (index < 0 || size_t(index) >= self->params.size())
        return ERR_INVALID_PARAM;
    // Units without described parameters store the value as given.
    if (self->description.numparameters > 0)
    {
        const DSP_PARAMETERDESC& desc = self->description.paramdesc[index];
        value = Clamp(value, desc.min, desc.max);
    }
    // The clamped value is stored first and is also what the callback receives. If the callback
    // fails, its error is answered but the stored value stays.
    self->params[size_t(index)] = value;
    return self->description.setparameter != nullptr ? self->description.setparameter(&self->state, index, value) : OK;
}

RESULT DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    DSP_BEGIN("DSP::getParameter");
    if (index < 0 || size_t(index) >= self->params.size())
        return ERR_INVALID_PARAM;
    float v = self->params[size_t(index)];
    char text[32] = {};
    // The callback may replace the stored value and write its own text, for which it has the 32
    // bytes of the buffer. When it fails, the caller's value and string are left untouched.
    if (self->description.getparameter != nullptr)
        if (RESULT result = self->description.getparameter(&self->state, index, &v, text))
            return result;
    if (value != nullptr)
        *value = v;
    if (valuestr != nullptr && valuestrlen > 0)
    {
        // Without a text from the callback the number itself is printed, so 1.49 gives "1.49".
        if (text[0] == 0)
            std::snprintf(text, sizeof(text), "%.2f", double(v));
        // Cut to fit, with the last byte kept for the terminator: "1.49" into a length of 4
        // becomes "1.4".
        std::strncpy(valuestr, text, size_t(valuestrlen) - 1);
        valuestr[valuestrlen - 1] = 0;
    }
    return OK;
}

RESULT DSP::getNumParameters(int* count)
{
    DSP_BEGIN("DSP::getNumParameters");
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    *count = int(self->params.size());
    return OK;
}

RESULT DSP::getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight)
{
    DSP_BEGIN("DSP::getInfo");
    if (name != nullptr)
    {
        // Always copies the full 32 bytes, so the caller's buffer must have that room however
        // short the name is.
        std::memcpy(name, self->description.name, 32);
        name[31] = 0;
    }
    if (version != nullptr)
        *version = self->description.version;
    if (channels != nullptr)
        *channels = self->description.channels;
    if (configwidth != nullptr)
        *configwidth = 0;
    if (configheight != nullptr)
        *configheight = 0;
    return OK;
}

namespace
{
// The chain order: a group's chain units from its head down, then its own
// unit; the input of a group's own unit is nothing, the output of a group's
// head is its parent's own unit (the system's output unit for the master).
DspObject* ChainInput(DspObject* unit)
{
    // Sound runs from the end of the chain to its front. With the chain [A, B] and the group's own
    // unit G, the input of A is B and the input of B is G.
    GroupObject* group = unit->group;
    if (group == nullptr || unit->isGroupUnit)
        return nullptr;
    for (size_t i = 0; i < group->chain.size(); ++i)
        if (group->chain[i] == unit)
            return i + 1 < group->chain.size() ? group->chain[i + 1] : group->unit;
    return nullptr;
}

// The reverse of ChainInput: with the chain [A, B] and own unit G, G leads to B, B to A, and A out
// of the group. A unit in no group has no chain output.
DspObject* ChainOutput(DspObject* unit)
{
    GroupObject* group = unit->group;
    if (group == nullptr)
        return nullptr;
    if (unit->isGroupUnit && !group->chain.empty())
        return group->chain.back();
    // Index 0 is passed over on purpose: the head has nothing before it in the chain and falls
    // through to the line after the loop, as does the group's own unit when the chain is empty.
    for (size_t i = 0; i < group->chain.size(); ++i)
        if (group->chain[i] == unit && i > 0)
            return group->chain[i - 1];
    // The head of the group.
    return group->parent != nullptr ? group->parent->unit : group->system->outputUnit;
}
} // namespace

RESULT DSP::getNumInputs(int* count)
{
    DSP_BEGIN("DSP::getNumInputs");
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    // This count has to agree with the list getInput builds, so a change to one needs the same
    // change in the other. For a group's own unit the child groups count, not the voices playing
    // into it.
    int n = int(self->sideInputs.size());
    if (self->isOutputUnit)
        n += 1;
    else if (self->isGroupUnit)
        n += int(self->group->children.size());
    else
        n += ChainInput(self) != nullptr ? 1 : 0;
    *count = n;
    return OK;
}

RESULT DSP::getNumOutputs(int* count)
{
    DSP_BEGIN("DSP::getNumOutputs");
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    int n = ChainOutput(self) != nullptr ? 1 : 0;
    // Counts connections, not units: feeding the same unit twice gives two outputs.
    for (DspObject* other : self->system->dsps)
        for (ConnectionObject* connection : other->sideInputs)
            n += connection->input == self ? 1 : 0;
    *count = n;
    return OK;
}

RESULT DSP::getInput(int index, DSP** input, DSPConnection** connection)
{
    DSP_BEGIN("DSP::getInput");
    if (input == nullptr || index < 0)
        return ERR_INVALID_PARAM;
    if (connection != nullptr)
        *connection = nullptr;
    Vec<DspObject*> inputs;
    // A group is represented by the unit its sound leaves from, which is the head of its chain, or
    // its own unit when the chain is empty.
    if (self->isOutputUnit)
    {
        GroupObject* master = self->system->master;
        inputs.push_back(master->chain.empty() ? master->unit : master->chain.front());
    }
    else if (self->isGroupUnit)
        for (GroupObject* child : self->group->children)
            inputs.push_back(child->chain.empty() ? child->unit : child->chain.front());
    else if (DspObject* chained = ChainInput(self))
        inputs.push_back(chained);
    const size_t mainInputs = inputs.size();
    for (ConnectionObject* side : self->sideInputs)
        inputs.push_back(side->input);
    if (size_t(index) >= inputs.size())
        return ERR_INVALID_PARAM;
    *input = inputs[size_t(index)];
    // Side inputs are numbered after the main ones. With 2 main inputs, index 3 is sideInputs[1].
    // Main inputs leave the connection null.
    if (connection != nullptr && size_t(index) >= mainInputs)
        *connection = self->sideInputs[size_t(index) - mainInputs];
    return OK;
}

RESULT DSP::getOutput(int index, DSP** output, DSPConnection** connection)
{
    DSP_BEGIN("DSP::getOutput");
    if (output == nullptr || index < 0)
        return ERR_INVALID_PARAM;
    if (connection != nullptr)
        *connection = nullptr;
    int n = 0;
    if (DspObject* chained = ChainOutput(self))
        if (n++ == index)
        {
            *output = chained;
            // Units in a chain hand out their chain connection; a group's own
            // unit feeds its chain (or its parent) at the group's volume.
            if (connection != nullptr && !self->isGroupUnit && self->group != nullptr)
            {
                // The chain connection is a member of the unit and is filled in at each call. Both
                // ends must be set before it is handed out, because DSPConnection::setMix finds
                // the lock through its output. It lives as long as the unit.
                self->chainOutput.input = self;
                self->chainOutput.output = chained;
                *connection = &self->chainOutput;
            }
            return OK;
        }
    for (DspObject* other : self->system->dsps)
        for (ConnectionObject* side : other->sideInputs)
            if (side->input == self && n++ == index)
            {
                *output = other;
                if (connection != nullptr)
                    *connection = side;
                return OK;
            }
    return ERR_INVALID_PARAM;
}

RESULT DSP::addInput(DSP* input, DSPConnection** connection)
{
    DSP_BEGIN("DSP::addInput");
    if (connection != nullptr)
        *connection = nullptr;
    if (input == nullptr)
        return ERR_INVALID_PARAM;
    DspObject* source = Of(input);
    // The output unit is the end of the graph and cannot feed anything; units of different systems
    // cannot be joined, as each system has its own lock and list.
    if (source == self || source->system != self->system || source->isOutputUnit)
        return ERR_DSP_CONNECTION;
    // A side input is processed on its own (from silence, or its group's
    // signal for a group unit); it must not already lead to this unit.
    for (ConnectionObject* side : source->sideInputs)
        if (side->input == self)
            return ERR_DSP_CONNECTION;
    ConnectionObject* made = New<ConnectionObject>(MEMORY_NORMAL);
    if (made == nullptr)
        return ERR_MEMORY;
    made->input = source;
    made->output = self;
    // From here the list owns the connection, and DropSideConnections deletes it. Adding the same
    // input again makes a second connection with its own mix.
    self->sideInputs.push_back(made);
    source->feedsSide = true;
    if (connection != nullptr)
        *connection = made;
    return OK;
}

RESULT DSP::disconnectAll(bool inputs, bool outputs)
{
    DSP_BEGIN("DSP::disconnectAll");
    // Connection pointers handed out earlier for the dropped sides are dead after this.
    self->system->DropSideConnections(self, inputs, outputs);
    return OK;
}

RESULT DSP::setUserData(void* userdata)
{
    // No lock: read callbacks on the mixer thread use it while it mixes.
    KIT_CALL("DSP::setUserData");
    Of(this)->userData = userdata;
    return OK;
}

RESULT DSP::getUserData(void** userdata)
{
    KIT_CALL("DSP::getUserData");
    if (userdata == nullptr)
        return ERR_INVALID_PARAM;
    *userdata = Of(this)->userData;
    return OK;
}

// ---------------------------------------------------------------- DSPConnection

RESULT DSPConnection::setMix(float volume)
{
    KIT_CALL("DSPConnection::setMix");
    // Written as a negated test so that NaN is refused along with negative values. There is no
    // upper limit: 2.0 is accepted.
    if (!(volume >= 0.0f))
        return ERR_INVALID_PARAM;
    ConnectionObject* self = Of(this);
    // A connection has no system pointer of its own, so the lock is reached through the unit it
    // leads into.
    std::lock_guard<std::recursive_mutex> guard(self->output->system->lock);
    self->mix = volume;
    return OK;
}

RESULT DSPConnection::getMix(float* volume)
{
    KIT_CALL("DSPConnection::getMix");
    if (volume == nullptr)
        return ERR_INVALID_PARAM;
    *volume = Of(this)->mix;
    return OK;
}

// For a chain connection this end, like the output, is the one DSP::getOutput last filled in; it
// does not follow later changes to the chain.
RESULT DSPConnection::getInput(DSP** input)
{
    KIT_CALL("DSPConnection::getInput");
    if (input == nullptr)
        return ERR_INVALID_PARAM;
    *input = Of(this)->input;
    return OK;
}

RESULT DSPConnection::getOutput(DSP** output)
{
    KIT_CALL("DSPConnection::getOutput");
    if (output == nullptr)
        return ERR_INVALID_PARAM;
    *output = Of(this)->output;
    return OK;
}
} // namespace FMOD
