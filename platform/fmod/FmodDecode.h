#pragma once
// Decoders of the kit's sound files: WAV, MPEG and the tracker modules, over
// a byte range of a sound's reader, and the detection of a file's type from
// its first bytes. A decoder hands out interleaved float frames from a frame
// position; every size it takes from a header is checked first, and a file
// that ends early (a download that stopped short) ends the sound there.
#include "platform/fmod/Fmod.h"
#include <cstddef>
#include <cstdint>

namespace FMOD
{
namespace kit
{
struct Reader;

// The bytes of one sound in a reader: [base, base + size).
struct ByteSource
{
    Reader* reader = nullptr;
    uint64_t base = 0;
    uint64_t size = 0;
    uint64_t position = 0;
    RESULT error = OK;  // the last failure of the reader (54 when not downloaded yet)
    // Reads up to count bytes at the position; answers the bytes read (0 at
    // the end or on a failure, which is kept in error).
    size_t Read(void* buffer, size_t count);
    bool Seek(uint64_t to);
};

class Decoder
{
public:
    virtual ~Decoder() = default;
    // Reads up to count frames from the current frame; got is short at the
    // end of the data. A reader failure (such as 54) is answered as it came;
    // the frames read before it are good, and got counts them.
    virtual RESULT Read(float* out, uint32_t count, uint32_t* got) = 0;
    virtual RESULT Seek(uint32_t frame) = 0;

    SOUND_TYPE type = SOUND_TYPE_UNKNOWN;
    SOUND_FORMAT format = SOUND_FORMAT_PCMFLOAT;  // of the stored samples, as reported
    int channels = 0;
    int rate = 0;
    uint32_t frames = 0;     // the length the file gives (at most what it holds)
    uint32_t position = 0;   // the next frame Read gives
    ByteSource source;
};

// Limits on what a header may claim.
enum : uint32_t
{
    kMaxDecodeChannels = 32,
    kMaxDecodeRate = 768000,
    kDetectBytes = 4096,      // bytes looked at to tell the type
    kMpegSearchBytes = 65536, // how far the MPEG search mode looks for a frame
};

// The type of a file from its first bytes (UNKNOWN when none fits). With
// search, MPEG frames behind other bytes are found too.
SOUND_TYPE DetectSoundType(const uint8_t* bytes, size_t size, bool search);
// Where the MPEG data of bytes begins (after an ID3 tag, and with search
// after junk); -1 when there is no frame.
long FindMpegStart(const uint8_t* bytes, size_t size, bool search);

// Opens a decoder of the type over the bytes; ERR_FORMAT when they are not of
// that type, ERR_UNSUPPORTED for a type the kit does not decode.
RESULT OpenDecoder(SOUND_TYPE type, const ByteSource& source, MODE mode, Decoder** decoder);
void DeleteDecoder(Decoder* decoder);
} // namespace kit
} // namespace FMOD
