// Parsing a 200 KB Lumaform shader text whose passes carry many compiled
// sub-program variants, next to a scan of the same text for line breaks.
// Compare bytes_per_second of the two.
#include "core/memory/MemoryMacros.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadID.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "render/shaders/lumaform/LumaformParser.h"
#include "render/shaders/lumaform/ParsedShader.h"
#include "render/shaders/lumaform/ShaderErrors.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>

namespace
{
// The text is built on the first call and kept in a function-local static, so both benchmarks read
// the same bytes. Each calls this before its loop, which keeps the building out of the measured
// time.
const std::string& ShaderText()
{
    static const std::string text = [] {
        std::string s = "Shader \"Bench/Variants\" {\nProperties {\n"
                        " _Color (\"Color\", Color) = (1, 1, 1, 1)\n"
                        " _MainTex (\"Base\", 2D) = \"white\" {}\n"
                        "}\nSubShader {\n Tags { \"Queue\"=\"Geometry\" \"RenderType\"=\"Opaque\" }\n LOD 200\n";
        // The size is tested before a pass is added, so the text ends somewhat above 204,800
        // bytes. Adding whole passes keeps the braces balanced.
        for (int pass = 0; s.size() < 200 * 1024; ++pass)
        {
            s += " Pass {\n  Name \"P" + std::to_string(pass) + "\"\n  ZWrite On Cull Back Blend SrcAlpha OneMinusSrcAlpha\n";
            s += "  Program \"vp\" {\n";
            for (int variant = 0; variant < 16; ++variant)
            {
                // The variant number inside the program text makes the sixteen vertex programs of
                // a pass differ, while their keywords and bindings stay the same.
                s += "   SubProgram \"gles \" {\n    Keywords { \"DIRECTIONAL\" \"SHADOWS_OFF\" \"LIGHTMAP_OFF\" }\n"
                     "    Bind \"vertex\" Vertex\n    Bind \"normal\" Normal\n    Bind \"texcoord\" TexCoord0\n"
                     "    Matrix 0 [quarn_ObjectToWorld]\n    Vector 4 [_Color]\n    Float 5 [_Cutoff]\n"
                     "    \"#version 100\n// variant " + std::to_string(variant) +
                     "\nattribute vec4 _glesVertex;\nuniform highp mat4 quarn_ObjectToWorld;\n"
                     "void main() { gl_Position = quarn_ObjectToWorld * _glesVertex; }\n\"\n   }\n";
            }
            s += "  }\n  Program \"fp\" {\n   SubProgram \"gles \" {\n    SetTexture 0 [_MainTex] 2D 0\n"
                 "    \"#version 100\nuniform sampler2D _MainTex;\nvoid main() { gl_FragColor = vec4(1.0); }\n\"\n   }\n  }\n }\n";
        }
        return s + "}\nFallback \"Diffuse\"\n}\n";
    }();
    return text;
}

void BM_LumaformParse(benchmark::State& state)
{
    // BENCHMARK_MAIN supplies main, so the thread set-up is done here, ahead of the first parse.
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize();
    const std::string& text = ShaderText();
    for (auto _ : state)
    {
        ShaderErrors errors;
        ParsedShader* shader = LumaformParserDriver(text.data(), text.size(), kGfxRendererMetal, errors);
        benchmark::DoNotOptimize(shader);
        // SkipWithError marks the run as failed but does not leave the loop, hence the break.
        if (shader == nullptr || errors.HasErrors())
        {
            state.SkipWithError("the benchmark text did not parse");
            break;
        }
        // Deleting the shader inside the loop keeps memory from growing with the iterations, and
        // puts its destruction into the measured time.
        QuarnDelete(shader, kMemShader);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LumaformParse)->Unit(benchmark::kMillisecond);

// The baseline: one pass over the same bytes counting line breaks.
void BM_CountLineBreaks(benchmark::State& state)
{
    const std::string& text = ShaderText();
    for (auto _ : state)
    {
        size_t lines = 0;
        // Each hit is counted and ++p steps past it. The text ends in a line break, so the last
        // search has length 0 and returns null: "a\nb\n" hits at offsets 1 and 3, then stops with
        // a count of 2.
        for (const char* p = text.data(), *end = p + text.size(); (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) != nullptr; ++p)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CountLineBreaks)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
