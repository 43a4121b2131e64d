#pragma once
// A material property sheet and a global sheet for the benchmarks that
// resolve shader properties, and the once-per-program fixture they live in.
#include "render/shaders/lumaform/PropertySheet.h"

struct BenchSheets
{
    Lumaform::PropertySheet* sheet = QuarnNew<Lumaform::PropertySheet>(kMemShader, kMemShader);
    Lumaform::PropertySheet* global = QuarnNew<Lumaform::PropertySheet>(kMemShader, kMemShader);

    BenchSheets() = default;
    BenchSheets(const BenchSheets&) = delete;
    BenchSheets& operator=(const BenchSheets&) = delete;
    ~BenchSheets()
    {
        sheet->Release();
        global->Release();
    }
};

// The fixture of a benchmark program, made on first use and kept.
template<class Fixture>
Fixture& GetBenchFixture()
{
    static Fixture* fixture = new Fixture();
    return *fixture;
}
