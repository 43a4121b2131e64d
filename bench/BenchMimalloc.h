#pragma once
// mimalloc's allocation API for the allocation benchmarks, bound at run time
// with local symbol scope: the packaged library also exports malloc and free,
// and linking it would put it under every malloc of the program, including
// the C-library baseline. Null functions when the library is not installed.
#include <cstddef>
#include <dlfcn.h>

struct BenchMimalloc
{
    void* (*malloc)(size_t) = nullptr;
    void (*free)(void*) = nullptr;

    bool IsAvailable() const { return malloc != nullptr && free != nullptr; }

    static const BenchMimalloc& Get()
    {
        static const BenchMimalloc api = Load();
        return api;
    }

private:
    static BenchMimalloc Load()
    {
        BenchMimalloc api;
        void* library = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return api;
        api.malloc = reinterpret_cast<void* (*)(size_t)>(dlsym(library, "mi_malloc"));
        api.free = reinterpret_cast<void (*)(void*)>(dlsym(library, "mi_free"));
        return api;
    }
};
