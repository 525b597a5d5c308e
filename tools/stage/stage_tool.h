// stage_tool.h: the stage tool's shared records and operations: stage sources, the two stage
// files as bytes, block shapes and their texture coordinates.
#pragma once

#include <artgen.h>
#include <stage/stage.h>

#include <cstdint>
#include <string>
#include <vector>

constexpr float kDefaultTextureScale = 20.0f;  // file units per texture repeat

// One placement record as the file holds it: position in file units.
struct PlacementRecord {
    float x, y, z;
    float heading;  // radians
    int8_t type;
    uint8_t reserved[3];
};

// A whole stage as its two files hold it, blocks and placements in file order.
struct StageFiles {
    char textureNames[kStageTextureCount][kTextureNameLength];  // raw bytes of the name fields
    std::vector<Block> blocks;
    std::vector<PlacementRecord> placements;
};

// A point of the route a play-tester walks (file units): walked to in order; at a jump point
// the jump is pressed on reaching it.
struct RoutePoint {
    float x, z;
    bool jump;
};

// What a stage source adds beyond the files: the texture scales used for automatic
// texture coordinates (file units per repeat, by texture slot), and for the play-tester the
// route and the beacon (a point standing for the goal when it is seen from afar).
struct StageSourceInfo {
    float textureScale[kStageTextureCount];
    std::vector<RoutePoint> route;
    bool hasBeacon = false;
    float beacon[3] = {0, 0, 0};  // file units
};

// --- shapes.cpp: block corners, face geometry in double precision, automatic coordinates ---

struct Vec3d {
    double x, y, z;
};

Vec3d CornerOf(const Block& block, int corner);
// The face's outward normal as the game forms it from corners t1, t2, t3, falling back to the
// triples (t2, t3, t0), (t3, t0, t1), (t0, t1, t2) when the first has no direction. Returns
// false for a face whose corners span no area (every triple degenerate).
bool FaceNormal(const Block& block, int face, Vec3d* normal);
// Unit-length version of FaceNormal.
bool FaceUnitNormal(const Block& block, int face, Vec3d* normal);

// Why a block is not well formed: empty when it is. Every face with area must be flat, have
// every corner of the block on its inner side and its normal pointing out; at least four
// faces must have area and the block must enclose a volume.
std::string FindShapeFault(const Block& block);

// Texture coordinates of face j from the world position of its corners: the face is projected
// along the axis its normal leans on most, one repeat every `scale` file units, upright on
// walls. Writes texU/texV [4j .. 4j + 3].
void SetAutomaticTexCoords(Block* block, int face, float scale);

// Corners of the parameter shapes (file units). Axis 0 is x, 2 is z.
void MakeBox(Block* block, float x, float y, float z, float sx, float sy, float sz);
void MakeRamp(Block* block, float x, float y, float z, float sx, float sz, float h0, float h1, int axis);

// --- binary.cpp: the two stage files as bytes ---

std::vector<uint8_t> EncodeBlockFile(const StageFiles& stage);
std::vector<uint8_t> EncodePlacementFile(const StageFiles& stage);
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
// Decodes both files as dump needs them. Hard faults (too short for the header, a negative
// count, a record cut short) go to *error and return false. Everything that a rebuilt file
// would not hold (bytes after a name's zero, a name with no zero, reserved placement bytes,
// records beyond the game's capacity, bytes after the last record) is added to *lost.
bool DecodeStageFiles(const std::vector<uint8_t>& blockBytes, const std::vector<uint8_t>& placementBytes,
                      StageFiles* stage, std::vector<std::string>* lost, std::string* error);

// --- source_parse.cpp: stage source text to files ---

// Parses a stage source. Errors are written as "FILE:LINE: message" lines into *errors; the
// result is true only when there are none.
bool ParseStageSource(const std::string& text, const std::string& fileName, StageFiles* stage, StageSourceInfo* info,
                      std::vector<std::string>* errors);

// --- source_dump.cpp: files to stage source text ---

std::string DumpStageSource(const StageFiles& stage, const std::string& title);

// --- numbers.cpp: exact float text ---

// Shortest decimal that reads back as the same float; NaNs as "bits:XXXXXXXX".
std::string FormatFloat(float value);
std::string FormatDouble(double value);
bool ParseFloat(const std::string& token, float* value);
bool ParseDouble(const std::string& token, double* value);
bool ParseInt(const std::string& token, long long lo, long long hi, long long* value);
// A heading with its unit: "90deg" or "1.5707964rad".
bool ParseAngle(const std::string& token, float* radians);
std::string FormatAngle(float radians);
float DegreesToHeading(double degrees);

// --- load.cpp: a stage read the way the game reads it ---

// Reads BD1 and PD1 with the game's own readers and, when both can be played as far as the
// readers judge, takes them into the game's stage tables (blocks, stageTextureNames,
// placements in world units) and derives the collision geometry with the game's own code.
// Otherwise *refusal holds the game's fault line and nothing is taken in. *startFault holds
// the game's fault line when the placements give the player no actor slot (the game refuses
// such a stage too), else it is empty; the files are taken in either way.
bool LoadStageForTool(const std::string& blockPath, const std::string& placementPath, std::string* refusal,
                      std::string* startFault);
// The folder part of a path, ending in "/" ("./" for a bare name), and the name part.
std::string DirectoryOf(const std::string& path);
std::string NameOf(const std::string& path);
// Where a stage's texture names are looked up, as the game looks them up from data/map/ below
// data/: the stage's folder (`directory`, a DirectoryOf result) stands for data/map/ and the
// folder that holds it for data/, so that "../x.bmp" finds what it would find once the stage
// is copied into a game's data/map/. Both absolute, ending in "/"; *folder begins with *root.
void TextureFolders(const std::string& directory, std::string* root, std::string* folder);

// --- map.cpp: the stage from above ---

// Where the map puts a point: world units at the top left, pixels per world unit.
struct MapView {
    double minX, maxZ, scale;
    double X(double x) const
    {
        return (x - minX) * scale;
    }
    double Y(double z) const
    {
        return (maxZ - z) * scale;
    }
};

// Draws the stage in the game's tables from above (block tops by height, outlines, the
// placements, scale bar and legend), wide enough for the extra points (x, z pairs, world units).
bool DrawStageMap(const std::vector<double>& moreXZ, Image* image, MapView* view);
void DrawMapLabel(Image& image, const std::string& text, int x, int y);  // white, 14 pixels high
bool SaveMapPicture(const Image& image, const std::string& outPath);     // names the fault on stderr
