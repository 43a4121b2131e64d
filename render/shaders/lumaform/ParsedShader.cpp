#include "render/shaders/lumaform/ParsedShader.h"
#include "core/memory/MemoryMacros.h"
#include <deque>

namespace
{
typedef std::deque<ParsedState*, LabelledAllocator<ParsedState*>> StateStack;
StateStack* s_StateStack = nullptr;

StateStack& Stack()
{
    // The stack is made with the parser unit; a parse before start-up (tools,
    // tests without the engine's start-up) gets it on first use.
    if (s_StateStack == nullptr)
        CreateLumaformStateStack();
    return *s_StateStack;
}

void SetValue(Lumaform::StateValue& value, float v)
{
    value = Lumaform::StateValue(v, -1);
}

void SetVector(Lumaform::StateVector& vector, float x, float y, float z, float w)
{
    SetValue(vector.components[0], x);
    SetValue(vector.components[1], y);
    SetValue(vector.components[2], z);
    SetValue(vector.components[3], w);
    vector.name = FastPropertyName();
}

void SetNamed(Lumaform::StateValue& value, const char* name)
{
    value.value = 0.0f;
    value.name.Init(name);
}
}  // namespace

void DeleteParsedSubProgramList(ParsedSubProgramList* list)
{
    if (list == nullptr)
        return;
    for (ParsedSubProgram* program : *list)
        QuarnDelete(program, kMemShader);
    QuarnDelete(list, kMemShader);
}

Lumaform::ParserPass::ParserPass(const ParsedState& state_) : ParserBasePass(kNormalPass), state(state_)
{
}

Lumaform::ParserPass::~ParserPass()
{
    for (ParsedSubProgramList*& list : programs)
    {
        DeleteParsedSubProgramList(list);
        list = nullptr;
    }
}

ParsedSubShader::~ParsedSubShader()
{
    for (Lumaform::ParserBasePass* pass : passes)
        QuarnDelete(pass, kMemShader);
}

ParsedShader::~ParsedShader()
{
    for (ParsedSubShader* subShader : subShaders)
        QuarnDelete(subShader, kMemShader);
}

void LumaformSetDefaultState(ParsedState& state)
{
    state.name.clear();
    SetValue(state.zTest, 4);
    SetValue(state.zWrite, 1);
    SetValue(state.alphaTest, 0);
    SetValue(state.alphaTestRef, 0);
    SetValue(state.shininess, 0);
    SetValue(state.cullMode, 2);
    SetValue(state.offsetFactor, 0);
    SetValue(state.offsetUnits, 0);
    state.lighting = false;
    SetValue(state.alphaToMask, 0);
    SetValue(state.srcBlend, 1);
    SetValue(state.destBlend, 0);
    SetValue(state.srcBlendAlpha, 1);
    SetValue(state.destBlendAlpha, 0);
    SetValue(state.blendOp, 0);
    SetValue(state.blendOpAlpha, 0);
    SetValue(state.colorMask, 15);
    for (Lumaform::StateVector* vector : {&state.color, &state.diffuse, &state.ambient, &state.specular, &state.emission})
        SetVector(*vector, 0, 0, 0, 1);
    state.separateSpecular = false;
    for (Lumaform::StateValue* ops : {state.stencilOp, state.stencilOpFront, state.stencilOpBack})
    {
        SetValue(ops[kStencilPass], 0);
        SetValue(ops[kStencilFail], 0);
        SetValue(ops[kStencilZFail], 0);
        SetValue(ops[kStencilComp], 8);
    }
    SetValue(state.stencilReadMask, 255);
    SetValue(state.stencilWriteMask, 255);
    SetValue(state.stencilRef, 0);
    SetNamed(state.fogStart, "quarn_FogStart");
    SetNamed(state.fogEnd, "quarn_FogEnd");
    SetNamed(state.fogDensity, "quarn_FogDensity");
    for (Lumaform::StateValue& component : state.fogColor.components)
        component = Lumaform::StateValue(0, -1);
    state.fogColor.name.Init("quarn_FogColor");
    state.fogMode = -1;
    state.gpuProgramID = -1;
    state.colorMaterial = 0;
    state.channels = ChannelBindings();
    state.tags.clear();
    state.lod = 0;
}

void CreateLumaformStateStack()
{
    if (s_StateStack == nullptr)
        s_StateStack = QuarnNew<StateStack>(kMemShader, LabelledAllocator<ParsedState*>(kMemShader));
}

void DestroyLumaformStateStack()
{
    QuarnDelete(s_StateStack, kMemShader);
    s_StateStack = nullptr;
}

void LumaformPushStateCopy()
{
    StateStack& stack = Stack();
    stack.push_back(QuarnNew<ParsedState>(kMemShader, *stack.back()));
}

void LumaformPopState()
{
    StateStack& stack = Stack();
    ParsedState* state = stack.back();
    stack.pop_back();
    QuarnDelete(state, kMemShader);
}

ParsedState& LumaformCurrentState()
{
    return *Stack().back();
}

void LumaformPushState(ParsedState* state)
{
    Stack().push_back(state);
}

ParsedState* LumaformPopStateNoDelete()
{
    StateStack& stack = Stack();
    ParsedState* state = stack.back();
    stack.pop_back();
    return state;
}

int LumaformStateDepth()
{
    return s_StateStack != nullptr ? int(s_StateStack->size()) : 0;
}

void LumaformClearStateStack()
{
    if (s_StateStack != nullptr)
        s_StateStack->clear();
}

void MergeParsedTags(ParsedTagMap& into, const ParsedTagMap& block)
{
    for (const auto& entry : block)
        into.insert(entry);
}
