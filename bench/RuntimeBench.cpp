// Managed runtime: object allocation, invocation through the generated
// invoker and string creation, each against a native baseline in the same run.
#include "platform/runtime/MrtCorlib.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
struct BenchObject : mrt::Object
{
    int32_t a;
    int32_t b;
    mrt::String* name;

    static int32_t Add(int32_t x, int32_t y) { return x + y; }
    void Touch() { ++a; }
};

MRT_CLASS(BenchObject, mrt::Object, "Bench.dll", "Bench", "BenchObject")
{
    c.Field("a", &BenchObject::a);
    c.Field("b", &BenchObject::b);
    c.Field("name", &BenchObject::name);
    c.Method<&BenchObject::Add>("Add");
    c.Method<&BenchObject::Touch>("Touch");
}

void StartRuntime()
{
    if (mrt::IsInitialized())
        return;
    char pattern[] = "/tmp/mrt-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        std::abort();
    std::string file = std::string(pattern) + "/global-metadata.dat";
    mrt::SetDataDirectory(pattern);
    if (!mrt::WriteMetadataFile(file.c_str()) || !mrt::Init("Bench"))
        std::abort();
    std::remove(file.c_str());
    rmdir(pattern);
}

void BM_MallocBaseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* p = std::malloc(sizeof(BenchObject));
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MallocBaseline);

void BM_ObjectNew(benchmark::State& state)
{
    StartRuntime();
    mrt::Class* k = mrt::GetClass<BenchObject>();
    for (auto _ : state)
        benchmark::DoNotOptimize(mrt::ObjectNew(k));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectNew);

void BM_DirectCallBaseline(benchmark::State& state)
{
    int32_t x = 1, y = 2;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(BenchObject::Add(x, y));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectCallBaseline);

// A void instance method: the invoker alone, nothing boxed.
void BM_InvokeVoid(benchmark::State& state)
{
    StartRuntime();
    mrt::Object* obj = mrt::ObjectNew(mrt::GetClass<BenchObject>());
    const mrt::MethodInfo* touch = mrt::ClassFindMethod(obj->klass, "Touch", 0, 0);
    mrt::Exception* exc = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(mrt::Invoke(touch, obj, nullptr, &exc));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InvokeVoid);

// A static method with two arguments through their pointers; the result is boxed.
void BM_InvokeBoxedResult(benchmark::State& state)
{
    StartRuntime();
    const mrt::MethodInfo* add = mrt::ClassFindMethod(mrt::GetClass<BenchObject>(), "Add", 2, 0);
    int32_t x = 1, y = 2;
    void* args[] = {&x, &y};
    mrt::Exception* exc = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(mrt::Invoke(add, nullptr, args, &exc));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InvokeBoxedResult);

void BM_StdStringBaseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::string s("a managed string of some length");
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdStringBaseline);

void BM_StringNewAscii(benchmark::State& state)
{
    StartRuntime();
    for (auto _ : state)
        benchmark::DoNotOptimize(mrt::StringNew("a managed string of some length"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StringNewAscii);

void BM_StringNewUtf8(benchmark::State& state)
{
    StartRuntime();
    for (auto _ : state)
        benchmark::DoNotOptimize(mrt::StringNew("Grüße aus Zürich, schöne Tage €"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StringNewUtf8);
} // namespace

BENCHMARK_MAIN();
