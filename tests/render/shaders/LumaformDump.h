/*
 * Turns a parsed shader, its pass states and the parser's messages into plain text that tests
 * compare with literal strings. DumpShader walks properties, subshaders and passes, handing each
 * ordinary pass to DumpState and its programs to DumpSubProgram; the small helpers format single
 * values, vectors, tags and channel bindings. The output format is a contract: a changed space,
 * field order or number format breaks the expectations written against it. The functions only read
 * the tree, and the caller keeps ownership.
 */
#pragma once
// Text dumps of Lumaform parse trees and messages, for comparing with
// hand-written expectations.
#include "core/utility/StringUtility.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/lumaform/ParsedShader.h"
#include "render/shaders/lumaform/ShaderErrors.h"
#include <sstream>
#include <string>

namespace lumaformtest
{
// Uses the stream's default six significant digits, so 8.0f prints as "8" and two floats that
// differ only beyond the sixth digit print alike.
inline std::string Number(float v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

// An index of -1 means the value has no property name. A named value prints as "[name]", followed
// by "=number" only when the number isn't zero: 2 gives "[name]=2" and 0 gives "[name]".
inline std::string Value(const Lumaform::StateValue& v)
{
    if (v.name.index != -1)
        return "[" + std::string(v.name.GetName()) + "]" + (v.value != 0 ? "=" + Number(v.value) : std::string());
    return Number(v.value);
}

// The vector can have a name of its own besides those of its components; it follows the closing
// bracket.
inline std::string Vector(const Lumaform::StateVector& v)
{
    std::string out = "(" + Value(v.components[0]) + "," + Value(v.components[1]) + "," + Value(v.components[2]) + "," +
                      Value(v.components[3]) + ")";
    if (v.name.index != -1)
        out += "[" + std::string(v.name.GetName()) + "]";
    return out;
}

inline std::string Tags(const ParsedTagMap& tags)
{
    std::string out = "{";
    // The text starts as "{", so a length above 1 means a tag has already been written and a comma
    // is due. Tags appear in the map's iteration order.
    for (const auto& tag : tags)
        out += (out.size() > 1 ? "," : "") + ShaderTagIDToName(tag.first) + "=" + ShaderTagIDToName(tag.second);
    return out + "}";
}

// Only the sources entries whose target bit is set are printed, as source>target. A target mask of
// 0x8024 has bits 2, 5 and 15, which gives three pairs such as "1>2 7>5 2>15".
inline std::string Bindings(const ChannelBindings& b)
{
    std::string out = FormatString("targets=%#x sources=%#x", b.targetMask, b.sourceMask);
    for (int t = 0; t < kShaderInputCount; ++t)
        if (b.targetMask & (1u << t))
            out += FormatString(" %d>%d", b.sources[t], t);
    return out;
}

// Every field of a state as "name value" lines; with a base state only the
// fields that differ from it.
inline void DumpState(std::ostringstream& out, const ParsedState& s, const ParsedState* base, const char* indent)
{
    // Compares the formatted text, not the fields. A named value therefore differs from an unnamed
    // one with the same number, and floats that print alike count as equal. Grouped fields share a
    // line, which is printed whole when one of them differs.
    auto line = [&](const char* field, const std::string& value, const std::string& baseValue) {
        if (base == nullptr || value != baseValue)
            out << indent << field << " " << value << "\n";
    };
    // The base text is built for each line even without a base, so b falls back to s to avoid
    // dereferencing null; the lambda then prints every line anyway.
    const ParsedState& b = base != nullptr ? *base : s;
    line("name", "\"" + s.name + "\"", "\"" + b.name + "\"");
    line("ztest", Value(s.zTest), Value(b.zTest));
    line("zwrite", Value(s.zWrite), Value(b.zWrite));
    line("alphatest", Value(s.alphaTest) + " " + Value(s.alphaTestRef), Value(b.alphaTest) + " " + Value(b.alphaTestRef));
    line("shininess", Value(s.shininess), Value(b.shininess));
    line("cull", Value(s.cullMode), Value(b.cullMode));
    line("offset", Value(s.offsetFactor) + " " + Value(s.offsetUnits), Value(b.offsetFactor) + " " + Value(b.offsetUnits));
    line("lighting", s.lighting ? "on" : "off", b.lighting ? "on" : "off");
    line("alphatomask", Value(s.alphaToMask), Value(b.alphaToMask));
    auto blend = [](const ParsedState& x) {
        return Value(x.srcBlend) + " " + Value(x.destBlend) + ", " + Value(x.srcBlendAlpha) + " " + Value(x.destBlendAlpha);
    };
    line("blend", blend(s), blend(b));
    line("blendop", Value(s.blendOp) + ", " + Value(s.blendOpAlpha), Value(b.blendOp) + ", " + Value(b.blendOpAlpha));
    line("colormask", Value(s.colorMask), Value(b.colorMask));
    line("color", Vector(s.color), Vector(b.color));
    line("diffuse", Vector(s.diffuse), Vector(b.diffuse));
    line("ambient", Vector(s.ambient), Vector(b.ambient));
    line("specular", Vector(s.specular), Vector(b.specular));
    line("emission", Vector(s.emission), Vector(b.emission));
    line("separatespecular", s.separateSpecular ? "on" : "off", b.separateSpecular ? "on" : "off");
    // Takes the array's first element so that the same code serves the three stencil arrays. The
    // order is pass, fail, zfail, comp.
    auto ops = [](const Lumaform::StateValue* o) {
        return Value(o[kStencilPass]) + " " + Value(o[kStencilFail]) + " " + Value(o[kStencilZFail]) + " " + Value(o[kStencilComp]);
    };
    line("stencil", ops(s.stencilOp), ops(b.stencilOp));
    line("stencilfront", ops(s.stencilOpFront), ops(b.stencilOpFront));
    line("stencilback", ops(s.stencilOpBack), ops(b.stencilOpBack));
    auto masks = [](const ParsedState& x) {
        return Value(x.stencilReadMask) + " " + Value(x.stencilWriteMask) + " " + Value(x.stencilRef);
    };
    line("stencilmasks", masks(s), masks(b));
    auto fog = [](const ParsedState& x) {
        return FormatString("mode %d ", x.fogMode) + Value(x.fogStart) + " " + Value(x.fogEnd) + " " + Value(x.fogDensity) + " " +
               Vector(x.fogColor);
    };
    line("fog", fog(s), fog(b));
    line("gpuprogram", std::to_string(s.gpuProgramID), std::to_string(b.gpuProgramID));
    line("colormaterial", std::to_string(s.colorMaterial), std::to_string(b.colorMaterial));
    line("channels", Bindings(s.channels), Bindings(b.channels));
    line("tags", Tags(s.tags), Tags(b.tags));
    line("lod", std::to_string(s.lod), std::to_string(b.lod));
}

inline void DumpSubProgram(std::ostringstream& out, const ParsedSubProgram& p)
{
    out << "      subprogram \"" << p.source << "\"";
    // The high word comes first: with only the lowest bit set this prints "keywords=0:1". The
    // casts match the %llx format.
    if (p.keywords.words[0] != 0 || p.keywords.words[1] != 0)
        out << FormatString(" keywords=%llx:%llx", (unsigned long long)p.keywords.words[1], (unsigned long long)p.keywords.words[0]);
    // Both masks are tested because a binding to target -1 sets a source bit and no target bit.
    if (p.channels.targetMask != 0 || p.channels.sourceMask != 0)
        out << " " << Bindings(p.channels);
    out << "\n";
    // Shared by the program's own parameters and those inside each constant buffer; the indent is
    // what tells them apart in the dump.
    auto params = [&out](const char* indent, const ParsedVector<ParsedSubProgram::ValueParam>& values,
                         const ParsedVector<ParsedSubProgram::MatrixParam>& matrices) {
        for (const auto& v : values)
            out << indent << "value " << v.name << " type " << v.type << " index " << v.index << " dim " << v.dimension << "\n";
        for (const auto& m : matrices)
            out << indent << "matrix " << m.name << " type " << m.type << " index " << m.index << " rows " << m.rowCount << "\n";
    };
    params("        ", p.valueParams, p.matrixParams);
    for (const auto& t : p.textureParams)
        out << "        texture " << t.name << " " << t.textureIndex << "/" << t.samplerIndex << " dim " << t.dimension << "\n";
    for (const auto& b : p.buffers)
        out << "        buffer " << b.name << " " << b.index << "\n";
    for (const auto& cb : p.constantBuffers)
    {
        out << "        cbuffer " << cb.name << " size " << cb.size << "\n";
        params("          ", cb.valueParams, cb.matrixParams);
    }
    // Bind points are kept apart from the buffer layouts above, so a buffer's name can appear in
    // both lists.
    for (const auto& b : p.constantBufferBindings)
        out << "        bindcb " << b.name << " " << b.bindIndex << "\n";
}

// The tree; pass states are shown as their differences from the default
// state unless fullStates is set.
inline std::string DumpShader(const ParsedShader& shader, bool fullStates = false)
{
    // Taken from the parser's own default-state function, so a pass that changes nothing dumps as
    // a bare "pass" line and expectations list only what the shader sets.
    ParsedState defaults;
    LumaformSetDefaultState(defaults);
    std::ostringstream out;
    out << "shader \"" << shader.name << "\"\n";
    for (const PropertyDeclaration& p : shader.properties)
    {
        // The four values are printed for every property type, textures included.
        out << "property " << p.type << " " << p.name << " \"" << p.description << "\" flags " << p.flags << " (" << Number(p.values[0])
            << "," << Number(p.values[1]) << "," << Number(p.values[2]) << "," << Number(p.values[3]) << ")";
        for (const std::string& a : p.otherAttributes)
            out << " [" << a << "]";
        if (p.type == PropertyDeclaration::kTexture)
            out << " \"" << p.defaultTexture << "\" dim " << p.textureDimension;
        out << "\n";
    }
    for (const ParsedSubShader* sub : shader.subShaders)
    {
        out << "subshader lod " << sub->lod << " tags " << Tags(sub->tags) << "\n";
        for (const Lumaform::ParserBasePass* base : sub->passes)
        {
            // The kind must be checked before the downcast, since static_cast does no checking
            // itself.
            if (base->kind == Lumaform::ParserBasePass::kUsePass)
            {
                out << "  usepass \"" << static_cast<const Lumaform::ParserUsePass*>(base)->name << "\"\n";
                continue;
            }
            if (base->kind == Lumaform::ParserBasePass::kGrabPass)
            {
                const auto* grab = static_cast<const Lumaform::ParserGrabPass*>(base);
                out << "  grabpass \"" << grab->name << "\" texture \"" << grab->textureName << "\" tags " << Tags(grab->tags) << "\n";
                continue;
            }
            // Whatever is neither a use pass nor a grab pass is treated as a ParserPass, so a new
            // kind needs its own branch above this line.
            const auto* pass = static_cast<const Lumaform::ParserPass*>(base);
            out << "  pass\n";
            DumpState(out, pass->state, fullStates ? nullptr : &defaults, "    ");
            for (const ParsedTextureStage& stage : pass->stages)
            {
                // The width of 10 counts the "0x" prefix, so 1 prints as 0x00000001. Zero gets no
                // prefix and prints as ten zeros.
                out << FormatString("    stage [%s] %#010x %#010x", stage.texture.GetName(), stage.colorCombiner, stage.alphaCombiner);
                if (stage.hasConstantColor)
                    out << " constant " << Vector(stage.constantColor);
                if (stage.usesLightmapMatrix)
                    out << " lightmap";
                out << "\n";
            }
            // A slot without programs is a null pointer and is skipped; the others keep their slot
            // number, so gaps stay visible in the dump.
            for (int slot = 0; slot < kParsedProgramSlotCount; ++slot)
                if (pass->programs[slot] != nullptr)
                {
                    out << "    program " << slot << "\n";
                    for (const ParsedSubProgram* p : *pass->programs[slot])
                        DumpSubProgram(out, *p);
                }
        }
    }
    // The fallback name and the off flag are separate fields and are reported independently.
    if (!shader.fallback.empty())
        out << "fallback \"" << shader.fallback << "\"\n";
    if (shader.fallbackOff)
        out << "fallback off\n";
    if (!shader.customEditor.empty())
        out << "editor \"" << shader.customEditor << "\"\n";
    for (const auto& d : shader.dependencies)
        out << "dependency \"" << d.first << "\" = \"" << d.second << "\"\n";
    return out.str();
}

// Keeps the order of GetErrors without sorting, so expectations also check the container's
// ordering. With no messages the result is empty, which tests use to assert a parse without
// complaints.
inline std::string DumpMessages(const ShaderErrors& errors)
{
    std::string out;
    for (const ShaderError& e : errors.GetErrors())
        out += FormatString("%s %d: %s\n", e.warning ? "warning" : "error", e.line, e.message.c_str());
    return out;
}
}  // namespace lumaformtest
