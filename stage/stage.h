// stage.h: the stage: its tables, the two stage file formats' readers and the data paths.
#pragma once

#include "stage/stage_format.h"

#include <windows.h>
#include <d3dx8math.h>

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr double kWorldScale = 0.1;  // world units per file unit
constexpr int kMaxBlocks = 100;
constexpr int kMaxPlacements = 50;
constexpr int kStageTextureCount = 10;
constexpr int kTextureNameLength = 31;
#define kStageDirectory "./data/map/"

// One solid six-faced block; corners in file units.
struct Block {
    float cornerX[8];
    float cornerY[8];
    float cornerZ[8];
    float texU[24];  // face j, corner slot m at 4j + m: m = 0 is t3, 1 is t2, 2 is t1, 3 is t0
    float texV[24];
    int32_t faceTexture[6];  // stage texture slot 0..9; any other value is solid but not drawn
    int32_t active;          // nonzero: the record is a block of the stage
};

static_assert(kBlockCountOffset == kStageTextureCount * kTextureNameLength, "the count follows the ten names");
static_assert(kBlockRecordSize == 4 * (8 + 8 + 8 + 24 + 24 + 6 + 1), "a block record holds a Block's fields");

// The corners t0..t3 of each face.
extern const int8_t kFaceCorners[6][4];

enum PlacementType : int8_t { PlacePlayer = 0, PlaceGoal = 1, PlaceEnemy = 2 };

struct Placement {
    D3DXVECTOR3 pos;  // world units
    float heading;    // radians
    int8_t type;      // PlacementType; other values do nothing
};

// Stage tables (tables.cpp): overwritten in place by each stage load, live for the run.
extern Block blocks[kMaxBlocks];
extern char stageTextureNames[kStageTextureCount][kTextureNameLength];
extern Placement placements[kMaxPlacements];
extern int32_t placementCount;
extern D3DXVECTOR3 goalPosition;  // world units; kept when a new stage has no goal record

// Stage files (files.cpp). A stage is read and checked into these records first and taken
// into the stage tables only once both of its files are good, so that a refused stage leaves
// the current one as it was.
struct BlockFileData {
    char textureNames[kStageTextureCount][kTextureNameLength];  // as in the file, maybe unterminated
    Block records[kMaxBlocks];  // records 0..recordCount - 1 as read, corners in file units
    int32_t recordCount;        // whole records read: the count field, clamped to kMaxBlocks
};
struct PlacementFileData {
    Placement records[kMaxPlacements];  // records 0..recordCount - 1 as read, positions in file units
    int32_t recordCount;                // whole records read: the count field, clamped to kMaxPlacements
};
constexpr int kFileFaultSize = 256;  // room for one line naming a file and its fault

// Reads the file that directory + name means below the data folder `root` (ResolveDataPath:
// the game's stage files lie in kStageDirectory below kDataDirectory) and checks it. 1 when
// the file can be played; 0 with `fault` holding
// one line that names the file and what is wrong with it (it cannot be opened, is too short
// for its header, has a negative count, or a record in use holds a corner, position or heading
// that is not a finite number or a coordinate beyond 1e6 file units).
int ReadBlockFile(const char* root, const char* directory, const char* name, BlockFileData* data, char* fault,
                  int faultSize);
int ReadPlacementFile(const char* root, const char* directory, const char* name, PlacementFileData* data, char* fault,
                      int faultSize);
// One record of either file, field by field (stage_format.h), with nothing checked.
void DecodeBlockRecord(const unsigned char* record, Block* block);
void DecodePlacementRecord(const unsigned char* record, Placement* placement);
// Whether a corner or position coordinate is one a playable stage may hold: a finite number
// within kCoordinateLimit file units of the origin.
bool IsStageCoordinate(float value);

// Take a checked file into the stage tables: every block inactive first, then the names and the
// records read; the placements with their positions scaled to world units, placementCount.
void TakeBlockFile(const BlockFileData& data);
void TakePlacementFile(const PlacementFileData& data);

// The path that loading the stage texture `name` (its kTextureNameLength bytes, all of them the
// name when none is zero) from `directory` below the data folder `root` opens, found by
// ResolveDataPath. 0 and no path when there is none: the name would leave `root`, is empty or
// names a folder, or the path does not fit `pathSize`.
int StageTexturePath(const char* root, const char* directory, const char* name, char* path, int pathSize);
// Picture files larger than this are refused unread: 4096 by 4096 uncompressed with a full
// chain of stored levels is about 90 MB.
constexpr size_t kMaxPictureFileBytes = size_t(96) << 20;

// Data paths (paths.cpp). The file below the data folder `root` (ending in "/"; the game's is
// kDataDirectory) that `directory` (which begins with `root`) and a name of `nameLength` bytes
// (code page 932, "\\" or "/" between folders, as a stage folder made on Windows may write it)
// mean, as UTF-8 into `path`: each folder and the file's own name as written when that exists,
// else the first in byte order of those that differ from it only in the case of ASCII letters;
// a segment that matches nothing is kept as written. The name is joined to the directory, so a
// leading separator stays in it, and ".." is taken lexically. 0 and no path when the name would
// leave `root` (".." climbing above it, a drive letter), names a folder, is no code page 932
// text, is longer than kMaxDataNameLength or its path does not fit `pathSize`.
#define kDataDirectory "./data/"
constexpr int kMaxDataNameLength = 64;
int ResolveDataPath(const char* root, const char* directory, const char* name, int nameLength, char* path,
                    int pathSize);

// How opening a data file went (OpenDataFile).
enum DataFileOpen {
    DataFileOpened,
    DataFileMissing,     // no such file or folder
    DataFileUnopened,    // any other failure, or the file opened lies outside the data folder
    DataFileNotRegular,  // a FIFO, a device, a socket
};

// Opens for reading a file that ResolveDataPath found below the data folder `root`. The open
// never waits, and the file the open handle holds, every symlink resolved, must lie below
// `root` (itself resolved): a link changed after the path was found cannot lead out. It must
// be a regular file. *file is its handle when DataFileOpened; otherwise nothing is left open.
DataFileOpen OpenDataFile(const char* root, const char* path, HANDLE* file);

// A whole data file of at most `maxBytes` bytes, opened as OpenDataFile opens it, read into
// *bytes in one read. 1 when read; 0 with *fault a short text for what went wrong ("no such
// file", "cannot be opened", "not a regular file", "larger than ...", "does not fit in
// memory", "cannot be read").
int ReadDataFile(const char* root, const char* path, size_t maxBytes, std::vector<unsigned char>* bytes,
                 const char** fault);
