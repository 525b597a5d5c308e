// keyscript.h: pellmoor-shot's key scripts: which keys are down in which frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One script line: the keys (virtual-key codes) held from frame first to frame last.
struct KeyEntry {
    int32_t first;
    int32_t last;
    std::vector<int> keys;
};

struct KeyScript {
    std::vector<KeyEntry> entries;
    int32_t lastFrame = 0;  // the largest frame number named, 0 for none
};

// Reads a script from text; on a bad line returns false with "LINE: message" in error.
bool ParseKeyScript(const std::string& text, KeyScript* script, std::string* error);

// The 256-byte key table of frame n: bit 7 at each key an entry holding n names.
void KeyTableForFrame(const KeyScript& script, int32_t frame, uint8_t table[256]);

// A decimal number within [low, high], digits only; false for anything else.
bool ParseDecimal(const std::string& text, uint64_t low, uint64_t high, uint64_t* value);
