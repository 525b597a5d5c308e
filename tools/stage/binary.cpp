// binary.cpp: the block and placement files as bytes, for build and dump: written field by
// field in the layout of stage_format.h, read with the game's own record decoders.
#include "stage_tool.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

// The buffer is sized in full before anything is written: the header plus one fixed-size record
// per block, so two blocks give kBlockHeaderSize + 2 * kBlockRecordSize bytes. It starts as zeros,
// and every field is then placed by its offset, so a byte no field covers stays zero.
// DecodeStageFiles reads the same layout back.
std::vector<uint8_t> EncodeBlockFile(const StageFiles& stage)
{
    std::vector<uint8_t> out(size_t(kBlockHeaderSize) + stage.blocks.size() * kBlockRecordSize, 0);
    for (int t = 0; t < kStageTextureCount; ++t) {
        // Bytes after the name's zero are written as zero.
        uint8_t* name = &out[size_t(kBlockNamesOffset) + size_t(kTextureNameLength) * t];
        // Copying ends at the name's zero or at the field's end. A name that fills the whole field
        // is therefore written without a zero, which DecodeStageFiles would report and cut by one
        // byte.
        for (int i = 0; i < kTextureNameLength && stage.textureNames[t][i] != 0; ++i)
            name[i] = uint8_t(stage.textureNames[t][i]);
    }
    // The count is a signed 16-bit field. DecodeStageFiles reads it the same way and rejects a
    // negative one.
    WriteInt16(&out[kBlockCountOffset], int16_t(stage.blocks.size()));
    uint8_t* r = &out[kBlockHeaderSize];
    for (const Block& b : stage.blocks) {
        for (int k = 0; k < 8; ++k) {
            WriteFloat(r + kBlockCornerXOffset + 4 * k, b.cornerX[k]);
            WriteFloat(r + kBlockCornerYOffset + 4 * k, b.cornerY[k]);
            WriteFloat(r + kBlockCornerZOffset + 4 * k, b.cornerZ[k]);
        }
        // Texture coordinates are kept per face corner, not per block corner: 6 faces of 4 corners
        // make 24, and corner m of face f sits at 4 * f + m.
        for (int k = 0; k < 24; ++k) {
            WriteFloat(r + kBlockTexUOffset + 4 * k, b.texU[k]);
            WriteFloat(r + kBlockTexVOffset + 4 * k, b.texV[k]);
        }
        for (int j = 0; j < 6; ++j)
            WriteInt32(r + kBlockFaceTextureOffset + 4 * j, b.faceTexture[j]);
        WriteInt32(r + kBlockActiveOffset, b.active);
        r += kBlockRecordSize;
    }
    return out;
}

// Works like EncodeBlockFile: a zeroed buffer of the final size, then fields by offset. The
// reserved bytes of a PlacementRecord are not copied out, which is why DecodeStageFiles lists
// nonzero ones as lost.
std::vector<uint8_t> EncodePlacementFile(const StageFiles& stage)
{
    std::vector<uint8_t> out(size_t(kPlacementHeaderSize) + stage.placements.size() * kPlacementRecordSize, 0);
    WriteInt16(&out[kPlacementCountOffset], int16_t(stage.placements.size()));
    uint8_t* r = &out[kPlacementHeaderSize];
    for (const PlacementRecord& p : stage.placements) {
        WriteFloat(r + kPlacementXOffset, p.x);
        WriteFloat(r + kPlacementYOffset, p.y);
        WriteFloat(r + kPlacementZOffset, p.z);
        WriteFloat(r + kPlacementHeadingOffset, p.heading);
        r[kPlacementTypeOffset] = uint8_t(p.type);  // the reserved bytes stay zero
        r += kPlacementRecordSize;
    }
    return out;
}

// Stage files and pictures are far smaller; a larger file is refused rather than read.
constexpr size_t kMaxReadBytes = size_t(128) << 20;

// Reads in chunks until the end of the file instead of asking for its size first, so the limit is
// tested against bytes really received. On false, error holds the reason, and bytes may hold the
// part read so far, so callers must look at the result before using it.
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
    // The handle is already open here, so this path has to close it before returning.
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
        // A successful ReadFile that delivers zero bytes marks the end of the file.
        if (n == 0) {
            break;
        }
        // Tested before the insert, so the vector never grows past the limit.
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

// Opening with "wb" empties an existing file at once, so after a failed write the former contents
// are gone.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = path + ": cannot be written";
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes what the C library still buffers, so a full disk may show up only here. The
    // file is closed even when fwrite fell short, and both results must be good for success.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        *error = path + ": cannot be written";
    return written && closed;
}

// Every argument arrives as long long, so each format has to use %lld. Arguments the format does
// not mention are ignored, which lets one helper serve messages with one, two or three numbers.
// Text beyond 199 characters is cut.
static std::string Text(const char* format, long long a, long long b = 0, long long c = 0)
{
    char text[200];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// Two kinds of trouble are kept apart. A file whose structure cannot be followed sets error and
// returns false, with stage possibly filled in part. Data that can be read but would not survive
// decoding and encoding again is appended to lost, and decoding goes on.
bool DecodeStageFiles(const std::vector<uint8_t>& blockBytes, const std::vector<uint8_t>& placementBytes,
                      StageFiles* stage, std::vector<std::string>* lost, std::string* error)
{
    // Block file: names, count, records.
    if (blockBytes.size() < size_t(kBlockHeaderSize)) {
        *error = Text("block file: %lld bytes, too short for its %lld-byte header", (long long)blockBytes.size(),
                      kBlockHeaderSize);
        return false;
    }
    for (int t = 0; t < kStageTextureCount; ++t) {
        const uint8_t* name = &blockBytes[size_t(kBlockNamesOffset) + size_t(kTextureNameLength) * t];
        std::memcpy(stage->textureNames[t], name, kTextureNameLength);
        int end = 0;
        while (end < kTextureNameLength && name[end] != 0)
            ++end;
        // With no zero in the field, the last byte is given up to end the string. The scan for
        // stray bytes after the zero has nothing to look at then, so it is skipped.
        if (end == kTextureNameLength) {
            lost->push_back(Text("texture name %lld has no zero byte: its last byte will not survive", t));
            stage->textureNames[t][kTextureNameLength - 1] = 0;
            continue;
        }
        // One message per name is enough, so the scan stops at the first nonzero byte. The offset
        // reported counts from the start of the file, not of the name.
        for (int i = end + 1; i < kTextureNameLength; ++i) {
            if (name[i] != 0) {
                lost->push_back(Text("texture name %lld: bytes after its zero (at offset %lld) are not zero", t,
                                     kBlockNamesOffset + kTextureNameLength * t + i));
                break;
            }
        }
    }
    const int count = ReadInt16(&blockBytes[kBlockCountOffset]);
    if (count < 0) {
        *error = Text("block file: negative block count %lld", count);
        return false;
    }
    // Integer division drops a partial record at the end: two and a half records count as 2, so a
    // count of 3 is refused.
    const size_t held = (blockBytes.size() - kBlockHeaderSize) / kBlockRecordSize;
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
    // Measured with the full count, not with kept, so records beyond the table are reported once
    // above and not again as trailing bytes.
    const size_t blockEnd = kBlockHeaderSize + size_t(count) * kBlockRecordSize;
    if (blockBytes.size() > blockEnd) {
        lost->push_back(
            Text("block file: %lld bytes after the last record", (long long)(blockBytes.size() - blockEnd)));
    }
    // Replaces whatever blocks the stage held before, and kept bounds both this size and the loop.
    stage->blocks.assign(size_t(kept), Block{});
    for (int i = 0; i < kept; ++i) {
        DecodeBlockRecord(&blockBytes[kBlockHeaderSize + size_t(i) * kBlockRecordSize], &stage->blocks[size_t(i)]);
    }

    // Placement file: count, records.
    if (placementBytes.size() < size_t(kPlacementHeaderSize)) {
        *error = "placement file: too short for its count";
        return false;
    }
    const int placementCountField = ReadInt16(&placementBytes[kPlacementCountOffset]);
    if (placementCountField < 0) {
        *error = Text("placement file: negative placement count %lld", placementCountField);
        return false;
    }
    const size_t placementsHeld = (placementBytes.size() - kPlacementHeaderSize) / kPlacementRecordSize;
    if (placementsHeld < size_t(placementCountField)) {
        *error = Text("placement file: the count says %lld placements, the file holds %lld whole records",
                      placementCountField, (long long)placementsHeld);
        return false;
    }
    // As with the blocks: were the table 10 long and the count 12, ten placements would be kept
    // and records 10 to 11 reported.
    const int placementsKept = placementCountField < kMaxPlacements ? placementCountField : kMaxPlacements;
    if (placementCountField > kMaxPlacements) {
        lost->push_back(Text("placement file: records %lld to %lld lie beyond the game's %lld placements",
                             kMaxPlacements, placementCountField - 1, kMaxPlacements));
    }
    const size_t placementEnd = kPlacementHeaderSize + size_t(placementCountField) * kPlacementRecordSize;
    if (placementBytes.size() > placementEnd) {
        lost->push_back(Text("placement file: %lld bytes after the last record",
                             (long long)(placementBytes.size() - placementEnd)));
    }
    stage->placements.assign(size_t(placementsKept), PlacementRecord{});
    for (int i = 0; i < placementsKept; ++i) {
        const size_t at = kPlacementHeaderSize + size_t(i) * kPlacementRecordSize;
        const uint8_t* r = &placementBytes[at];
        // The decoder fills the game's Placement, whose values are then copied over. The reserved
        // bytes are taken straight from the record, so that nonzero ones can be reported.
        Placement read;
        DecodePlacementRecord(r, &read);
        PlacementRecord& p = stage->placements[size_t(i)];
        p.x = read.pos.x;
        p.y = read.pos.y;
        p.z = read.pos.z;
        p.heading = read.heading;
        p.type = read.type;
        std::memcpy(p.reserved, r + kPlacementReservedOffset, kPlacementReservedSize);
        if (p.reserved[0] != 0 || p.reserved[1] != 0 || p.reserved[2] != 0) {
            lost->push_back(Text("placement %lld: its reserved bytes (offsets %lld to %lld) are not zero", i,
                                 (long long)(at + kPlacementReservedOffset),
                                 (long long)(at + kPlacementReservedOffset + kPlacementReservedSize - 1)));
        }
    }
    return true;
}
