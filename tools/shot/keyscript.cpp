// keyscript.cpp: reads pellmoor-shot's key scripts: "FIRST[-LAST] KEY..." a line, '#' comments.
#include "keyscript.h"

#include <windows.h>

#include <cstring>
#include <limits>

namespace {

// Turns a key script into lines of held keys and answers, for a given frame, which keys are down.
// ParseKeyScript cuts the text into lines, drops comments, and passes the first token to
// ParseRange and the rest to FindKey, stopping at the first bad line. The resulting KeyScript is
// then read by KeyTableForFrame once for each frame wanted. ParseDecimal is the digit reader
// beneath the frame ranges and is open to other callers too.
struct KeyName {
    const char* name;
    int virtualKey;
};

const KeyName kKeyNames[] = {
    {"UP", VK_UP},         {"DOWN", VK_DOWN},     {"LEFT", VK_LEFT}, {"RIGHT", VK_RIGHT}, {"SHIFT", VK_SHIFT},
    {"RETURN", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"A", 'A'},        {"Z", 'Z'},
};

// The match is exact and case-sensitive, so "up" is unknown. -1 can mean failure because the codes
// in the table are all positive.
int FindKey(const std::string& name)
{
    for (const KeyName& key : kKeyNames) {
        if (name == key.name) {
            return key.virtualKey;
        }
    }
    return -1;
}

std::vector<std::string> SplitTokens(const std::string& line)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
        if (i > start) {
            tokens.push_back(line.substr(start, i - start));
        }
    }
    return tokens;
}

// Parses "FIRST" or "FIRST-LAST" into an entry; a message on failure.
bool ParseRange(const std::string& token, KeyEntry* entry, std::string* message)
{
    const uint64_t kMaxFrame = uint64_t(std::numeric_limits<int32_t>::max());
    // Splits at the first dash: "10-12" gives "10" and "12", while "7" serves as both ends. "5-"
    // leaves an empty last part and "1-2-3" leaves "2-3"; ParseDecimal refuses both.
    size_t dash = token.find('-');
    std::string firstText = dash == std::string::npos ? token : token.substr(0, dash);
    std::string lastText = dash == std::string::npos ? token : token.substr(dash + 1);
    uint64_t first = 0;
    uint64_t last = 0;
    if (!ParseDecimal(firstText, 0, kMaxFrame, &first) || !ParseDecimal(lastText, 0, kMaxFrame, &last)) {
        *message = "bad frame range '" + token + "' (FIRST or FIRST-LAST, frame numbers 1 to 2147483647)";
        return false;
    }
    // Zero was let through by the low bound of 0 above, so that it gets this clearer message
    // instead of the general one.
    if (first < 1) {
        *message = "frame numbers start at 1: '" + token + "'";
        return false;
    }
    if (last < first) {
        *message = "the last frame comes before the first: '" + token + "'";
        return false;
    }
    entry->first = int32_t(first);
    entry->last = int32_t(last);
    return true;
}

}  // namespace

bool ParseDecimal(const std::string& text, uint64_t low, uint64_t high, uint64_t* value)
{
    // Nineteen digits reach at most 9999999999999999999, which still fits in 64 bits, so the loop
    // below cannot overflow. Leading zeros count towards the limit.
    if (text.empty() || text.size() > 19) {
        return false;
    }
    uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        result = result * 10 + uint64_t(c - '0');
    }
    if (result < low || result > high) {
        return false;
    }
    *value = result;
    return true;
}

bool ParseKeyScript(const std::string& text, KeyScript* script, std::string* error)
{
    // Starts from an empty script, so a reused one keeps nothing old. After a failure the entries
    // of the good lines before the bad one remain.
    script->entries.clear();
    script->lastFrame = 0;
    size_t lineStart = 0;
    int lineNumber = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) {
            lineEnd = text.size();
        }
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        // Steps past the line break; on a last line without one this passes text.size() and ends
        // the loop. Blank and comment lines are counted too, so error messages match an editor's
        // numbering.
        lineStart = lineEnd + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.erase(hash);
        }
        std::vector<std::string> tokens = SplitTokens(line);
        if (tokens.empty()) {
            continue;
        }
        KeyEntry entry;
        std::string message;
        if (!ParseRange(tokens[0], &entry, &message)) {
            *error = std::to_string(lineNumber) + ": " + message;
            return false;
        }
        if (tokens.size() < 2) {
            *error = std::to_string(lineNumber) + ": no key named after '" + tokens[0] + "'";
            return false;
        }
        for (size_t k = 1; k < tokens.size(); ++k) {
            int key = FindKey(tokens[k]);
            if (key < 0) {
                *error = std::to_string(lineNumber) + ": unknown key '" + tokens[k] +
                         "' (UP, DOWN, LEFT, RIGHT, SHIFT, RETURN, ESCAPE, A, Z)";
                return false;
            }
            entry.keys.push_back(key);
        }
        if (entry.last > script->lastFrame) {
            script->lastFrame = entry.last;
        }
        script->entries.push_back(entry);
    }
    return true;
}

void KeyTableForFrame(const KeyScript& script, int32_t frame, uint8_t table[256])
{
    std::memset(table, 0, 256);
    for (const KeyEntry& entry : script.entries) {
        // Both ends are inclusive, and overlapping entries add up: with "1-10 UP" and "5 LEFT",
        // frame 5 has both keys down.
        if (frame >= entry.first && frame <= entry.last) {
            for (int key : entry.keys) {
                table[key] = 0x80;
            }
        }
    }
}
