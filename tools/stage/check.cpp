// check.cpp: pellmoor-stage check: reads a stage pair through the game's readers, geometry and
// collision queries and reports its faults (findings) and what is worth knowing (notes), with
// block, face and record numbers.
#include "stage_tool.h"

#include <simulation/simulation.h>

#include <image_decode.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr float kActorStepHeight = 0.05f;  // the step probe above the feet
constexpr float kActorBodyHeight = 0.2f;   // the body probe above the feet
constexpr double kGoalReachHeight = 0.25;  // a goal higher than this above the floor needs a jump

// The split decides the exit status: RunCheck returns 1 when there is at least one finding, while
// notes are printed without affecting the result.
struct Report {
    std::vector<std::string> findings;
    std::vector<std::string> notes;
    void Finding(const std::string& s)
    {
        findings.push_back(s);
    }
    void Note(const std::string& s)
    {
        notes.push_back(s);
    }
};

// The attribute lets the compiler check each call's arguments against its format string, which a
// variadic function otherwise does not get. Messages longer than 511 characters are cut.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Geometry here is computed in double, so rounding stays well below the tolerances the checks
// compare against.
struct V3 {
    double x, y, z;
};
V3 Sub(V3 a, V3 b)
{
    return V3{a.x - b.x, a.y - b.y, a.z - b.z};
}
double Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Cross(V3 a, V3 b)
{
    return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V3 Of(const D3DXVECTOR3& v)
{
    return V3{v.x, v.y, v.z};
}
bool IsZero(const D3DXVECTOR3& v)
{
    return v.x == 0 && v.y == 0 && v.z == 0;
}

// Corner k of block b in world units.
V3 WorldCorner(int b, int k)
{
    return V3{blocks[b].cornerX[k] * kWorldScale, blocks[b].cornerY[k] * kWorldScale,
              blocks[b].cornerZ[k] * kWorldScale};
}

// The sides of block b's bounding box in world units, x, y and z.
void BoxSides(int b, double side[3])
{
    // The bounds start inverted and far outside any coordinate, so the first corner sets both. The
    // box is aligned to the axes: a block turned about an axis gets a larger box than its own
    // sides suggest.
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int k = 0; k < 8; ++k) {
        const V3 v = WorldCorner(b, k);
        const double c[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    }
    for (int a = 0; a < 3; ++a)
        side[a] = hi[a] - lo[a];
}

// The longest side of the bounding box. CheckBlocks scales its distance tolerance by it, so large
// and small blocks are judged alike.
double Extent(int b)
{
    double side[3];
    BoxSides(b, side);
    return std::max(side[0], std::max(side[1], side[2]));
}

// The face's corners projected into its own plane, as a convex polygon in order around it.
std::vector<std::pair<double, double>> FacePolygon(int b, int f, V3 normal)
{
    // Crossing the normal with a nearly parallel axis would give a vector too short to normalise
    // well, so a steep normal uses x instead of y. For normal (0, 1, 0) this gives u = (0, 0, 1)
    // and v = (1, 0, 0). The normal must not be zero, and callers skip faces without area.
    V3 axis = std::fabs(normal.y) < 0.9 ? V3{0, 1, 0} : V3{1, 0, 0};
    V3 u = Cross(axis, normal);
    const double lu = std::sqrt(Dot(u, u));
    u = V3{u.x / lu, u.y / lu, u.z / lu};
    const V3 v = Cross(normal, u);
    std::vector<std::pair<double, double>> points;
    double cx = 0, cy = 0;
    for (int m = 0; m < 4; ++m) {
        const V3 p = WorldCorner(b, kFaceCorners[f][m]);
        points.push_back({Dot(p, u), Dot(p, v)});
        cx += points.back().first / 4;
        cy += points.back().second / 4;
    }
    // Sorting by angle around the mean point gives counter-clockwise order in (u, v) whichever way
    // the corner ring runs. OverlapArea relies on that order for both of its polygons.
    std::sort(points.begin(), points.end(), [&](auto a, auto c) {
        return std::atan2(a.second - cy, a.first - cx) < std::atan2(c.second - cy, c.first - cx);
    });
    return points;
}

// The shoelace sum: positive for counter-clockwise order, negative for clockwise. The unit square
// (0,0), (1,0), (1,1), (0,1) adds 0 + 1 + 1 + 0 = 2, so its area is 1. An empty polygon gives 0.
double PolygonArea(const std::vector<std::pair<double, double>>& p)
{
    double area = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& c = p[(i + 1) % p.size()];
        area += a.first * c.second - c.first * a.second;
    }
    return area / 2;
}

// Area of the intersection of two convex polygons, both counter-clockwise (Sutherland-Hodgman).
double OverlapArea(std::vector<std::pair<double, double>> subject, const std::vector<std::pair<double, double>>& clip)
{
    // Each edge of clip cuts away the part of subject on its outer side, and what is left goes on
    // to the next edge. Once nothing is left the remaining edges are skipped.
    for (size_t i = 0; i < clip.size() && !subject.empty(); ++i) {
        const auto a = clip[i], c = clip[(i + 1) % clip.size()];
        // Positive when p lies to the left of the edge from a to c, which is the inside of a
        // counter-clockwise polygon. Points on the edge give 0 and are kept.
        auto side = [&](std::pair<double, double> p) {
            return (c.first - a.first) * (p.second - a.second) - (c.second - a.second) * (p.first - a.first);
        };
        std::vector<std::pair<double, double>> out;
        for (size_t j = 0; j < subject.size(); ++j) {
            const auto p = subject[j], q = subject[(j + 1) % subject.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0)
                out.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                // One end is at or above 0 and the other below it, so the divisor cannot be zero.
                // With sp = 3 and sq = -1, t is 3/4: the crossing lies three quarters of the way
                // from p to q.
                const double t = sp / (sp - sq);
                out.push_back({p.first + t * (q.first - p.first), p.second + t * (q.second - p.second)});
            }
        }
        subject = out;
    }
    // Fewer than three points enclose nothing, as when the polygons do not meet.
    return subject.size() < 3 ? 0 : std::fabs(PolygonArea(subject));
}

// Raw fields the game's readers take as they are: counts beyond the tables, short files,
// names with no zero.
void CheckFileLayout(const std::string& blockPath, const std::string& placementPath, Report* r)
{
    // The vector serves both files, since ReadWholeFile clears it before reading. A file that
    // cannot be read or is shorter than its header adds nothing here.
    std::vector<uint8_t> bytes;
    std::string error;
    if (ReadWholeFile(blockPath, &bytes, &error) && bytes.size() >= size_t(kBlockHeaderSize)) {
        for (int t = 0; t < kStageTextureCount; ++t) {
            if (std::memchr(&bytes[size_t(kBlockNamesOffset) + size_t(kTextureNameLength) * t], 0,
                            kTextureNameLength) == nullptr) {
                r->Finding(Format("%s: texture name %d has no zero byte: all 31 bytes are taken as the name",
                                  blockPath.c_str(), t));
            }
        }
        const int count = ReadInt16(&bytes[kBlockCountOffset]);
        const long long held = (long long)(bytes.size() - kBlockHeaderSize) / kBlockRecordSize;
        if (count > kMaxBlocks) {
            r->Finding(Format("%s: the count says %d blocks; the game reads only the first %d", blockPath.c_str(),
                              count, kMaxBlocks));
        }
        // Compared with the smaller of count and table size, because missing records matter only
        // where the game would read them. With a table of 10, a count of 12 and 10 whole records
        // held, the excess count is reported above but no shortage here.
        if (count >= 0 && held < std::min(count, kMaxBlocks)) {
            r->Finding(Format("%s: the count says %d blocks but the file holds %lld whole records", blockPath.c_str(),
                              count, held));
        }
    }
    if (ReadWholeFile(placementPath, &bytes, &error) && bytes.size() >= size_t(kPlacementHeaderSize)) {
        const int count = ReadInt16(&bytes[kPlacementCountOffset]);
        const long long held = (long long)(bytes.size() - kPlacementHeaderSize) / kPlacementRecordSize;
        if (count > kMaxPlacements) {
            r->Finding(Format("%s: the count says %d placements; the game reads only the first %d",
                              placementPath.c_str(), count, kMaxPlacements));
        }
        if (count >= 0 && held < std::min(count, kMaxPlacements)) {
            r->Finding(Format("%s: the count says %d placements but the file holds %lld whole records",
                              placementPath.c_str(), count, held));
        }
    }
}

// After a refusal: every value the game's readers refuse, from the bytes themselves.
void ListBadValues(const std::string& blockPath, const std::string& placementPath, Report* r)
{
    // The bytes are decoded again into a local StageFiles, so this does not depend on what the
    // refused load left in the game's tables. If they cannot be decoded either, no values are
    // listed.
    std::vector<uint8_t> blockBytes, placementBytes;
    std::string error;
    if (!ReadWholeFile(blockPath, &blockBytes, &error) || !ReadWholeFile(placementPath, &placementBytes, &error))
        return;
    StageFiles stage;
    // Required by the decoder but not reported: bytes lost on encoding again are not a reason for
    // refusal.
    std::vector<std::string> lost;
    if (!DecodeStageFiles(blockBytes, placementBytes, &stage, &lost, &error))
        return;
    for (size_t i = 0; i < stage.blocks.size(); ++i) {
        const Block& b = stage.blocks[i];
        // An inactive block's coordinates are not examined.
        if (b.active == 0)
            continue;
        for (int k = 0; k < 8; ++k) {
            const float c[3] = {b.cornerX[k], b.cornerY[k], b.cornerZ[k]};
            for (float v : c) {
                // The break leaves just the three coordinates of this corner, so each bad corner
                // gets one finding that shows its first bad value.
                if (!IsStageCoordinate(v)) {
                    r->Finding(Format("block %zu corner %d: %s is not a finite number within 1e6", i, k,
                                      FormatFloat(v).c_str()));
                    break;
                }
            }
        }
    }
    for (size_t i = 0; i < stage.placements.size(); ++i) {
        const PlacementRecord& p = stage.placements[i];
        // Records of other types are passed over here. CheckPlacements notes them when the stage
        // does load.
        if (p.type != PlacePlayer && p.type != PlaceGoal && p.type != PlaceEnemy)
            continue;
        for (float v : {p.x, p.y, p.z}) {
            if (!IsStageCoordinate(v)) {
                r->Finding(Format("placement %zu: %s is not a finite number within 1e6", i, FormatFloat(v).c_str()));
                break;
            }
        }
        // Tested apart from the position, so one placement can yield two findings.
        if (!std::isfinite(p.heading)) {
            r->Finding(
                Format("placement %zu: its heading %s is not a finite number", i, FormatFloat(p.heading).c_str()));
        }
    }
}

// Works on the game's loaded tables, so the stage must have been loaded first. usedSlot must come
// in cleared: it is only ever set to true here, and CheckTextures reads it later.
void CheckBlocks(Report* r, bool usedSlot[kStageTextureCount])
{
    for (int b = 0; b < kMaxBlocks; ++b) {
        if (!blocks[b].active)
            continue;
        // One ten-thousandth of the longest side, with a floor for tiny blocks: a block 2 units
        // long allows corners to stray 0.0002.
        const double tolerance = std::max(1e-6, 1e-4 * Extent(b));
        int withArea = 0;
        for (int f = 0; f < 6; ++f) {
            if (!IsZero(faceNormals[b][f]))
                ++withArea;
        }
        // Volume enclosed by the drawn triangles (t3, t2, t1) and (t3, t1, t0); positive when
        // they face out of the block.
        double volume = 0;
        // Each triangle forms a tetrahedron with the origin, whose signed volume is a triple
        // product over 6. Over a closed surface the parts outside the block cancel, so the block's
        // position does not matter.
        for (int f = 0; f < 6; ++f) {
            const int8_t* t = kFaceCorners[f];
            const V3 v0 = WorldCorner(b, t[0]), v1 = WorldCorner(b, t[1]), v2 = WorldCorner(b, t[2]),
                     v3 = WorldCorner(b, t[3]);
            volume += Dot(v3, Cross(v2, v1)) / 6 + Dot(v3, Cross(v1, v0)) / 6;
        }
        double side[3];
        BoxSides(b, side);
        const double boxVolume = side[0] * side[1] * side[2];
        // No solid can be bounded by fewer than four flat faces, so the tests of facing and
        // flatness below would mean nothing.
        if (withArea < 4) {
            // Relative to the bounding box: a box of 2 by 1 by 3 needs more than 0.000006. The
            // comparison includes equality, so a block squashed flat, with both volumes 0, is
            // caught too.
            r->Finding(Format("block %d: only %d of its faces have area", b, withArea));
        } else if (std::fabs(volume) <= 1e-6 * boxVolume) {
            r->Finding(Format("block %d: it encloses no volume", b));
        } else {
            int inward = 0;
            // Held back until all faces are seen, so that a block turned wholly inside out gets
            // one finding instead of one for each face.
            std::vector<std::string> faults;
            for (int f = 0; f < 6; ++f) {
                if (IsZero(faceNormals[b][f]))
                    continue;
                const V3 n = Of(faceNormals[b][f]), centre = Of(faceCenters[b][f]);
                int outside = -1;
                for (int k = 0; k < 8; ++k) {
                    // In a convex block no corner lies beyond any face's plane. One that does, by
                    // more than the tolerance, means the normal points inward or the block bulges
                    // past that face. The last such corner is the one named.
                    if (Dot(n, Sub(WorldCorner(b, k), centre)) > tolerance)
                        outside = k;
                }
                if (outside >= 0) {
                    ++inward;
                    faults.push_back(
                        Format("block %d face %d: its normal does not point out of the block "
                               "(corner %d lies on its outer side)",
                               b, f, outside));
                }
                // Flat: every corner of a face with area on its plane (through t1, t2, t3).
                const D3DXPLANE& plane = facePlanes[b][f];
                for (int m = 0; m < 4; ++m) {
                    const int k = kFaceCorners[f][m];
                    const V3 p = WorldCorner(b, k);
                    // With a unit normal, the plane equation gives the signed distance of the
                    // corner from the plane. The first corner too far off is reported and the rest
                    // of this face is skipped.
                    const double off = plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d;
                    if (std::fabs(off) > tolerance) {
                        r->Finding(Format("block %d face %d: not flat (corner %d lies %.4g units off its plane)", b, f,
                                          k, std::fabs(off)));
                        break;
                    }
                }
            }
            // Both signs must agree before the block is called reversed: a negative enclosed
            // volume and every face with area facing inward. Otherwise the faults are listed face
            // by face.
            if (volume < 0 && inward == withArea) {
                r->Finding(
                    Format("block %d: every face normal points into the block (its corner rings are exchanged "
                           "or run the wrong way round)",
                           b));
            } else {
                for (const std::string& s : faults)
                    r->Finding(s);
            }
        }
        // This loop runs for every active block, also for one already found to be without volume.
        // A face without area still has its slot and texture coordinates examined.
        for (int f = 0; f < 6; ++f) {
            if (IsZero(faceNormals[b][f]))
                r->Note(Format("block %d face %d: no area (its corners meet); the game skips it", b, f));
            const int32_t slot = blocks[b].faceTexture[f];
            if (slot < 0 || slot >= kStageTextureCount) {
                r->Note(Format("block %d face %d: texture slot %d is not drawn (an invisible wall)", b, f, int(slot)));
            } else {
                // Slots out of range never reach this line, so the index stays inside the array.
                usedSlot[slot] = true;
            }
            for (int m = 0; m < 4; ++m) {
                const float u = blocks[b].texU[4 * f + m], v = blocks[b].texV[4 * f + m];
                if (!IsStageCoordinate(u) || !IsStageCoordinate(v)) {
                    r->Finding(
                        Format("block %d face %d: texture coordinate %d is not a finite number within 1e6", b, f, m));
                    break;
                }
            }
        }
    }
}

// Face pairs of two blocks that lie in one plane, back to back, and overlap: a wall standing
// exactly on a floor's top can be climbed by walking into it; any other such pair is a seam
// on which a point is inside neither block.
void CheckTouchingFaces(Report* r)
{
    // Every ordered pair is visited, so each pair of blocks comes up twice with the roles
    // exchanged. The floor case needs that, because a must be the upper block. The seam case keeps
    // one of the two visits.
    for (int a = 0; a < kMaxBlocks; ++a) {
        if (!blocks[a].active)
            continue;
        for (int b = 0; b < kMaxBlocks; ++b) {
            if (b == a || !blocks[b].active)
                continue;
            for (int fa = 0; fa < 6; ++fa) {
                if (IsZero(faceNormals[a][fa]))
                    continue;
                for (int fb = 0; fb < 6; ++fb) {
                    if (IsZero(faceNormals[b][fb]))
                        continue;
                    const V3 na = Of(faceNormals[a][fa]), nb = Of(faceNormals[b][fb]);
                    // Back to back means the normals are opposite, a dot product near -1. The
                    // limit allows about a quarter of a degree between them.
                    if (Dot(na, nb) > -0.99999)
                        continue;
                    const double da = facePlanes[a][fa].d, db = facePlanes[b][fb].d;
                    // Opposite normals on one plane have opposite d. A floor top at height 1 has
                    // normal (0, 1, 0) and d = -1, and a bottom resting on it has (0, -1, 0) and d
                    // = 1, so the sum is 0. The allowance grows with d, for blocks far from the
                    // origin.
                    if (std::fabs(da + db) > 1e-5 * std::max(1.0, std::fabs(da)))
                        continue;
                    // Both faces are projected with a's normal. Using nb for the second would give
                    // it different plane axes, and the two polygons could not be compared.
                    const double area = OverlapArea(FacePolygon(a, fa, na), FacePolygon(b, fb, na));
                    // Faces that share just an edge or a corner overlap in no area and are left
                    // out.
                    if (area <= 1e-6)
                        continue;
                    if (na.y < -0.5) {  // a's bottom on b's top
                        r->Note(
                            Format("block %d stands exactly on block %d's top (face %d on face %d): walking into "
                                   "it from there can climb it; sink it below the top to make a wall",
                                   a, b, fa, fb));
                    } else if (na.y <= 0.5 && a < b) {
                        // A face of a pointing mostly up is passed over here, since the same
                        // contact is reported with the blocks exchanged. For side contacts, a < b
                        // keeps one note per pair.
                        r->Note(
                            Format("blocks %d and %d meet face to face (faces %d and %d) without overlapping: an "
                                   "actor standing exactly on the seam falls through; let them overlap a little",
                                   a, b, fa, fb));
                    }
                }
            }
        }
    }
}

// Which block holds the point, through the game's query; -1 for none.
int BlockHolding(float x, float y, float z)
{
    // The query also reports a face, which is not needed here.
    int8_t face;
    return FindBlockAt(x, y, z, kMaxProbeIds - 1, &face);
}

void CheckPlacements(Report* r)
{
    int players = 0, goals = 0, actorRecords = 0;
    for (int i = 0; i < placementCount; ++i) {
        const Placement& p = placements[i];
        // Other types would be labelled "enemy" too, but the test below leaves the loop body
        // before the label is used.
        const char* what = p.type == PlacePlayer ? "player start" : p.type == PlaceGoal ? "goal" : "enemy";
        if (p.type != PlacePlayer && p.type != PlaceGoal && p.type != PlaceEnemy) {
            r->Note(Format("placement %d: type %d does nothing", i, int(p.type)));
            continue;
        }
        if (std::fabs(p.heading) > 1000)
            r->Finding(Format("placement %d: its heading %g is huge", i, double(p.heading)));
        if (p.type == PlaceGoal) {
            ++goals;
            // Probed slightly above the goal's position, so a goal resting exactly on a block's
            // top is not taken to be inside it.
            const int holder = BlockHolding(p.pos.x, p.pos.y + kActorStepHeight, p.pos.z);
            if (holder >= 0)
                r->Finding(Format("placement %d: the goal lies inside block %d", i, holder));
        } else {
            if (p.type == PlacePlayer) {
                ++players;
            }
            ++actorRecords;
            // A standing actor's feet may sink a little into its floor; it is inside a block
            // when its step probe (0.05 above the feet) or its body probe is.
            const int feet = BlockHolding(p.pos.x, p.pos.y + kActorStepHeight, p.pos.z);
            const int body = BlockHolding(p.pos.x, p.pos.y + kActorBodyHeight, p.pos.z);
            // One finding per actor: the body probe is reported only when the step probe is clear,
            // as under a low ceiling.
            if (feet >= 0)
                r->Finding(Format("placement %d: the %s lies inside block %d", i, what, feet));
            else if (body >= 0)
                r->Finding(
                    Format("placement %d: the %s's body (0.2 above its feet) lies inside block %d", i, what, body));
        }
        // What lies below: the highest point under the placement that is inside a block,
        // sought downwards in steps of 0.005 (more on a very high point) from a little above
        // it to height -1.
        float floorY = -2.0f;
        // The step grows above height 99, where (99 + 1) / 20000 is just 0.005, which holds the
        // search to about 20000 probes. It also keeps y moving: near 1e6 neighbouring floats are
        // 0.0625 apart, so taking away 0.005 would leave y unchanged.
        const float step = std::max(0.005f, (p.pos.y + 1.0f) / 20000.0f);
        for (float y = p.pos.y + 0.05f; y > -1.0f; y -= step) {
            if (IsPointInBlock(p.pos.x, y, p.pos.z)) {
                // The first hit on the way down is the highest one sampled. It can lie up to one
                // step below the block's real top, so the gap measured for a goal may be that much
                // too large.
                floorY = y;
                break;
            }
        }
        if (floorY < -1.0f) {
            // Only the player start makes this a finding; for a goal or an enemy it is a note.
            if (p.type == PlacePlayer)
                r->Finding(Format("placement %d: no block under the player start", i));
            else
                r->Note(Format("placement %d: no block under the %s", i, what));
        } else if (p.type == PlaceGoal && p.pos.y - floorY > kGoalReachHeight) {
            r->Note(
                Format("placement %d: the goal floats %.2f units above the block below it; it takes a jump to reach", i,
                       double(p.pos.y - floorY)));
        }
    }
    if (players > 1)
        r->Note(Format("%d player starts: the last one is the player", players));
    if (goals == 0)
        r->Finding("no goal");
    if (goals > 1)
        r->Note(Format("%d goals: the last one counts", goals));
    // Player starts and enemies share this limit, while goals do not count towards it.
    if (actorRecords > kMaxActors) {
        r->Finding(Format("%d actor placements: only the first %d are spawned", actorRecords, kMaxActors));
    }
}

// Each name looked up as the game looks it up (names written on Windows included: backslashes,
// code page 932, any letter case, symlinks only within the data folder), the stage's folder
// standing for data/map/, and the file decoded as the game decodes it.
void CheckTextures(const std::string& blockPath, const bool usedSlot[kStageTextureCount], Report* r)
{
    const std::string directory = DirectoryOf(blockPath);
    std::string root, folder;
    TextureFolders(directory, &root, &folder);
    for (int t = 0; t < kStageTextureCount; ++t) {
        // One byte longer than the field and zeroed, so a name that fills the field still ends in
        // a zero when it is printed.
        char name[kTextureNameLength + 1] = {};
        std::memcpy(name, stageTextureNames[t], kTextureNameLength);
        if (name[0] == 0) {
            // An empty name is serious only if a face draws with the slot, which CheckBlocks
            // recorded. Slots that do have a name are checked further whether used or not.
            if (usedSlot[t])
                r->Finding(Format("texture %d: no name, but faces use it", t));
            else
                r->Note(Format("texture %d: no name; the slot keeps the texture it held", t));
            continue;
        }
        char path[512];
        if (!StageTexturePath(root.c_str(), folder.c_str(), stageTextureNames[t], path, sizeof path)) {
            r->Finding(Format("texture %d \"%s\": the name leaves the data folder %s; the game never opens it", t, name,
                              root.c_str()));
            continue;
        }
        std::error_code error;
        // Looks at the entry itself without following a symlink, so a link whose target is gone
        // counts as present here and is left to ReadDataFile to judge.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
            r->Finding(Format("texture %d \"%s\": missing from the stage directory %s", t, name, directory.c_str()));
            continue;
        }
        // Decoded as the game decodes it: whatever the game would refuse is a finding.
        // Read as the game reads it: never waiting, a regular file, inside the data folder on
        // the handle that is read.
        std::vector<uint8_t> bytes;
        const char* fault = nullptr;
        if (!ReadDataFile(root.c_str(), path, kMaxPictureFileBytes, &bytes, &fault)) {
            r->Finding(Format("texture %d \"%s\": %s: %s", t, name, path, fault));
            continue;
        }
        DecodedImage image;
        // Stays null if the decoder fails without giving a reason, and a general message is used
        // then. The decoded picture itself is dropped: only success or failure matters.
        const char* decodeFault = nullptr;
        if (FAILED(DecodeImage(bytes.data(), bytes.size(), &image, &decodeFault))) {
            r->Finding(
                Format("texture %d \"%s\": %s", t, name, decodeFault != nullptr ? decodeFault : "cannot be decoded"));
        }
    }
}

}  // namespace

// The raw layout is checked before the load, so its findings appear even when the stage is
// refused. After a load the checks share the game's global tables, and CheckBlocks has to run
// before CheckTextures because it fills usedSlot.
int RunCheck(const std::string& blockPath, const std::string& placementPath)
{
    Report report;
    CheckFileLayout(blockPath, placementPath, &report);
    std::string refusal, startFault;
    if (!LoadStageForTool(blockPath, placementPath, &refusal, &startFault)) {
        report.Finding(refusal + " (the game refuses the stage)");
        ListBadValues(blockPath, placementPath, &report);
    } else {
        // A start fault leaves the stage loaded, so it is recorded and the remaining checks still
        // run.
        if (!startFault.empty()) {
            report.Finding(startFault + " (the game refuses the stage)");
        }
        bool usedSlot[kStageTextureCount] = {};
        CheckBlocks(&report, usedSlot);
        CheckTouchingFaces(&report);
        CheckPlacements(&report);
        CheckTextures(blockPath, usedSlot, &report);
    }
    // Findings are printed before notes, each group in the order it was recorded, with the totals
    // on the last line.
    for (const std::string& s : report.findings)
        std::printf("finding: %s\n", s.c_str());
    for (const std::string& s : report.notes)
        std::printf("note: %s\n", s.c_str());
    std::printf("%s, %s: %zu finding%s, %zu note%s\n", blockPath.c_str(), placementPath.c_str(), report.findings.size(),
                report.findings.size() == 1 ? "" : "s", report.notes.size(), report.notes.size() == 1 ? "" : "s");
    return report.findings.empty() ? 0 : 1;
}
