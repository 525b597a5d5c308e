// record.cpp: recorded runs: each frame's keyboard sample into a key script that pellmoor-shot
// replays, headed by the calendar reading the game's random source was seeded from.
#include "win32/win32_private.h"

#include <cstdint>
#include <cstdio>

// The keys a key script can name, in the order a line lists them.
struct RecordedKey {
    int virtualKey;
    const char* name;
};
static const RecordedKey kRecordedKeys[] = {
    {VK_UP, "UP"},         {VK_DOWN, "DOWN"},     {VK_LEFT, "LEFT"}, {VK_RIGHT, "RIGHT"}, {VK_SHIFT, "SHIFT"},
    {VK_RETURN, "RETURN"}, {VK_ESCAPE, "ESCAPE"}, {'A', "A"},        {'Z', "Z"},
};
constexpr int kRecordedKeyCount = int(sizeof kRecordedKeys / sizeof kRecordedKeys[0]);

// The recording, from Win32StartRecording to Win32StopRecording.
static FILE* recordFile;
static int32_t recordFrames;   // keyboard samples so far: the frame counter as a key script counts it
static uint32_t runKeys;       // the keys of the run of frames being written (bits by kRecordedKeys)
static int32_t runFirst;       // its first frame; 0 while no run is open
static long runLineStart;      // where its line starts in the file
static bool calendarRead;      // the program has read the calendar
static uint32_t calendarSeed;  // the latest reading, as the game's 32-bit random state takes it

void Win32NoteCalendar(uint32_t seconds)
{
    calendarRead = true;
    calendarSeed = seconds;
}

int Win32StartRecording(const char* path)
{
    recordFile = std::fopen(path, "wb");
    recordFrames = 0;
    runFirst = 0;
    runKeys = 0;
    return recordFile != nullptr;
}

static void WriteLine(const char* text)
{
    std::fputs(text, recordFile);
    std::fflush(recordFile);
}

// The first line: what start-up must repeat for the run to come out the same.
static void WriteHeader(void)
{
    char line[256];
    if (calendarRead) {
        std::snprintf(line, sizeof line,
                      "# pellmoor recording; the random source was seeded from the calendar reading %lu:"
                      " pellmoor-shot --keys FILE --seed %lu\n",
                      static_cast<unsigned long>(calendarSeed), static_cast<unsigned long>(calendarSeed));
    } else {
        std::snprintf(line, sizeof line, "# pellmoor recording; the calendar was not read before the first frame\n");
    }
    WriteLine(line);
}

// The open run's line, written again over itself: its frame range only ever grows, so the
// new text covers the old, and the file holds every frame so far at all times.
static void WriteRunLine(void)
{
    char line[256];
    int used = std::snprintf(line, sizeof line, "%ld-%ld", long(runFirst), long(recordFrames));
    for (int k = 0; k < kRecordedKeyCount; k++) {
        if ((runKeys & (1u << k)) != 0) {
            used += std::snprintf(line + used, sizeof line - size_t(used), " %s", kRecordedKeys[k].name);
        }
    }
    std::snprintf(line + used, sizeof line - size_t(used), "\n");
    std::fseek(recordFile, runLineStart, SEEK_SET);
    WriteLine(line);
}

void Win32RecordSample(const BYTE table[256])
{
    if (recordFile == nullptr) {
        return;
    }
    if (recordFrames == 0) {
        WriteHeader();
    }
    recordFrames++;
    uint32_t keys = 0;
    for (int k = 0; k < kRecordedKeyCount; k++) {
        if ((table[kRecordedKeys[k].virtualKey] & 0x80) != 0) {
            keys |= 1u << k;
        }
    }
    if (runFirst != 0 && keys == runKeys) {
        WriteRunLine();  // the run goes on to this frame
        return;
    }
    // A new run of keys starts here, after whatever the file holds.
    std::fseek(recordFile, 0, SEEK_END);
    runLineStart = std::ftell(recordFile);
    runKeys = keys;
    runFirst = keys != 0 ? recordFrames : 0;
    if (runFirst != 0) {
        WriteRunLine();
    }
}

void Win32StopRecording(void)
{
    if (recordFile == nullptr) {
        return;
    }
    char line[128];
    std::fseek(recordFile, 0, SEEK_END);
    std::snprintf(line, sizeof line, "# %ld frames were run: add --run %ld to replay them all\n", long(recordFrames),
                  long(recordFrames));
    WriteLine(line);
    std::fclose(recordFile);
    recordFile = nullptr;
}
