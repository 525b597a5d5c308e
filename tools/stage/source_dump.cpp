// source_dump.cpp: writes a stage's records as stage source text that build turns back into
// the same bytes. Each block line is read back before it is kept; a shape form that would not
// give the same bits gives way to the block's eight corners.
#include "stage_tool.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Decides whether a name can stand bare in the source. Integers and "none" are refused because
// TextureWord writes those words for slots themselves. The empty name is refused because a bare
// word has at least one byte.
bool IsPlainName(const char* name)
{
    if (name[0] == 0)
        return false;
    long long number;
    if (ParseInt(name, INT64_MIN, INT64_MAX, &number) || std::strcmp(name, "none") == 0)
        return false;
    // SplitStatements would end a bare word at a blank or "#" and treat a leading quote or
    // backslash specially. The byte is made unsigned first, so bytes from 0x80 up compare as large
    // values and not as negative ones.
    for (const char* c = name; *c; ++c) {
        const unsigned char b = (unsigned char)*c;
        if (b <= ' ' || b >= 0x7f || b == '#' || b == '"' || b == '\\' || b == '=' || b == ',')
            return false;
    }
    return true;
}

// Gives the word for a texture line. A plain name goes out unchanged, anything else in double
// quotes with the escapes that SplitStatements undoes: my tex becomes "my tex", and a tab inside a
// name becomes \x09.
std::string QuoteName(const char* name)
{
    if (IsPlainName(name))
        return name;
    std::string out = "\"";
    for (const char* c = name; *c; ++c) {
        const unsigned char b = (unsigned char)*c;
        if (b == '"' || b == '\\') {
            out += '\\';
            out += char(b);
        } else if (b < ' ' || b >= 0x7f) {
            char hex[8];
            // Two digits are required, since the reader takes \x only with two hex digits after
            // it. The four characters and the closing zero fit in the buffer.
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        } else {
            out += char(b);
        }
    }
    return out + "\"";
}

// What the block writers need to know about the whole stage. DumpStageSource fills it completely
// before the first BlockLine, because trial readings depend on header, and option texts on the
// scales and defaults.
struct Dumper {
    const StageFiles* stage;
    std::string header;  // texture and faces lines, the context of every block line
    // Empty where the slot has to be written as a number.
    std::string faceWord[kStageTextureCount];
    float scale[kStageTextureCount];
    // In the order of Block::faceTexture: top, bottom, then the four sides, which DumpStageSource
    // sets all alike.
    int32_t defaults[6];

    // Slots outside the table, such as 12 or -7, are written as numbers too, so odd values in a
    // record survive the round trip.
    std::string TextureWord(int32_t slot) const
    {
        if (slot >= 0 && slot < kStageTextureCount && !faceWord[slot].empty())
            return faceWord[slot];
        if (slot == -1)
            return "none";
        return std::to_string(slot);
    }
};

// The texture scale that reproduces the most of a slot's faces, found from the coordinates
// themselves; 20 when none fits.
float GuessScale(const StageFiles& stage, int slot)
{
    std::map<float, int> votes;
    for (const Block& original : stage.blocks) {
        for (int j = 0; j < 6; ++j) {
            if (original.faceTexture[j] != slot)
                continue;
            Block unit = original;
            SetAutomaticTexCoords(&unit, j, 1.0f);
            for (int m = 0; m < 4; ++m) {
                // With scale 1 the automatic coordinate is the undivided length, so dividing it by
                // the stored coordinate gives the scale: 40 over a stored 2 suggests 20. Only u is
                // used for the guess; v is checked later.
                const double numerator = unit.texU[4 * j + m], stored = original.texU[4 * j + m];
                // A zero on either side says nothing about the scale, so the next corner of the
                // face is tried.
                if (numerator == 0 || stored == 0 || !std::isfinite(stored))
                    continue;
                const double guess = numerator / stored;
                // The shortest decimal is tried first, so a guess of 19.9999995 is tested as 20
                // before any longer form. Nine digits are enough to tell any two floats apart.
                for (int digits = 1; digits <= 9; ++digits) {
                    char text[64];
                    std::snprintf(text, sizeof text, "%.*g", digits, guess);
                    float candidate;
                    if (!ParseFloat(text, &candidate) || !(candidate > 0) || !std::isfinite(candidate))
                        continue;
                    Block trial = original;
                    SetAutomaticTexCoords(&trial, j, candidate);
                    // Sixteen bytes are the four floats of one face. Comparing bits and not values
                    // keeps 0 and -0 apart.
                    if (std::memcmp(&trial.texU[4 * j], &original.texU[4 * j], 16) == 0 &&
                        std::memcmp(&trial.texV[4 * j], &original.texV[4 * j], 16) == 0) {
                        ++votes[candidate];
                        break;
                    }
                }
                // Just the first usable corner is asked, so a face casts one vote at most.
                break;
            }
        }
    }
    float best = kDefaultTextureScale;
    int bestVotes = 0;
    for (const auto& [candidate, count] : votes) {
        // The map runs from small to large scales, so a tie goes to the default scale if it is
        // among the leaders and otherwise to the smallest.
        if (count > bestVotes || (count == bestVotes && candidate == kDefaultTextureScale)) {
            best = candidate;
            bestVotes = count;
        }
    }
    return best;
}

// True when the line, read after the header, gives exactly the block.
bool ReadsBackAs(const Dumper& d, const std::string& line, const Block& block)
{
    StageFiles trial;
    StageSourceInfo info;
    std::vector<std::string> errors;
    // The header goes in front because the line leans on it for texture names, scales and default
    // faces. A line the parser refuses counts as no match, so candidates may be offered without
    // checking their sizes first.
    if (!ParseStageSource(d.header + line + "\n", "dump", &trial, &info, &errors))
        return false;
    return trial.blocks.size() == 1 && std::memcmp(&trial.blocks[0], &block, sizeof block) == 0;
}

// Options after a block's shape: its faces' textures where they differ from the defaults,
// texture coordinates where the automatic ones differ, the active value.
std::string BlockOptionsText(const Dumper& d, const Block& b, bool cornerForm)
{
    std::string out;
    // When the four sides agree, one side= option can stand for all of them. Comparing face 2 with
    // its default is then enough, as the side defaults are equal.
    const bool sidesSame = b.faceTexture[2] == b.faceTexture[3] && b.faceTexture[2] == b.faceTexture[4] &&
                           b.faceTexture[2] == b.faceTexture[5];
    static const char* const kShapeKeys[6] = {"top", "bottom", "-z", "+x", "+z", "-x"};
    static const char* const kCornerKeys[6] = {"f0", "f1", "f2", "f3", "f4", "f5"};
    const char* const* keys = cornerForm ? kCornerKeys : kShapeKeys;
    for (int j = 0; j < 2; ++j) {
        if (b.faceTexture[j] != d.defaults[j])
            out += std::string(" ") + keys[j] + "=" + d.TextureWord(b.faceTexture[j]);
    }
    if (sidesSame) {
        if (b.faceTexture[2] != d.defaults[2])
            out += " side=" + d.TextureWord(b.faceTexture[2]);
    } else {
        for (int j = 2; j < 6; ++j) {
            if (b.faceTexture[j] != d.defaults[j])
                out += std::string(" ") + keys[j] + "=" + d.TextureWord(b.faceTexture[j]);
        }
    }
    for (int j = 0; j < 6; ++j) {
        Block automatic = b;
        const int32_t slot = b.faceTexture[j];
        SetAutomaticTexCoords(&automatic, j,
                              slot >= 0 && slot < kStageTextureCount ? d.scale[slot] : kDefaultTextureScale);
        // A face whose stored bits equal the automatic coordinates needs no option. A difference
        // in a single bit is enough to write all eight numbers.
        if (std::memcmp(&automatic.texU[4 * j], &b.texU[4 * j], 16) == 0 &&
            std::memcmp(&automatic.texV[4 * j], &b.texV[4 * j], 16) == 0) {
            continue;
        }
        // The pairs run u,v for corner slots 0 to 3, the order in which FinishBlock takes them
        // apart.
        out += " uv" + std::to_string(j) + "=";
        for (int m = 0; m < 4; ++m) {
            if (m)
                out += ',';
            out.append(FormatFloat(b.texU[4 * j + m])).append(",").append(FormatFloat(b.texV[4 * j + m]));
        }
    }
    if (b.active != 1)
        out += " active=" + std::to_string(b.active);
    return out;
}

// Shape forms whose parameters reproduce the corners, in order of preference.
std::vector<std::string> ShapeCandidates(const Block& b)
{
    std::vector<std::string> out;
    // Corner 4 gives the base height and corner 0 lies above it. Sizes are subtracted in double
    // and rounded to float once; if a maker's arithmetic still gives other bits, ReadsBackAs turns
    // the candidate down.
    const float x = b.cornerX[0], z = b.cornerZ[0], y = b.cornerY[4];
    const float sx = float(double(b.cornerX[1]) - x), sz = float(double(b.cornerZ[2]) - z);
    const std::string base = FormatFloat(x) + " " + FormatFloat(y) + " " + FormatFloat(z) + " " + FormatFloat(sx);
    // A candidate looks at just one pair of top corners, so it can be wrong. With tops 10, 10 and
    // 30 at corners 0, 1 and 3, axis 0 offers a box 10 high, which fails the reading back, and
    // axis 2 then offers the ramp 10 30 z.
    for (int axis = 0; axis <= 2; axis += 2) {
        const float h0 = float(double(b.cornerY[0]) - y);
        const float h1 = float(double(b.cornerY[axis == 0 ? 1 : 3]) - y);
        const char* name = axis == 0 ? "x" : "z";
        if (h0 == h1) {
            out.push_back("box " + base + " " + FormatFloat(h0) + " " + FormatFloat(sz));
        } else if (h0 == 0 || h1 == 0) {
            // The sign is the direction of rise: heights 0 and 30 along x give "30 +x", heights 30
            // and 0 give "30 -x".
            const std::string dir = std::string(h1 > 0 ? "+" : "-") + name;
            out.push_back("wedge " + base + " " + FormatFloat(sz) + " " + FormatFloat(h0 == 0 ? h1 : h0) + " " + dir);
        } else {
            out.push_back("ramp " + base + " " + FormatFloat(sz) + " " + FormatFloat(h0) + " " + FormatFloat(h1) + " " +
                          name);
        }
    }
    return out;
}

std::string CornersText(const Block& b)
{
    std::string out = "corners";
    for (int k = 0; k < 8; ++k) {
        // Corners 4 to 7 go on a second line. The blank before the backslash matters, since a bare
        // word would swallow a backslash that touches it.
        if (k == 4)
            out += " \\\n       ";
        out.append(" ").append(FormatFloat(b.cornerX[k])).append(" ").append(FormatFloat(b.cornerY[k]));
        out.append(" ").append(FormatFloat(b.cornerZ[k]));
        if (k != 3 && k != 7)
            out += " ";
    }
    return out;
}

std::string BlockLine(const Dumper& d, const Block& b, int index)
{
    const std::string tag = "  # block " + std::to_string(index);
    // Inactive blocks are not checked, matching the parser, which skips the shape check when
    // active is 0.
    const std::string fault = b.active != 0 ? FindShapeFault(b) : std::string();
    if (fault.empty()) {
        for (const std::string& shape : ShapeCandidates(b)) {
            const std::string line = shape + BlockOptionsText(d, b, false);
            if (ReadsBackAs(d, line, b))
                return line + tag;
        }
    }
    std::string line = CornersText(b) + BlockOptionsText(d, b, true);
    // Without this word the parser would refuse the line for the same fault. It accepts the word
    // on the corner form only, which is why a faulty block skips the shape forms.
    if (!fault.empty())
        line += " unchecked";
    if (!fault.empty())
        return "# block " + std::to_string(index) + " is not well formed: " + fault + "\n" + line + tag;
    return line + tag;
}

}  // namespace

std::string DumpStageSource(const StageFiles& stage, const std::string& title)
{
    Dumper d;
    d.stage = &stage;
    std::string out = "# " + title +
                      ": written by pellmoor-stage dump; pellmoor-stage build makes the same files of it.\n"
                      "# Lengths in file units (ten to a world unit), headings with their unit.\n\n";
    std::string textures;
    for (int t = 0; t < kStageTextureCount; ++t) {
        // One byte longer than the field, so a name that fills the field still ends in a zero.
        char name[kTextureNameLength + 1] = {};
        std::memcpy(name, stage.textureNames[t], kTextureNameLength);
        d.scale[t] = GuessScale(stage, t);
        if (name[0] == 0)
            continue;
        textures += "texture " + std::to_string(t) + " " + QuoteName(name);
        if (d.scale[t] != kDefaultTextureScale)
            textures += " scale=" + FormatFloat(d.scale[t]);
        textures += "\n";
        // A face names its texture by name when the name is plain and no lower slot has it.
        bool first = IsPlainName(name);
        // The parser keeps the first slot declared under a name. If slots 2 and 5 share one, the
        // name means slot 2, and faces of slot 5 must use the number.
        for (int s = 0; s < t && first; ++s)
            first = std::strncmp(stage.textureNames[s], name, kTextureNameLength) != 0;
        if (first)
            d.faceWord[t] = name;
    }
    // Default face textures: the most common top, bottom and side of the blocks.
    std::map<std::vector<int32_t>, int> counts;
    std::vector<int32_t> best = {0, 0, 0};
    int bestCount = 0;
    for (const Block& b : stage.blocks) {
        const std::vector<int32_t> key = {b.faceTexture[0], b.faceTexture[1], b.faceTexture[2]};
        // Strictly greater, so among equally common combinations the one that reaches the count
        // first stays. Face 2 speaks for all sides; blocks whose sides differ spell them out.
        if (++counts[key] > bestCount) {
            bestCount = counts[key];
            best = key;
        }
    }
    d.defaults[0] = best[0];
    d.defaults[1] = best[1];
    for (int j = 2; j < 6; ++j)
        d.defaults[j] = best[2];
    const std::string faces = "faces top=" + d.TextureWord(best[0]) + " bottom=" + d.TextureWord(best[1]) +
                              " side=" + d.TextureWord(best[2]) + "\n";
    // Must be complete before the blocks are written, as their lines are tested against it.
    d.header = textures + faces;
    out += textures + "\n" + faces + "\n";
    for (size_t i = 0; i < stage.blocks.size(); ++i)
        out += BlockLine(d, stage.blocks[i], int(i)) + "\n";
    out += "\n";
    for (size_t i = 0; i < stage.placements.size(); ++i) {
        const PlacementRecord& p = stage.placements[i];
        std::string line;
        switch (p.type) {
        case PlacePlayer:
            line = "player";
            break;
        case PlaceGoal:
            line = "goal";
            break;
        case PlaceEnemy:
            line = "enemy";
            break;
        default:
            line = "placement " + std::to_string(int(p.type));
            break;
        }
        line += " " + FormatFloat(p.x) + " " + FormatFloat(p.y) + " " + FormatFloat(p.z);
        const float zero = 0.0f;
        // Compares bits, so a heading of -0 is still written; left out, it would be read as plain
        // 0.
        if (std::memcmp(&p.heading, &zero, 4) != 0)
            line += " " + FormatAngle(p.heading);
        out += line + "  # placement " + std::to_string(i) + "\n";
    }
    return out;
}
