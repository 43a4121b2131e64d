// Reading a 1 MiB GI data file in the kit's small fields (2, 2, 4 and 16
// bytes, as its readers read block headers and GUIDs) through QuarnGeoStream
// over an engine file, against fread of the same file in the same fields.
#include "core/memory/MemoryLabels.h"
#include "files/FileAccessor.h"
#include "files/FileSystem.h"
#include "render/lighting/gi/QuarnGeoStream.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Reads one temporary file from start to end through two interfaces, with the same sequence of
// field sizes. DataFile writes the file when File is first called and removes it at exit, and both
// benchmarks share it. Opening and closing are part of each iteration on both sides.
const size_t kFileSize = 1024 * 1024;
// One round of four fields takes 24 bytes.
const size_t kFields[4] = {2, 2, 4, 16};

struct DataFile
{
    DataFile()
    {
        // A writable array, because mkstemp replaces the X characters in place; the path is copied
        // only afterwards.
        char name[] = "/tmp/quarn-gi-bench-XXXXXX";
        int fd = mkstemp(name);
        path = name;
        std::vector<unsigned char> bytes(kFileSize);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(i * 31);
        if (fd >= 0)
        {
            if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                path.clear();
            close(fd);
        }
    }
    ~DataFile()
    {
        if (!path.empty())
            unlink(path.c_str());
    }
    std::string path;
};

DataFile& File()
{
    static DataFile file;
    return file;
}

void BM_QuarnGeoStreamSmallFields(benchmark::State& state)
{
    InitializeMemoryLabelIDs();
    // The library may call this function several times, so the file system is created only if
    // there is none yet.
    if (GetFileSystem() == nullptr)
        CreateFileSystem();
    unsigned char field[16];
    for (auto _ : state)
    {
        FileAccessor file;
        if (!file.Open(File().path.c_str(), kFileRead, 3))
        {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError("cannot open the data file");
            break;
        }
        QuarnGeoStream stream(&file);
        size_t done = 0;
        // Sixteen is the largest field, so this test keeps any read from passing the end. After
        // 43690 rounds, 1048560 bytes are done; one more field of 2 is read, and the loop stops
        // with 14 bytes left.
        for (size_t i = 0; done + 16 <= kFileSize; ++i)
        {
            const size_t n = kFields[i & 3];
            stream.Read(field, n, 1);
            done += n;
        }
        benchmark::DoNotOptimize(field);
        file.Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}
BENCHMARK(BM_QuarnGeoStreamSmallFields)->UseRealTime();

void BM_FreadSmallFields(benchmark::State& state)
{
    unsigned char field[16];
    for (auto _ : state)
    {
        FILE* file = std::fopen(File().path.c_str(), "rb");
        if (file == nullptr)
        {
            state.SkipWithError("cannot open the data file");
            break;
        }
        size_t done = 0;
        for (size_t i = 0; done + 16 <= kFileSize; ++i)
        {
            const size_t n = kFields[i & 3];
            // With a count of one, fread returns 1 only if the whole field was read.
            if (std::fread(field, n, 1, file) != 1)
                break;
            done += n;
        }
        benchmark::DoNotOptimize(field);
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}
BENCHMARK(BM_FreadSmallFields)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
