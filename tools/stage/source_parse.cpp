// source_parse.cpp: reads a stage source (the text that stage makers write) into the records
// of the two stage files, refusing what would not make a well-formed stage file.
#include "stage_tool.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// One statement may span several joined lines; line is where its first word stands.
struct Statement {
    int line;
    std::vector<std::string> words;
};

// What one statement leaves for those after it. Names and default faces take effect from their own
// line on, so a texture has to be declared above the lines that use its name.
struct Parser {
    std::string fileName;
    std::vector<std::string>* errors;
    // Has to be set before Error is called, since messages take their line number from here.
    int line = 0;
    std::map<std::string, int> textureSlots;  // declared name -> slot
    bool slotDeclared[kStageTextureCount] = {};
    // Copied into the options of each block as it is read, so a later faces statement does not
    // change earlier blocks.
    int32_t defaultFaces[6] = {0, 0, 0, 0, 0, 0};
    int blockCount = 0;  // block statements so far, good or not: the next block's number

    // ParseStageSource sorts the messages by the number that follows the file name and a colon, so
    // this layout and that sort must change together.
    void Error(const std::string& message)
    {
        errors->push_back(fileName + ":" + std::to_string(line) + ": " + message);
    }
};

// Splits the text into statements: words separated by blanks, "#" to the end of the line a
// comment, a "\" at the end of a line joining the next one, double quotes around a word with
// blanks or odd bytes (\" \\ \xNN inside).
bool SplitStatements(const std::string& text, Parser* parser, std::vector<Statement>* statements)
{
    Statement current{1, {}};
    int line = 1;
    size_t i = 0;
    bool ok = true;
    // Ends the statement being gathered. Blank and comment lines leave no words and so add
    // nothing, which means that a stored statement has at least one word and words[0] can be read
    // without a check.
    auto finish = [&]() {
        if (!current.words.empty())
            statements->push_back(current);
        current = Statement{line, {}};
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            // Counted before finish, which gives the new statement this line number.
            ++line;
            ++i;
            finish();
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            // Stops in front of the newline, which then ends the statement as usual. A backslash
            // inside a comment therefore joins nothing.
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else if (c == '\\' && (i + 1 >= text.size() || text[i + 1] == '\n' ||
                                 (text[i + 1] == '\r' && i + 2 < text.size() && text[i + 2] == '\n'))) {
            // Runs over an optional carriage return up to the newline, then steps past it without
            // calling finish. The line is still counted, so later messages keep the right numbers.
            while (i < text.size() && text[i] != '\n')
                ++i;  // joined: the newline does not end it
            ++i;
            ++line;
        } else if (c == '"') {
            std::string word;
            ++i;
            bool closed = false;
            while (i < text.size() && text[i] != '\n') {
                if (text[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // Only the three known escapes are decoded. Any other backslash stays in the word
                // as an ordinary character.
                if (text[i] == '\\' && i + 1 < text.size()) {
                    const char e = text[i + 1];
                    if (e == '"' || e == '\\') {
                        word += e;
                        i += 2;
                        continue;
                    }
                    // Both digits are tested before the conversion, so std::stoi gets valid text
                    // and does not throw. For \x09 it is given "09" and the word gains one byte of
                    // value 9.
                    if (e == 'x' && i + 3 < text.size() && std::isxdigit((unsigned char)text[i + 2]) &&
                        std::isxdigit((unsigned char)text[i + 3])) {
                        word += char(std::stoi(text.substr(i + 2, 2), nullptr, 16));
                        i += 4;
                        continue;
                    }
                }
                word += text[i++];
            }
            if (!closed) {
                // Splitting runs before any statement is handled, so the parser's line has to be
                // set here by hand. The unfinished word is kept, and the statement is still
                // examined for further errors.
                parser->line = line;
                parser->Error("a quoted word is not closed on its line");
                ok = false;
            }
            // Only the first word sets the line, so an error in a joined statement points at its
            // beginning.
            if (current.words.empty())
                current.line = line;
            current.words.push_back(word);
        } else {
            // A quote inside a bare word has no special meaning: top="my tex" falls apart at the
            // blank. Options therefore name such a texture by its slot number.
            std::string word;
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n' &&
                   text[i] != '#') {
                word += text[i++];
            }
            if (current.words.empty())
                current.line = line;
            current.words.push_back(word);
        }
    }
    // The last line may lack a newline.
    finish();
    return ok;
}

// A face's texture: a declared name, a slot number (any 32-bit value; 0..9 are drawn) or
// "none" (-1, solid but not drawn).
bool ParseTexture(Parser* p, const std::string& word, int32_t* slot)
{
    // Declared names come first, so a declared name wins over the same word read as a number or as
    // none.
    auto found = p->textureSlots.find(word);
    if (found != p->textureSlots.end()) {
        *slot = found->second;
        return true;
    }
    if (word == "none") {
        *slot = -1;
        return true;
    }
    long long value;
    if (ParseInt(word, INT32_MIN, INT32_MAX, &value)) {
        *slot = int32_t(value);
        return true;
    }
    p->Error("\"" + word + "\" is no declared texture name, slot number or none");
    return false;
}

// Reads count numbers starting at words[first]. The length is checked before anything is read: a
// box, with first 1 and count 6, needs seven words including its verb. On failure out may be
// partly filled.
bool ParseFloats(Parser* p, const std::vector<std::string>& words, size_t first, size_t count, float* out,
                 const char* what)
{
    if (words.size() < first + count) {
        p->Error(std::string(words[0]) + " needs " + std::to_string(count) + " numbers (" + what + ")");
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!ParseFloat(words[first + i], &out[i])) {
            p->Error("\"" + words[first + i] + "\" is not a number");
            return false;
        }
    }
    return true;
}

// NaN fails the first comparison, and infinity the second, so neither can pass as a size or a
// scale.
bool IsPositive(float v)
{
    return v > 0 && v < 1e30f;
}

// Block options after the shape's numbers: face textures, explicit texture coordinates, the
// texture scale, the active value, "unchecked".
struct BlockOptions {
    // Has no initial value; ParseBlockOptions fills it from the default faces before it reads an
    // option.
    int32_t faces[6];
    bool uvGiven[6] = {};
    // Per face the pairs u,v of corner slots 0 to 3; meaningful only where uvGiven is set.
    float uv[6][8];
    bool scaleGiven = false;
    float scale = kDefaultTextureScale;
    int32_t active = 1;
    bool unchecked = false;
};

// Reads options from left to right, and a later one overrides an earlier one: "side=1 +x=2" leaves
// +x at 2, while "+x=2 side=1" sets all four sides to 1. On failure the error is already reported
// and the options may be half changed.
bool ParseBlockOptions(Parser* p, const std::vector<std::string>& words, size_t first, bool cornerForm, BlockOptions* o)
{
    std::memcpy(o->faces, p->defaultFaces, sizeof o->faces);
    for (size_t i = first; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "unchecked") {
            if (!cornerForm) {
                p->Error("unchecked is for blocks given by their corners only");
                return false;
            }
            o->unchecked = true;
            continue;
        }
        const size_t eq = w.find('=');
        // The key ends at the first equals sign and may not be empty. Surplus numbers after a
        // shape also end up here, hence the wording of the message.
        if (eq == std::string::npos || eq == 0) {
            p->Error("\"" + w + "\" is neither a number in its place nor an option of the form key=value");
            return false;
        }
        const std::string key = w.substr(0, eq), value = w.substr(eq + 1);
        static const char* const kSideKeys[4] = {"-z", "+x", "+z", "-x"};
        int face = -1;
        if (key == "top")
            face = 0;
        else if (key == "bottom")
            face = 1;
        for (int s = 0; s < 4; ++s) {
            if (key == kSideKeys[s])
                face = 2 + s;
        }
        // The keys f0 to f5 name faces by index and are accepted for shape forms as well as for
        // corners.
        if (key.size() == 2 && key[0] == 'f' && key[1] >= '0' && key[1] <= '5')
            face = key[1] - '0';
        if (face >= 0) {
            if (!ParseTexture(p, value, &o->faces[face]))
                return false;
        } else if (key == "side") {
            int32_t slot;
            if (!ParseTexture(p, value, &slot))
                return false;
            for (int j = 2; j < 6; ++j)
                o->faces[j] = slot;
        } else if (key.size() == 3 && key[0] == 'u' && key[1] == 'v' && key[2] >= '0' && key[2] <= '5') {
            const int j = key[2] - '0';
            std::vector<std::string> parts;
            size_t start = 0;
            while (true) {
                const size_t comma = value.find(',', start);
                // At the last part comma is npos; the huge length that results is cut by substr to
                // the rest of the text.
                parts.push_back(value.substr(start, comma - start));
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
            if (parts.size() != 8) {
                p->Error(key + " needs 8 numbers separated by commas: u and v of corner slots 0 to 3");
                return false;
            }
            for (int m = 0; m < 8; ++m) {
                if (!ParseFloat(parts[size_t(m)], &o->uv[j][m])) {
                    p->Error("\"" + parts[size_t(m)] + "\" in " + key + " is not a number");
                    return false;
                }
            }
            o->uvGiven[j] = true;
        } else if (key == "scale") {
            if (!ParseFloat(value, &o->scale) || !IsPositive(o->scale)) {
                p->Error("scale must be a positive number of file units");
                return false;
            }
            o->scaleGiven = true;
        } else if (key == "active") {
            long long v;
            if (!ParseInt(value, INT32_MIN, INT32_MAX, &v)) {
                p->Error("active must be a 32-bit integer");
                return false;
            }
            o->active = int32_t(v);
        } else {
            p->Error("unknown option \"" + key + "\"");
            return false;
        }
    }
    return true;
}

// Fills in all that follows from the options. The corners must already be in the block, because
// the automatic coordinates are worked out from it, and the textures are copied first because the
// choice of scale reads them.
void FinishBlock(Parser* p, const StageSourceInfo& info, const BlockOptions& o, Block* b)
{
    std::memcpy(b->faceTexture, o.faces, sizeof b->faceTexture);
    b->active = o.active;
    for (int j = 0; j < 6; ++j) {
        if (o.uvGiven[j]) {
            for (int m = 0; m < 4; ++m) {
                // Corner m takes numbers 2m and 2m+1, so corner 3 takes the seventh and eighth.
                b->texU[4 * j + m] = o.uv[j][2 * m];
                b->texV[4 * j + m] = o.uv[j][2 * m + 1];
            }
            continue;
        }
        // The block's own scale= comes first, then the scale of the face's texture. Faces with a
        // slot outside the table, such as none, have no entry and keep the default.
        float scale = kDefaultTextureScale;
        if (o.scaleGiven)
            scale = o.scale;
        else if (b->faceTexture[j] >= 0 && b->faceTexture[j] < kStageTextureCount)
            scale = info.textureScale[b->faceTexture[j]];
        SetAutomaticTexCoords(b, j, scale);
    }
    (void)p;
}

// Handles one statement and returns false once its error is reported. The caller goes on with the
// next statement, so a failure must leave the shared state usable.
bool ParseStatement(Parser* p, const Statement& s, StageFiles* stage, StageSourceInfo* info)
{
    const std::vector<std::string>& w = s.words;
    const std::string& verb = w[0];
    if (verb == "texture") {
        long long slot;
        // The range check also guards the arrays indexed by slot below.
        if (w.size() < 3 || !ParseInt(w[1], 0, kStageTextureCount - 1, &slot)) {
            p->Error("texture needs a slot 0 to 9 and a file name");
            return false;
        }
        const std::string& name = w[2];
        // The limit leaves room for a closing zero in the field. A zero byte can get in through
        // \x00 and would cut the name short.
        if (name.empty() || name.size() > size_t(kTextureNameLength - 1) || name.find('\0') != std::string::npos) {
            p->Error("a texture name holds 1 to 30 bytes, none of them zero");
            return false;
        }
        if (p->slotDeclared[slot]) {
            p->Error("texture slot " + std::to_string(slot) + " is named twice");
            return false;
        }
        // Recorded before the options are read, so a bad scale gives one error and not more from
        // later lines that use the name.
        p->slotDeclared[slot] = true;
        std::memset(stage->textureNames[slot], 0, kTextureNameLength);
        std::memcpy(stage->textureNames[slot], name.data(), name.size());
        // If two slots carry the same name, it keeps meaning the one declared first; the other is
        // reached by number.
        if (p->textureSlots.count(name) == 0)
            p->textureSlots[name] = int(slot);
        for (size_t i = 3; i < w.size(); ++i) {
            float scale;
            if (w[i].rfind("scale=", 0) != 0 || !ParseFloat(w[i].substr(6), &scale) || !IsPositive(scale)) {
                p->Error("after the texture's name only scale=N (file units per repeat) may follow");
                return false;
            }
            // Blocks pick this up when they are read, so it affects only those below this line.
            info->textureScale[slot] = scale;
        }
        return true;
    }
    if (verb == "faces") {
        BlockOptions o;
        // Starts from the current defaults, so faces that the statement does not name keep their
        // setting. Passing false for the corner form already rules out unchecked.
        if (!ParseBlockOptions(p, w, 1, false, &o))
            return false;
        for (size_t i = 1; i < w.size(); ++i) {
            if (w[i].rfind("uv", 0) == 0 || w[i].rfind("scale=", 0) == 0 || w[i].rfind("active=", 0) == 0) {
                p->Error("faces sets face textures only");
                return false;
            }
        }
        // Copied only after all checks, so a refused statement leaves the old defaults in force.
        std::memcpy(p->defaultFaces, o.faces, sizeof o.faces);
        return true;
    }
    if (verb == "box" || verb == "ramp" || verb == "wedge" || verb == "corners") {
        if (p->blockCount >= kMaxBlocks) {
            p->Error("a stage holds at most 100 blocks");
            return false;
        }
        // Taken before the block is examined, so a refused block uses up its number and the later
        // blocks keep theirs in messages.
        const int blockNumber = p->blockCount++;
        Block b{};
        size_t optionsFrom = 0;
        if (verb == "box") {
            float v[6];
            if (!ParseFloats(p, w, 1, 6, v, "x y z, then the size along x, y and z"))
                return false;
            if (!IsPositive(v[3]) || !IsPositive(v[4]) || !IsPositive(v[5])) {
                p->Error("a box's sizes must be positive");
                return false;
            }
            // The height is the middle size: "box 0 0 0 40 10 60" is 40 along x, 10 high and 60
            // along z. Ramps and wedges give both ground sizes first.
            MakeBox(&b, v[0], v[1], v[2], v[3], v[4], v[5]);
            optionsFrom = 7;
        } else if (verb == "ramp") {
            float v[7];
            if (!ParseFloats(p, w, 1, 7, v, "x y z, the size along x and z, the heights of both ends"))
                return false;
            // Nine words are the verb, seven numbers and the axis.
            if (w.size() < 9 || (w[8] != "x" && w[8] != "z")) {
                p->Error("a ramp's heights are followed by the axis along which its top changes: x or z");
                return false;
            }
            // The heights are tested as not at least 0, which also catches NaN. One end may be 0,
            // but with both at 0 the block would have no height at all.
            if (!IsPositive(v[3]) || !IsPositive(v[4]) || !(v[5] >= 0) || !(v[6] >= 0) || v[5] > 1e30f ||
                v[6] > 1e30f || (v[5] == 0 && v[6] == 0)) {
                p->Error("a ramp's sizes must be positive and its end heights not negative, one of them above 0");
                return false;
            }
            MakeRamp(&b, v[0], v[1], v[2], v[3], v[4], v[5], v[6], w[8] == "x" ? 0 : 2);
            optionsFrom = 9;
        } else if (verb == "wedge") {
            float v[6];
            if (!ParseFloats(p, w, 1, 6, v, "x y z, the size along x and z, the height"))
                return false;
            static const char* const kDirections[4] = {"+x", "-x", "+z", "-z"};
            int direction = -1;
            for (int d = 0; d < 4; ++d) {
                if (w.size() > 7 && w[7] == kDirections[d])
                    direction = d;
            }
            if (direction < 0) {
                p->Error("a wedge's height is followed by the direction in which it rises: +x, -x, +z or -z");
                return false;
            }
            if (!IsPositive(v[3]) || !IsPositive(v[4]) || !IsPositive(v[5])) {
                p->Error("a wedge's sizes and height must be positive");
                return false;
            }
            // Even indexes rise toward plus, and the first two lie along x. "wedge 0 0 0 40 60 30
            // -x" has index 1 and becomes a ramp along x with end heights 30 and 0.
            const bool rising = direction == 0 || direction == 2;
            MakeRamp(&b, v[0], v[1], v[2], v[3], v[4], rising ? 0.0f : v[5], rising ? v[5] : 0.0f,
                     direction < 2 ? 0 : 2);
            optionsFrom = 8;
        } else {
            float v[24];
            if (!ParseFloats(p, w, 1, 24, v, "x y z of corners 0 to 7"))
                return false;
            for (int k = 0; k < 8; ++k) {
                // Corner k takes three numbers from 3k on: corner 2 reads v[6], v[7] and v[8].
                b.cornerX[k] = v[3 * k];
                b.cornerY[k] = v[3 * k + 1];
                b.cornerZ[k] = v[3 * k + 2];
            }
            optionsFrom = 25;
        }
        BlockOptions o;
        if (!ParseBlockOptions(p, w, optionsFrom, verb == "corners", &o))
            return false;
        // Inactive blocks may have any shape, and unchecked lets an active one through. BlockLine
        // in the dump relies on both.
        if (!o.unchecked && o.active != 0) {
            const std::string fault = FindShapeFault(b);
            if (!fault.empty()) {
                p->Error("block " + std::to_string(blockNumber) + " is not well formed: " + fault);
                return false;
            }
        }
        // Comes after the shape is built and checked, since the texture coordinates depend on the
        // corners.
        FinishBlock(p, *info, o, &b);
        stage->blocks.push_back(b);
        return true;
    }
    if (verb == "player" || verb == "enemy" || verb == "goal" || verb == "placement") {
        // Counts the placements stored so far, so refused ones do not use up the limit, unlike
        // blocks.
        if (stage->placements.size() >= size_t(kMaxPlacements)) {
            p->Error("a stage holds at most 50 placements");
            return false;
        }
        PlacementRecord r{};
        size_t at = 1;
        if (verb == "placement") {
            long long type;
            // The range is that of the signed byte in which the record holds the type.
            if (w.size() < 2 || !ParseInt(w[1], -128, 127, &type)) {
                p->Error("placement needs a type number -128 to 127 first");
                return false;
            }
            r.type = int8_t(type);
            // The type takes up a word, so the coordinates and the heading move one place to the
            // right.
            at = 2;
        } else {
            r.type = verb == "player" ? PlacePlayer : verb == "goal" ? PlaceGoal : PlaceEnemy;
        }
        float v[3];
        if (!ParseFloats(p, w, at, 3, v, "x y z in file units"))
            return false;
        r.x = v[0];
        r.y = v[1];
        r.z = v[2];
        // The heading is optional; without it the record keeps the 0 it was created with.
        if (w.size() > at + 3 && !ParseAngle(w[at + 3], &r.heading)) {
            p->Error("a heading is a number with its unit: 90deg or 1.5707964rad");
            return false;
        }
        if (w.size() > at + 4) {
            p->Error("\"" + w[at + 4] + "\": nothing follows a placement's heading");
            return false;
        }
        stage->placements.push_back(r);
        return true;
    }
    if (verb == "waypoint" || verb == "jump") {
        float v[2];
        if (!ParseFloats(p, w, 1, 2, v, "x z in file units"))
            return false;
        if (w.size() > 3) {
            p->Error("\"" + w[3] + "\": a route point is x z only");
            return false;
        }
        // Written as a negated "within", so NaN is refused along with values that are too large.
        if (!(std::fabs(v[0]) <= 1e6f && std::fabs(v[1]) <= 1e6f)) {
            p->Error("a route point lies within 1e6 of the origin");
            return false;
        }
        // Points are appended as they are read, so the order of the statements is the order of the
        // route.
        info->route.push_back(RoutePoint{v[0], v[1], verb == "jump"});
        return true;
    }
    if (verb == "beacon") {
        // The numbers go straight into info and hasBeacon is set only at the end, so the
        // coordinates mean something only when that flag is true. A second beacon replaces the
        // first.
        if (!ParseFloats(p, w, 1, 3, info->beacon, "x y z in file units"))
            return false;
        if (w.size() > 4) {
            p->Error("\"" + w[4] + "\": a beacon is x y z only");
            return false;
        }
        info->hasBeacon = true;
        return true;
    }
    p->Error("unknown statement \"" + verb + "\"");
    return false;
}

}  // namespace

// Replaces what stage and info held before. The error list is not emptied: messages are added to
// it, and an entry already there makes the result false, so callers pass an empty list.
bool ParseStageSource(const std::string& text, const std::string& fileName, StageFiles* stage, StageSourceInfo* info,
                      std::vector<std::string>* errors)
{
    Parser parser;
    parser.fileName = fileName;
    parser.errors = errors;
    std::memset(stage->textureNames, 0, sizeof stage->textureNames);
    stage->blocks.clear();
    stage->placements.clear();
    for (float& s : info->textureScale)
        s = kDefaultTextureScale;
    info->route.clear();
    info->hasBeacon = false;
    std::vector<Statement> statements;
    // A failed split does not stop the work; the statements found are still handled, so one run
    // reports as many errors as it can.
    bool ok = SplitStatements(text, &parser, &statements);
    for (const Statement& s : statements) {
        parser.line = s.line;
        if (!ParseStatement(&parser, s, stage, info))
            ok = false;
    }
    // In line order, whichever pass found them.
    auto lineOf = [&](const std::string& e) { return std::atoi(e.c_str() + fileName.size() + 1); };
    // With the file name "dump", the number in "dump:12: ..." starts at index 5, and atoi stops at
    // the next colon. The sort is stable, so messages for the same line stay in the order in which
    // they were found.
    std::stable_sort(errors->begin(), errors->end(),
                     [&](const std::string& a, const std::string& b) { return lineOf(a) < lineOf(b); });
    return ok && errors->empty();
}
