// binary.cpp: the block and placement files as bytes, written and read field by field,
// little-endian, for build and dump.
#include "stage_tool.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

static void PutU32(std::vector<uint8_t>* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(uint8_t(v >> (8 * i)));
}
static void PutI32(std::vector<uint8_t>* out, int32_t v)
{
    PutU32(out, uint32_t(v));
}
static void PutI16(std::vector<uint8_t>* out, int16_t v)
{
    out->push_back(uint8_t(uint16_t(v)));
    out->push_back(uint8_t(uint16_t(v) >> 8));
}
static void PutF32(std::vector<uint8_t>* out, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(out, v);
}

static uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
static int32_t GetI32(const uint8_t* p)
{
    return int32_t(GetU32(p));
}
static int16_t GetI16(const uint8_t* p)
{
    return int16_t(uint16_t(p[0] | p[1] << 8));
}
static float GetF32(const uint8_t* p)
{
    const uint32_t v = GetU32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

std::vector<uint8_t> EncodeBlockFile(const StageFiles& stage)
{
    std::vector<uint8_t> out;
    for (int t = 0; t < kStageTextureCount; ++t) {
        // Bytes after the name's zero are written as zero.
        bool ended = false;
        for (int i = 0; i < kTextureNameLength; ++i) {
            const char c = ended ? 0 : stage.textureNames[t][i];
            if (c == 0)
                ended = true;
            out.push_back(uint8_t(c));
        }
    }
    PutI16(&out, int16_t(stage.blocks.size()));
    for (const Block& b : stage.blocks) {
        for (float v : b.cornerX)
            PutF32(&out, v);
        for (float v : b.cornerY)
            PutF32(&out, v);
        for (float v : b.cornerZ)
            PutF32(&out, v);
        for (float v : b.texU)
            PutF32(&out, v);
        for (float v : b.texV)
            PutF32(&out, v);
        for (int32_t v : b.faceTexture)
            PutI32(&out, v);
        PutI32(&out, b.active);
    }
    return out;
}

std::vector<uint8_t> EncodePlacementFile(const StageFiles& stage)
{
    std::vector<uint8_t> out;
    PutI16(&out, int16_t(stage.placements.size()));
    for (const PlacementRecord& p : stage.placements) {
        PutF32(&out, p.x);
        PutF32(&out, p.y);
        PutF32(&out, p.z);
        PutF32(&out, p.heading);
        out.push_back(uint8_t(p.type));
        out.push_back(0);
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

// Stage files and pictures are far smaller; a larger file is refused rather than read.
constexpr size_t kMaxReadBytes = size_t(128) << 20;

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error)
{
    // Opened without waiting, and read only when the handle is a regular file: a FIFO or a
    // device of that name never blocks the tool.
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        *error = path + ": cannot be opened";
        return false;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        *error = path + ": not a regular file";
        return false;
    }
    bytes->clear();
    bool failed = false;
    uint8_t chunk[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &n, NULL)) {
            failed = true;
            *error = path + ": cannot be read";
            break;
        }
        if (n == 0) {
            break;
        }
        if (bytes->size() + n > kMaxReadBytes) {
            failed = true;
            *error = path + ": larger than any stage file or picture (128 MB)";
            break;
        }
        bytes->insert(bytes->end(), chunk, chunk + n);
    }
    CloseHandle(file);
    return !failed;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = path + ": cannot be written";
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        *error = path + ": cannot be written";
    return written && closed;
}

static std::string Text(const char* format, long long a, long long b = 0, long long c = 0)
{
    char text[200];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

bool DecodeStageFiles(const std::vector<uint8_t>& blockBytes, const std::vector<uint8_t>& placementBytes,
                      StageFiles* stage, std::vector<std::string>* lost, std::string* error)
{
    // Block file: names, count, records.
    if (blockBytes.size() < size_t(kBlockFileHeaderSize)) {
        *error = Text("block file: %lld bytes, too short for its %lld-byte header", (long long)blockBytes.size(),
                      kBlockFileHeaderSize);
        return false;
    }
    for (int t = 0; t < kStageTextureCount; ++t) {
        const uint8_t* name = &blockBytes[size_t(kTextureNameLength) * t];
        std::memcpy(stage->textureNames[t], name, kTextureNameLength);
        int end = 0;
        while (end < kTextureNameLength && name[end] != 0)
            ++end;
        if (end == kTextureNameLength) {
            lost->push_back(Text("texture name %lld has no zero byte: its last byte will not survive", t));
            stage->textureNames[t][kTextureNameLength - 1] = 0;
            continue;
        }
        for (int i = end + 1; i < kTextureNameLength; ++i) {
            if (name[i] != 0) {
                lost->push_back(Text("texture name %lld: bytes after its zero (at offset %lld) are not zero", t,
                                     kTextureNameLength * t + i));
                break;
            }
        }
    }
    const int count = GetI16(&blockBytes[310]);
    if (count < 0) {
        *error = Text("block file: negative block count %lld", count);
        return false;
    }
    const size_t held = (blockBytes.size() - kBlockFileHeaderSize) / kBlockRecordSize;
    if (held < size_t(count)) {
        *error =
            Text("block file: the count says %lld blocks, the file holds %lld whole records", count, (long long)held);
        return false;
    }
    const int kept = count < kMaxBlocks ? count : kMaxBlocks;
    if (count > kMaxBlocks) {
        lost->push_back(Text("block file: records %lld to %lld lie beyond the game's %lld blocks", kMaxBlocks,
                             count - 1, kMaxBlocks));
    }
    const size_t blockEnd = kBlockFileHeaderSize + size_t(count) * kBlockRecordSize;
    if (blockBytes.size() > blockEnd) {
        lost->push_back(
            Text("block file: %lld bytes after the last record", (long long)(blockBytes.size() - blockEnd)));
    }
    stage->blocks.assign(size_t(kept), Block{});
    for (int i = 0; i < kept; ++i) {
        const uint8_t* r = &blockBytes[kBlockFileHeaderSize + size_t(i) * kBlockRecordSize];
        Block& b = stage->blocks[size_t(i)];
        for (int k = 0; k < 8; ++k)
            b.cornerX[k] = GetF32(r + 4 * k);
        for (int k = 0; k < 8; ++k)
            b.cornerY[k] = GetF32(r + 32 + 4 * k);
        for (int k = 0; k < 8; ++k)
            b.cornerZ[k] = GetF32(r + 64 + 4 * k);
        for (int k = 0; k < 24; ++k)
            b.texU[k] = GetF32(r + 96 + 4 * k);
        for (int k = 0; k < 24; ++k)
            b.texV[k] = GetF32(r + 192 + 4 * k);
        for (int k = 0; k < 6; ++k)
            b.faceTexture[k] = GetI32(r + 288 + 4 * k);
        b.active = GetI32(r + 312);
    }

    // Placement file: count, records.
    if (placementBytes.size() < 2) {
        *error = "placement file: too short for its count";
        return false;
    }
    const int placementCountField = GetI16(&placementBytes[0]);
    if (placementCountField < 0) {
        *error = Text("placement file: negative placement count %lld", placementCountField);
        return false;
    }
    const size_t placementsHeld = (placementBytes.size() - 2) / kPlacementRecordSize;
    if (placementsHeld < size_t(placementCountField)) {
        *error = Text("placement file: the count says %lld placements, the file holds %lld whole records",
                      placementCountField, (long long)placementsHeld);
        return false;
    }
    const int placementsKept = placementCountField < kMaxPlacements ? placementCountField : kMaxPlacements;
    if (placementCountField > kMaxPlacements) {
        lost->push_back(Text("placement file: records %lld to %lld lie beyond the game's %lld placements",
                             kMaxPlacements, placementCountField - 1, kMaxPlacements));
    }
    const size_t placementEnd = 2 + size_t(placementCountField) * kPlacementRecordSize;
    if (placementBytes.size() > placementEnd) {
        lost->push_back(Text("placement file: %lld bytes after the last record",
                             (long long)(placementBytes.size() - placementEnd)));
    }
    stage->placements.assign(size_t(placementsKept), PlacementRecord{});
    for (int i = 0; i < placementsKept; ++i) {
        const uint8_t* r = &placementBytes[2 + size_t(i) * kPlacementRecordSize];
        PlacementRecord& p = stage->placements[size_t(i)];
        p.x = GetF32(r);
        p.y = GetF32(r + 4);
        p.z = GetF32(r + 8);
        p.heading = GetF32(r + 12);
        p.type = int8_t(r[16]);
        std::memcpy(p.reserved, r + 17, 3);
        if (r[17] != 0 || r[18] != 0 || r[19] != 0) {
            lost->push_back(Text("placement %lld: its reserved bytes (offsets %lld to %lld) are not zero", i,
                                 2 + i * kPlacementRecordSize + 17, 2 + i * kPlacementRecordSize + 19));
        }
    }
    return true;
}
