#include "render/shaders/Shader.h"
#include "core/utility/InitializeAndCleanup.h"
#include "files/BuiltinResources.h"

namespace
{
Shader* s_DefaultShader = nullptr;
Lumaform::Pass* s_ErrorPass = nullptr;

// The two end-of-frame lists of shader instance IDs, freed by the clean-up
// callback at shut-down.
struct PendingShaderLists
{
    LabelledVector<int> error{LabelledAllocator<int>(kMemShader)};
    LabelledVector<int> check{LabelledAllocator<int>(kMemShader)};
};
LazyStaticObject<PendingShaderLists> s_PendingShaders(kMemShader, "Shader", "PendingShaderLists", kLazyCreateOnFirstUse);

LabelledVector<int>& ErrorShaderQueue() { return s_PendingShaders.GetOrCreate()->error; }
LabelledVector<int>& SubShaderCheckQueue() { return s_PendingShaders.GetOrCreate()->check; }
}  // namespace

Shader::~Shader()
{
    if (s_DefaultShader == this)
        s_DefaultShader = nullptr;
}

Shader* Shader::GetDefault()
{
    if (s_DefaultShader == nullptr)
        s_DefaultShader = GetBuiltinResourceTable().GetResource<Shader>("Internal-ErrorShader.shader");
    return s_DefaultShader;
}

Lumaform::Pass* Shader::GetErrorPass() { return s_ErrorPass; }
void Shader::SetErrorPass(Lumaform::Pass* pass) { s_ErrorPass = pass; }

void Shader::QueueForErrorShader(const Shader* shader)
{
    ErrorShaderQueue().push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::QueueForSubShaderCheck(const Shader* shader)
{
    SubShaderCheckQueue().push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

const LabelledVector<int>& Shader::GetErrorShaderQueue() { return ErrorShaderQueue(); }
const LabelledVector<int>& Shader::GetSubShaderCheckQueue() { return SubShaderCheckQueue(); }

void Shader::ClearPendingShaderQueues()
{
    LabelledVector<int>(LabelledAllocator<int>(kMemShader)).swap(ErrorShaderQueue());
    LabelledVector<int>(LabelledAllocator<int>(kMemShader)).swap(SubShaderCheckQueue());
}
