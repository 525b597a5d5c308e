// files.cpp: reads and checks the block and placement files, and takes them into the stage tables.
#include "stage/stage.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

void ReadFloats(const unsigned char* bytes, float* out, int count)
{
    for (int i = 0; i < count; i++) {
        out[i] = ReadFloat(bytes + 4 * i);
    }
}

// An open stage file: its handle, and whether a read of it has failed.
struct StageFile {
    HANDLE handle;
    bool failed;
};

// Opens the file that directory + name means below `root` (ResolveDataPath), as OpenDataFile
// opens it: never waiting, the file the handle holds lying below `root`, and only a regular
// file (a FIFO, a device or a socket says so; one leading out is refused as a missing file
// is). False with the fault written when it cannot be opened. `path` names the file in faults:
// the one found, or directory + name.
bool OpenStageFile(const char* root, const char* directory, const char* name, StageFile* file, char* path, int pathSize,
                   char* fault, int faultSize)
{
    file->handle = INVALID_HANDLE_VALUE;
    file->failed = false;
    if (ResolveDataPath(root, directory, name, int(std::strlen(name)), path, pathSize) &&
        OpenDataFile(root, path, &file->handle) == DataFileNotRegular) {
        std::snprintf(fault, size_t(faultSize), "%s: not a regular file", path);
        return false;
    }
    if (file->handle == INVALID_HANDLE_VALUE) {
        std::snprintf(path, size_t(pathSize), "%s%s", directory, name);
        std::snprintf(fault, size_t(faultSize), "%s: cannot be opened", path);
        return false;
    }
    return true;
}

// Reads `size` bytes; false when the file ends first or the read fails (marked in the file).
bool ReadBytes(StageFile* file, unsigned char* bytes, int size)
{
    DWORD read = 0;
    if (!ReadFile(file->handle, bytes, DWORD(size), &read, NULL)) {
        file->failed = true;
        return false;
    }
    return read == DWORD(size);
}

// A header that could not be read whole: a read error, or a file too short to hold it.
// Closes the file.
void ReportShortHeader(StageFile* file, const char* path, int headerSize, char* fault, int faultSize)
{
    if (file->failed) {
        std::snprintf(fault, size_t(faultSize), "%s: cannot be read", path);
    } else {
        std::snprintf(fault, size_t(faultSize), "%s: too short to hold its %d-byte header", path, headerSize);
    }
    CloseHandle(file->handle);
}

// Closes the file; false with the fault written when reading it failed (a short file only
// ends the records early).
bool CloseAfterReading(StageFile* file, const char* path, char* fault, int faultSize)
{
    CloseHandle(file->handle);
    if (file->failed) {
        std::snprintf(fault, size_t(faultSize), "%s: cannot be read", path);
    }
    return !file->failed;
}

}  // namespace

void DecodeBlockRecord(const unsigned char* record, Block* block)
{
    ReadFloats(record + kBlockCornerXOffset, block->cornerX, 8);
    ReadFloats(record + kBlockCornerYOffset, block->cornerY, 8);
    ReadFloats(record + kBlockCornerZOffset, block->cornerZ, 8);
    ReadFloats(record + kBlockTexUOffset, block->texU, 24);
    ReadFloats(record + kBlockTexVOffset, block->texV, 24);
    for (int j = 0; j < 6; j++) {
        block->faceTexture[j] = ReadInt32(record + kBlockFaceTextureOffset + 4 * j);
    }
    block->active = ReadInt32(record + kBlockActiveOffset);
}

void DecodePlacementRecord(const unsigned char* record, Placement* placement)
{
    placement->pos.x = ReadFloat(record + kPlacementXOffset);
    placement->pos.y = ReadFloat(record + kPlacementYOffset);
    placement->pos.z = ReadFloat(record + kPlacementZOffset);
    placement->heading = ReadFloat(record + kPlacementHeadingOffset);
    placement->type = int8_t(record[kPlacementTypeOffset]);
}

bool IsStageCoordinate(float value)
{
    return std::isfinite(value) && std::fabs(value) <= kCoordinateLimit;
}

int ReadBlockFile(const char* root, const char* directory, const char* name, BlockFileData* data, char* fault,
                  int faultSize)
{
    char path[256];
    StageFile file;
    if (!OpenStageFile(root, directory, name, &file, path, sizeof path, fault, faultSize)) {
        return 0;
    }
    unsigned char header[kBlockHeaderSize];
    if (!ReadBytes(&file, header, sizeof header)) {
        ReportShortHeader(&file, path, kBlockHeaderSize, fault, faultSize);
        return 0;
    }
    const int count = ReadInt16(header + kBlockCountOffset);
    if (count < 0) {
        CloseHandle(file.handle);
        std::snprintf(fault, size_t(faultSize), "%s: negative block count %d", path, count);
        return 0;
    }
    std::memcpy(data->textureNames, header + kBlockNamesOffset, sizeof data->textureNames);

    // At most kMaxBlocks records, and only whole ones: a short file yields what it holds.
    const int wanted = count < kMaxBlocks ? count : kMaxBlocks;
    data->recordCount = 0;
    unsigned char record[kBlockRecordSize];
    while (data->recordCount < wanted && ReadBytes(&file, record, sizeof record)) {
        DecodeBlockRecord(record, &data->records[data->recordCount]);
        data->recordCount++;
    }
    if (!CloseAfterReading(&file, path, fault, faultSize)) {
        return 0;
    }

    for (int i = 0; i < data->recordCount; i++) {
        const Block& block = data->records[i];
        if (block.active == 0) {
            continue;
        }
        for (int k = 0; k < 8; k++) {
            const float coordinates[3] = {block.cornerX[k], block.cornerY[k], block.cornerZ[k]};
            for (float c : coordinates) {
                if (!std::isfinite(c)) {
                    std::snprintf(fault, size_t(faultSize), "%s: block %d has a corner that is not a finite number",
                                  path, i);
                    return 0;
                }
                if (!IsStageCoordinate(c)) {
                    std::snprintf(fault, size_t(faultSize), "%s: block %d has a corner coordinate beyond %.0f", path, i,
                                  double(kCoordinateLimit));
                    return 0;
                }
            }
        }
    }
    return 1;
}

int ReadPlacementFile(const char* root, const char* directory, const char* name, PlacementFileData* data, char* fault,
                      int faultSize)
{
    char path[256];
    StageFile file;
    if (!OpenStageFile(root, directory, name, &file, path, sizeof path, fault, faultSize)) {
        return 0;
    }
    unsigned char header[kPlacementHeaderSize];
    if (!ReadBytes(&file, header, sizeof header)) {
        ReportShortHeader(&file, path, kPlacementHeaderSize, fault, faultSize);
        return 0;
    }
    const int count = ReadInt16(header + kPlacementCountOffset);
    if (count < 0) {
        CloseHandle(file.handle);
        std::snprintf(fault, size_t(faultSize), "%s: negative placement count %d", path, count);
        return 0;
    }

    // At most kMaxPlacements records, and only whole ones: the count in use is what was read.
    const int wanted = count < kMaxPlacements ? count : kMaxPlacements;
    data->recordCount = 0;
    unsigned char record[kPlacementRecordSize];
    while (data->recordCount < wanted && ReadBytes(&file, record, sizeof record)) {
        DecodePlacementRecord(record, &data->records[data->recordCount]);
        data->recordCount++;
    }
    if (!CloseAfterReading(&file, path, fault, faultSize)) {
        return 0;
    }

    // Records of other types do nothing, so nothing of theirs is checked.
    for (int i = 0; i < data->recordCount; i++) {
        const Placement& placement = data->records[i];
        if (placement.type != PlacePlayer && placement.type != PlaceGoal && placement.type != PlaceEnemy) {
            continue;
        }
        const float coordinates[3] = {placement.pos.x, placement.pos.y, placement.pos.z};
        for (float c : coordinates) {
            if (!std::isfinite(c)) {
                std::snprintf(fault, size_t(faultSize), "%s: placement %d has a position that is not a finite number",
                              path, i);
                return 0;
            }
            if (!IsStageCoordinate(c)) {
                std::snprintf(fault, size_t(faultSize), "%s: placement %d has a position coordinate beyond %.0f", path,
                              i, double(kCoordinateLimit));
                return 0;
            }
        }
        if (!std::isfinite(placement.heading)) {
            std::snprintf(fault, size_t(faultSize), "%s: placement %d has a heading that is not a finite number", path,
                          i);
            return 0;
        }
    }
    return 1;
}

// Every record is marked inactive first; only the records read are written, so those beyond
// them keep their old contents.
void TakeBlockFile(const BlockFileData& data)
{
    for (int i = 0; i < kMaxBlocks; i++) {
        blocks[i].active = 0;
    }
    std::memcpy(stageTextureNames, data.textureNames, sizeof stageTextureNames);
    for (int i = 0; i < data.recordCount; i++) {
        blocks[i] = data.records[i];
    }
}

// Positions from file units to world units: each product with the double kWorldScale is
// rounded back to single. Heading and type stay as read.
void TakePlacementFile(const PlacementFileData& data)
{
    for (int i = 0; i < data.recordCount; i++) {
        placements[i] = data.records[i];
    }
    placementCount = data.recordCount;
    for (int i = 0; i < placementCount; i++) {
        placements[i].pos.x = float(placements[i].pos.x * kWorldScale);
        placements[i].pos.y = float(placements[i].pos.y * kWorldScale);
        placements[i].pos.z = float(placements[i].pos.z * kWorldScale);
    }
}

int StageTexturePath(const char* root, const char* directory, const char* name, char* path, int pathSize)
{
    // All 31 bytes are the name when none of them is zero.
    const void* end = std::memchr(name, 0, kTextureNameLength);
    const int nameLength = end != nullptr ? int(static_cast<const char*>(end) - name) : kTextureNameLength;
    return ResolveDataPath(root, directory, name, nameLength, path, pathSize);
}
