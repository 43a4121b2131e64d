/*
 * Turns shader text into a parsed form and keeps each shader on either a form of its own or the
 * placeholder, which is the default shader's form shared by those that fail. Loading and script
 * changes run ParseAndPostLoad and then PostLoad, which picks the shadow caster pass; shaders
 * loaded on a worker wait until another shader's parse asks for them or all are reloaded. Shaders
 * queued during a frame are moved to the placeholder by ProcessPendingShaders. Parses pass the
 * shader's name through the global CurrentShaderName, so nested parses must restore it.
 */
#include "render/shaders/Shader.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/InitializeAndCleanup.h"
#include "files/BuiltinResources.h"
#include "gfx/device/GfxDevice.h"
#include "render/shaders/Material.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/TexEnv.h"
#include "render/shaders/lumaform/LumaformBuild.h"
#include "render/shaders/lumaform/ParsedShader.h"
#include "render/shaders/lumaform/Pass.h"
#include "render/shaders/lumaform/ShaderErrors.h"
#include "render/shaders/lumaform/SubShader.h"
#include "scene/ClassRegistry.h"
#include "platform/ios/ShownText.h"
#include "serialize/ObjectDataFaults.h"
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Shader)

namespace
{
Shader* s_DefaultShader = nullptr;
Shader* s_ClearShader = nullptr;
// Borrowed from the default shader's m_ParsedForm. Many shaders can point at it, so DropParsedForm
// spares it and CleanupShaders frees it.
Lumaform::RuntimeShader* s_Placeholder = nullptr;
// Points into the placeholder unless SetErrorPass has replaced it; not owned here.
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

const char* kWarningPrefix = "WARNING: Shader ";

// Parses a shader named by another one's source when it still waits for it.
void ParseIfPending(Shader& shader)
{
    if (!shader.IsParsePending())
        return;
    const std::string& script = shader.GetScriptText();
    shader.ParseAndPostLoad(script.c_str(), script.size());
    shader.PostLoad();
}
}  // namespace

// Looks the ID up as a plain Object and checks the class before the cast, so an ID that now
// belongs to something else, or to nothing, gives null.
Shader* DereferenceShader(int instanceID)
{
    Object* object = PPtr<Object>(instanceID).Dereference();
    return object != nullptr && object->IsDerivedFromClassID(Shader::kClassID) ? static_cast<Shader*>(object) : nullptr;
}

Shader::Shader(MemLabelIdentifier label, ObjectCreationMode mode)
    : TextAsset(label, mode)
    , m_ParsedForm(nullptr)
    , m_ShadowCasterPass(nullptr)
    , m_ShadowCasterPassIndex(0)
    , m_Dependencies(LabelledAllocator<PPtr<Shader>>(kMemShader))
    , m_ShaderIsBaked(false)
    , m_ParsePending(false)
{
    // Until GetDefault has set the placeholder, m_ParsedForm starts as null, which is why the
    // methods below test for it.
    if (s_Placeholder == nullptr)
        Lumaform::InitializeDefaultTexEnvs();
    m_ParsedForm = s_Placeholder;
    // PostLoad is left out for a shader created off the main thread; it runs once the text has
    // been parsed.
    if (mode != kCreateObjectFromNonMainThread)
        PostLoad();
}

namespace
{
// The shaders whose program that does not build was named, by instance ID:
// once each while it lives. A shader that goes leaves the set, so that an
// object that later gets its ID (a registry made anew) is named in its turn.
std::mutex s_ReportedNotBuiltLock;
std::set<int> s_ReportedNotBuilt;
} // namespace

Shader::~Shader()
{
    {
        std::lock_guard<std::mutex> guard(s_ReportedNotBuiltLock);
        // The ID is gone by now: the one its programs were given is kept.
        s_ReportedNotBuilt.erase(m_InstanceIDOfFileText);
    }
    // The cached pointers do not keep a shader alive. Clearing them lets GetDefault and
    // GetClearShader fetch the resource again instead of returning a dead object.
    if (s_DefaultShader == this)
        s_DefaultShader = nullptr;
    if (s_ClearShader == this)
        s_ClearShader = nullptr;
}

// Frees the form only if it is this shader's own. Callers must also reset m_ShadowCasterPass,
// which may point into the form just freed.
void Shader::DropParsedForm()
{
    if (m_ParsedForm != nullptr && m_ParsedForm != s_Placeholder)
    {
        QuarnDelete(m_ParsedForm, kMemShader);
        // What materials built from the passes and sheets just freed.
        Quarn::Material::DropBuiltDataOfAllMaterials();
    }
    m_ParsedForm = nullptr;
}

void Shader::ReleaseBeforeDelete()
{
    DropParsedForm();
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

void Shader::AfterLoad(int loadMode)
{
    TextAsset::AfterLoad(loadMode);
    ParseAndPostLoad(GetScriptText().c_str(), GetScriptText().size());
    PostLoad();
}

// Puts the parse off: the shader has no form until ParseIfPending or a reload parses its text. One
// that already has its own form is left alone. Setting the pointer to null loses nothing, because
// what it held was the shared placeholder or null.
void Shader::AfterLoadOnWorker()
{
    if (m_ParsedForm != s_Placeholder)
        return;
    m_ParsedForm = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    m_ParsePending = true;
}

bool Shader::SetScriptText(const std::string& text, bool)
{
    // Set before the parse, so that a text from a script that does not parse is not reported as
    // damaged file data.
    m_TextSetByScript = true;
    SetScript(text);
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    ParseAndPostLoad(text.c_str(), text.size());
    PostLoad();
    // False when the text fell back to the placeholder. With no placeholder yet, a failed parse
    // leaves null on both sides and also gives false.
    return m_ParsedForm != s_Placeholder;
}

// Replaces the parsed form with one made from the source, or with the placeholder if that gives
// none. The shadow caster pass is only cleared here, so PostLoad must follow.
void Shader::ParseAndPostLoad(const char* source, size_t length)
{
    // Cleared before parsing: if the parse comes back to this shader through FindShaderForParser,
    // as when two shaders name each other, ParseIfPending returns at once instead of recursing
    // without end.
    m_ParsePending = false;
    DropParsedForm();

    ShaderErrors errors;
    ParsedShader* parsed = nullptr;
    const int renderer = IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
    m_ParsedForm = LumaformParseShader(source, length, m_Dependencies, m_ShaderIsBaked, parsed, errors, renderer, this);
    // A text that does not parse, unlike one without a subshader for this
    // device, cannot be what the shader was made of.
    const bool unparsed = parsed == nullptr || errors.HasErrors();
    // Only the runtime form is kept. The parsed tree is freed here, after the test above has read
    // it.
    QuarnDelete(parsed, kMemShader);

    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    // The parse leaves the name in this global, so it must be read before another parse can
    // overwrite it.
    m_ShaderName = CurrentShaderName;

    if (m_ParsedForm != nullptr && s_Placeholder != nullptr && s_Placeholder->GetSubShaderCount() > 0)
    {
        Lumaform::SubShader& active = m_ParsedForm->GetSubShader(m_ParsedForm->GetActiveSubShaderIndex());
        Lumaform::SubShader& fallback = s_Placeholder->GetActiveSubShader();
        if (active.GetNeedsDefaultPass() && fallback.GetTotalPassCount() > 0)
        {
            PrintConsole("%s", kWarningPrefix);
            PrintConsole("Unsupported: '%s' - Inserting default pass.\n", m_ShaderName.c_str());
            // This must come before PostLoad: a pass put at the front moves the others up by one,
            // and PostLoad records the shadow caster's index.
            active.InsertPassAtFront(fallback.GetPass(0));
        }
    }
    if (m_ParsedForm == nullptr)
    {
        PrintConsole("%s", kWarningPrefix);
        PrintConsole("Unsupported: '%s' - Setting to default shader.\n", m_ShaderName.c_str());
        m_ParsedForm = s_Placeholder;
        // The text of a shader read from a file is that file's data: one that
        // does not parse is damaged (said once, however often it is parsed).
        if (unparsed && !m_TextSetByScript && !m_ReportedUnparsedText)
        {
            m_ReportedUnparsedText = true;
            ReportObjectDataFault(*this, "the shader '" + ios::ShownText(NamedObject::GetName()) +
                                             "' whose text does not parse: it draws as the default shader");
        }
    }
}

// Reports each shader once, however many of its programs fail: the first insert of an ID succeeds
// and later ones return early. ID 0 stands for no shader and is ignored. The lock covers the set
// only and is released before the report is made.
void Shader::ReportProgramThatDoesNotBuild(int shaderInstanceID, const std::string& shaderName)
{
    if (shaderInstanceID == 0)
        return;
    {
        std::lock_guard<std::mutex> guard(s_ReportedNotBuiltLock);
        if (!s_ReportedNotBuilt.insert(shaderInstanceID).second)
            return;
    }
    ReportObjectDataFault(shaderInstanceID, "the shader '" + ios::ShownText(shaderName) +
                                                "' with a program that does not build on this device (the compiler's "
                                                "lines are above)");
}

// Takes the first valid pass tagged as shadow caster, going through the sub-shaders in order. The
// index counts within that pass's own sub-shader: if sub-shader 0 has none and pass 2 of
// sub-shader 1 matches, it is 2. Run this again whenever the form changes, since the pointer
// refers to a pass inside it.
void Shader::PostLoad()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (m_ParsedForm == nullptr)
        return;
    m_ParsedForm->PostLoad();
    for (int s = 0; s < m_ParsedForm->GetSubShaderCount(); ++s)
    {
        const Lumaform::SubShader& subShader = m_ParsedForm->GetSubShader(s);
        for (int p = 0; p < subShader.GetValidPassCount(); ++p)
            if (Lumaform::TagValueEquals(subShader.GetPass(p)->GetTags(), kShaderTagLightMode, "SHADOWCASTER"))
            {
                m_ShadowCasterPass = subShader.GetPass(p);
                m_ShadowCasterPassIndex = p;
                return;
            }
    }
}

int Shader::FindSubShaderWithTagValue(int tagName, int tagValue) const
{
    if (m_ParsedForm == nullptr)
        return -1;
    for (int s = 0; s < m_ParsedForm->GetSubShaderCount(); ++s)
    {
        const ParsedTagMap& tags = m_ParsedForm->GetSubShader(s).GetTags();
        ParsedTagMap::const_iterator it = tags.find(tagName);
        if (it != tags.end() && it->second == tagValue)
            return s;
    }
    return -1;
}

// Chooses the sub-shader to draw with, or -1 for none. Without a replacement it is the material
// shader's active one; with a replacement but no tag, the replacement's active one. Otherwise the
// replacement's first sub-shader with the same tag value is taken. A negative tagValue is first
// looked up in the material's shader: if that has value 12 for the tag, the search is for 12, and
// if it has none the result is -1.
int Shader::GetSubShaderIndexForReplacement(const Shader* materialShader, const Shader* replacement, int tag,
                                            int tagValue)
{
    if (replacement == nullptr)
        return materialShader != nullptr ? materialShader->GetActiveSubShaderIndex() : -1;
    if (tag < 0)
        return replacement->GetActiveSubShaderIndex();
    if (tagValue < 0 && materialShader != nullptr && materialShader->m_ParsedForm != nullptr)
        tagValue = materialShader->m_ParsedForm->GetTag(tag, false);
    if (tagValue < 0)
        return -1;
    return replacement->FindSubShaderWithTagValue(tag, tagValue);
}

// Nothing is checked here: the shader must have a parsed form and both indices must be in range
// for it.
const ChannelAssigns* Shader::ApplyPass(int subShaderIndex, int passIndex, int32_t stateKey,
                                        const Lumaform::PropertySheet* sheet, GlobalShaderProperties& context) const
{
    Lumaform::SubShader& subShader = m_ParsedForm->GetSubShader(subShaderIndex);
    return subShader.GetPass(passIndex)->ApplyPass(stateKey, sheet, context, this);
}

// A sub-shader's own shadow caster pass comes first, then the one PostLoad found for the whole
// shader, which may be null or belong to another sub-shader. An index out of range, or a
// sub-shader that casts no shadows, gives null and index 0.
Lumaform::Pass* Shader::GetShadowCasterPassToUse(int subShaderIndex, int& outPassIndex) const
{
    outPassIndex = 0;
    if (m_ParsedForm == nullptr || subShaderIndex < 0 || subShaderIndex >= m_ParsedForm->GetSubShaderCount())
        return nullptr;
    const Lumaform::SubShader& subShader = m_ParsedForm->GetSubShader(subShaderIndex);
    if (!subShader.GetCastsShadows())
        return nullptr;
    if (subShader.GetShadowCasterPassIndex() >= 0)
    {
        outPassIndex = subShader.GetShadowCasterPassIndex();
        return subShader.GetPass(outPassIndex);
    }
    outPassIndex = m_ShadowCasterPassIndex;
    return m_ShadowCasterPass;
}

bool Shader::GetDisableBatching(float lodFade) const
{
    if (m_ParsedForm == nullptr)
        return false;
    switch (m_ParsedForm->GetDisableBatching())
    {
        case Lumaform::RuntimeShader::kBatchingDisabled: return true;
        // Only a fade of exactly 0 counts as not fading, so 0.25 and -0.25 both disable batching.
        case Lumaform::RuntimeShader::kBatchingDisabledWhileLodFading: return lodFade != 0.0f;
        default: return false;
    }
}

Shader* Shader::GetDefault()
{
    if (s_DefaultShader != nullptr)
        return s_DefaultShader;
    s_DefaultShader = GetBuiltinResourceTable().GetResource<Shader>("Internal-ErrorShader.shader");
    // The first default shader lends its form as the placeholder. Later calls leave it alone,
    // since other shaders may already point at it.
    if (s_DefaultShader != nullptr && s_Placeholder == nullptr)
    {
        s_Placeholder = s_DefaultShader->m_ParsedForm;
        if (s_Placeholder != nullptr && s_Placeholder->GetSubShaderCount() > 0 &&
            s_Placeholder->GetActiveSubShader().GetTotalPassCount() > 0)
            s_ErrorPass = s_Placeholder->GetActiveSubShader().GetPass(0);
    }
    return s_DefaultShader;
}

Lumaform::RuntimeShader* Shader::GetPlaceholder() { return s_Placeholder; }

Shader* GetClearShader()
{
    if (s_ClearShader == nullptr)
        s_ClearShader = GetBuiltinResourceTable().GetResource<Shader>("Internal-Clear.shader");
    return s_ClearShader;
}

Lumaform::Pass* Shader::GetErrorPass() { return s_ErrorPass; }
void Shader::SetErrorPass(Lumaform::Pass* pass) { s_ErrorPass = pass; }

// Stores the ID, not the pointer, so a shader deleted before the queue is processed is simply
// skipped. A null shader is queued as 0.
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

// Swapping with an empty list also releases the storage, which clear() would keep.
void Shader::ClearPendingShaderQueues()
{
    LabelledVector<int>(LabelledAllocator<int>(kMemShader)).swap(ErrorShaderQueue());
    LabelledVector<int>(LabelledAllocator<int>(kMemShader)).swap(SubShaderCheckQueue());
}

// The checks run first because they can add to the error list: a shader left with no supported
// sub-shader is moved to the placeholder in this same call. A shader queued twice is harmless, as
// the second time it is already on the placeholder and is skipped.
void Shader::ProcessPendingShaders()
{
    LabelledVector<int>& errors = ErrorShaderQueue();
    LabelledVector<int>& checks = SubShaderCheckQueue();
    if (errors.empty() && checks.empty())
        return;
    const size_t checkCount = checks.size();
    for (size_t i = 0; i < checkCount; ++i)
    {
        Shader* shader = DereferenceShader(checks[i]);
        if (shader == nullptr || shader->m_ParsedForm == nullptr || shader->m_ParsedForm == s_Placeholder)
            continue;
        shader->m_ParsedForm->RemoveUnsupportedSubShaders();
        if (shader->m_ParsedForm->GetSubShaderCount() == 0)
            errors.push_back(checks[i]);
    }
    LabelledVector<int>(LabelledAllocator<int>(kMemShader)).swap(checks);
    for (int id : errors)
    {
        Shader* shader = DereferenceShader(id);
        if (shader == nullptr || shader->m_ParsedForm == s_Placeholder)
            continue;
        shader->DropParsedForm();
        shader->m_ParsedForm = s_Placeholder;
        shader->m_ShadowCasterPass = nullptr;
        shader->m_ShadowCasterPassIndex = 0;
    }
    LabelledVector<int>(LabelledAllocator<int>(kMemShader)).swap(errors);
}

// Drops every form before parsing any, so that no shader is built from another's old form. Those
// dropped are marked pending, so a parse that names one of them parses it first.
void ReloadAllShaders()
{
    dynamic_array<int> shaders(kMemTempAlloc);
    CollectInstanceIDsOfClass(Shader::kClassID, &shaders, false);
    for (int id : shaders)
    {
        Shader* shader = DereferenceShader(id);
        if (shader == nullptr || shader->GetParsedForm() == Shader::GetPlaceholder())
            continue;
        shader->DropParsedForm();
        shader->m_ShadowCasterPass = nullptr;
        shader->m_ShadowCasterPassIndex = 0;
        shader->m_ParsePending = true;
    }
    Shader* defaultShader = Shader::GetDefault();
    for (int id : shaders)
    {
        Shader* shader = DereferenceShader(id);
        // The default shader is left out because its form is the placeholder that others share.
        // Other shaders on the placeholder are included, so one that failed before gets another
        // try.
        if (shader == nullptr || shader == defaultShader)
            continue;
        shader->ParseAndPostLoad(shader->GetScriptText().c_str(), shader->GetScriptText().size());
        shader->PostLoad();
    }

    dynamic_array<Object*> materials(kMemTempAlloc);
    CollectObjectsOfClass(Quarn::Material::kClassID, &materials, false);
    for (Object* material : materials)
        static_cast<Quarn::Material*>(material)->SetHashesDirty();
}

void CleanupShaders()
{
    if (s_Placeholder != nullptr)
        QuarnDelete(s_Placeholder, kMemShader);
    // The default shader points at the form just freed. Once s_Placeholder is null, DropParsedForm
    // would take that pointer for the shader's own form and free it a second time.
    if (s_DefaultShader != nullptr)
        s_DefaultShader->m_ParsedForm = nullptr;
    s_Placeholder = nullptr;
    s_ErrorPass = nullptr;
    Lumaform::CleanupDefaultTexEnvs();
}

// Finds a shader that another one's text names and makes sure it is parsed. A baked shader
// searches only its saved dependencies, by the given name or its current equivalent; otherwise the
// project's shaders are searched and the result is added to the dependencies once.
Shader* FindShaderForParser(const std::string& name, ShaderDependencyList& dependencies, bool baked)
{
    // Parsing a found shader overwrites the global name. If A names B and B is parsed here, A
    // would end up called B without the restores below.
    const std::string savedName = CurrentShaderName;
    Shader* found = nullptr;
    if (baked)
    {
        const char* legacy = LegacyShaderNameLookup(name.c_str());
        for (const PPtr<Shader>& dependency : dependencies)
        {
            Shader* shader = DereferenceShader(dependency.GetInstanceID());
            if (shader == nullptr)
                continue;
            // The name compared below is set by the parse, so a pending shader must be parsed
            // before it can match.
            ParseIfPending(*shader);
            CurrentShaderName = savedName;
            if (shader->GetShaderName() == name ||
                (legacy != nullptr && std::strcmp(shader->GetShaderName().c_str(), legacy) == 0))
            {
                found = shader;
                break;
            }
        }
    }
    else if (ScriptMapper* mapper = GetScriptMapperPtr())
        found = mapper->FindShader(name);
    CurrentShaderName = savedName;

    if (found != nullptr)
    {
        ParseIfPending(*found);
        CurrentShaderName = savedName;
        if (!baked && std::find(dependencies.begin(), dependencies.end(), PPtr<Shader>(found)) == dependencies.end())
            dependencies.push_back(PPtr<Shader>(found));
    }
    return found;
}

