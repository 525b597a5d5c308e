// stage_format.h: the layout of the two stage files, for every reader and writer of them: the
// block file (.bd1) and the placement file (.pd1), little-endian, field by field.
#pragma once

#include <cstdint>
#include <cstring>

// Block file: ten texture names of 31 bytes (kTextureNameLength), an int16 block count, then
// kBlockRecordSize-byte records.
constexpr int kBlockNamesOffset = 0;
constexpr int kBlockCountOffset = 310;
constexpr int kBlockHeaderSize = 312;

// One block record: float32 corners x[8], y[8], z[8], texture coordinates u[24], v[24], then
// int32 face textures[6] and int32 active.
constexpr int kBlockCornerXOffset = 0;
constexpr int kBlockCornerYOffset = 32;
constexpr int kBlockCornerZOffset = 64;
constexpr int kBlockTexUOffset = 96;
constexpr int kBlockTexVOffset = 192;
constexpr int kBlockFaceTextureOffset = 288;
constexpr int kBlockActiveOffset = 312;
constexpr int kBlockRecordSize = 316;

// Placement file: an int16 placement count, then kPlacementRecordSize-byte records.
constexpr int kPlacementCountOffset = 0;
constexpr int kPlacementHeaderSize = 2;

// One placement record: float32 x, y, z (file units) and heading (radians), int8 type, then
// three bytes that carry nothing.
constexpr int kPlacementXOffset = 0;
constexpr int kPlacementYOffset = 4;
constexpr int kPlacementZOffset = 8;
constexpr int kPlacementHeadingOffset = 12;
constexpr int kPlacementTypeOffset = 16;
constexpr int kPlacementReservedOffset = 17;
constexpr int kPlacementReservedSize = 3;
constexpr int kPlacementRecordSize = 20;

// No stage the game plays reaches this far from the origin, in file units: a corner or a
// position coordinate beyond it (or one that is no finite number) refuses the stage.
constexpr float kCoordinateLimit = 1e6f;

// Little-endian fields.
inline int16_t ReadInt16(const unsigned char* bytes)
{
    return int16_t(uint16_t(bytes[0] | (bytes[1] << 8)));
}

inline int32_t ReadInt32(const unsigned char* bytes)
{
    return int32_t(uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
                   (uint32_t(bytes[3]) << 24));
}

inline float ReadFloat(const unsigned char* bytes)
{
    const uint32_t bits = uint32_t(ReadInt32(bytes));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void WriteInt16(unsigned char* bytes, int16_t value)
{
    bytes[0] = (unsigned char)(uint16_t(value) & 0xff);
    bytes[1] = (unsigned char)(uint16_t(value) >> 8);
}

inline void WriteInt32(unsigned char* bytes, int32_t value)
{
    for (int i = 0; i < 4; i++) {
        bytes[i] = (unsigned char)(uint32_t(value) >> (8 * i));
    }
}

inline void WriteFloat(unsigned char* bytes, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteInt32(bytes, int32_t(bits));
}
