#pragma once
#include "particles/MinMaxCurve.h"
#include "particles/ParticleSystemModule.h"
#include <cstddef>
#include <cstdint>

class ParticleBuffer;

// Optional particle system module: the texture-sheet animation of the drawn
// particles. Writes each particle's position in the sheet, in [0, 1), which
// the renderer turns into a frame and a blend. Starts disabled.
class UVModule : public ParticleSystemModule
{
public:
    enum { kWholeSheet = 0, kSingleRow = 1 };

    UVModule() : ParticleSystemModule(false) {}

    MinMaxCurve frameOverTime;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = kWholeSheet;
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    bool randomRow = true;

    void GetNumTiles(int& outTilesX, int& outTilesY) const
    {
        outTilesX = tilesX;
        outTilesY = tilesY;
    }
    // Sheet positions of the particles [first, end) into positions[first, end).
    void ComputeSheetPositions(const ParticleBuffer& particles, float* positions, size_t first, size_t end);
    void CheckConsistency();

    static const char* GetTypeString() { return "UVModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        TransferModuleCurve(transfer, frameOverTime, GetTypeString(), "frameOverTime");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
        CheckConsistency();
    }
};

constexpr uint32_t kParticleRandomUV = 326370691u;
constexpr uint32_t kParticleRandomUVRow = uint32_t(-1353703356);
