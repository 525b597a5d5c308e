// paths.cpp: finds the file below a data folder that a name read from a stage file (or a fixed
// picture name) means, as a stage folder copied from a Windows machine writes it.
#include "stage/stage.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

bool IsAsciiLetter(unsigned value)
{
    return (value >= 'A' && value <= 'Z') || (value >= 'a' && value <= 'z');
}

unsigned char FoldAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? (unsigned char)(c - 'A' + 'a') : c;
}

// Equal but for the case of ASCII letters; every other byte must match.
bool SameIgnoringAsciiCase(const std::u8string& a, const std::u8string& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); i++) {
        if (FoldAscii((unsigned char)a[i]) != FoldAscii((unsigned char)b[i])) {
            return false;
        }
    }
    return true;
}

// Appends one segment, lexically: "" and "." add nothing, ".." drops the segment before it.
// False when ".." would climb above the data folder.
bool AddSegment(std::vector<std::u8string>* segments, const std::u8string& segment)
{
    if (segment.empty() || segment == u8".") {
        return true;
    }
    if (segment == u8"..") {
        if (segments->empty()) {
            return false;
        }
        segments->pop_back();
        return true;
    }
    segments->push_back(segment);
    return true;
}

// One segment of a decoded name, back to UTF-8 (the file names of this platform).
bool SegmentToUtf8(const WCHAR* units, int count, std::u8string* segment)
{
    segment->clear();
    if (count == 0) {
        return true;
    }
    char bytes[3 * kMaxDataNameLength + 4];  // up to three UTF-8 bytes per code unit
    const int length =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units, count, bytes, int(sizeof bytes), nullptr, nullptr);
    if (length <= 0) {
        return false;
    }
    for (int i = 0; i < length; i++) {
        segment->push_back(char8_t(bytes[i]));
    }
    return true;
}

// The entry of `folder` that `segment` names: the exact name when it exists as the right kind
// (a folder when `wantFolder`, else anything but a folder), otherwise the first in byte order
// of the entries equal to it but for the case of ASCII letters. False when there is none.
bool FindEntry(const std::filesystem::path& folder, const std::u8string& segment, bool wantFolder, std::u8string* found)
{
    std::error_code error;
    const auto isWanted = [&](const std::filesystem::path& entry) {
        std::error_code statusError;
        const std::filesystem::file_status status = std::filesystem::status(entry, statusError);
        if (statusError || !std::filesystem::exists(status)) {
            return false;
        }
        return std::filesystem::is_directory(status) == wantFolder;
    };
    if (isWanted(folder / segment)) {
        *found = segment;
        return true;
    }
    bool any = false;
    std::filesystem::directory_iterator entry(folder, error);
    const std::filesystem::directory_iterator end;
    while (!error && entry != end) {
        const std::u8string name = entry->path().filename().u8string();
        if (SameIgnoringAsciiCase(name, segment) && (!any || name < *found) && isWanted(entry->path())) {
            *found = name;
            any = true;
        }
        entry.increment(error);
    }
    return any;
}

// Whether `path`, every symlink in it resolved (as far as it exists), lies below `folder`
// (itself resolved).
bool StaysInFolder(const std::filesystem::path& folder, const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::path root = std::filesystem::canonical(folder, error);
    if (error) {
        return false;
    }
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    if (error) {
        return false;
    }
    auto r = root.begin();
    auto t = target.begin();
    for (; r != root.end(); ++r, ++t) {
        if (t == target.end() || *r != *t) {
            return false;
        }
    }
    return t != target.end();
}

}  // namespace

int ResolveDataPath(const char* root, const char* directory, const char* name, int nameLength, char* path, int pathSize)
{
    if (pathSize > 0) {
        path[0] = 0;
    }
    const size_t rootLength = std::strlen(root);
    if (rootLength == 0 || root[rootLength - 1] != '/' || std::strncmp(directory, root, rootLength) != 0 ||
        nameLength < 0) {
        return 0;
    }

    // The name as code page 932 text: its second bytes may be 0x5C, so it is decoded before
    // any "\" is taken as a separator. Text that is no code page 932 names no file.
    WCHAR units[kMaxDataNameLength];
    int unitCount = 0;
    if (nameLength > 0) {
        if (nameLength > kMaxDataNameLength) {
            return 0;
        }
        unitCount = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, name, nameLength, units, kMaxDataNameLength);
        if (unitCount <= 0) {
            return 0;
        }
    }
    // A name is joined to the directory, so a leading separator stays inside it (a doubled
    // separator names no other folder); a drive letter would name another disk.
    if (unitCount >= 2 && IsAsciiLetter(unsigned(units[0])) && units[1] == L':') {
        return 0;
    }

    // The segments below the root: the directory's, then the name's, with ".." taken lexically.
    std::vector<std::u8string> segments;
    std::u8string segment;
    for (const char* c = directory + rootLength; *c != 0; c++) {
        if (*c == '/') {
            if (!AddSegment(&segments, segment)) {
                return 0;
            }
            segment.clear();
        } else {
            segment.push_back(char8_t(*c));
        }
    }
    if (!AddSegment(&segments, segment)) {
        return 0;
    }
    int start = 0;
    for (int i = 0; i <= unitCount; i++) {
        if (i < unitCount && units[i] != L'/' && units[i] != L'\\') {
            continue;
        }
        if (!SegmentToUtf8(units + start, i - start, &segment)) {
            return 0;
        }
        const bool last = i == unitCount;
        // The name must end in a file's name, not in a folder.
        if (last && (segment.empty() || segment == u8"." || segment == u8"..")) {
            return 0;
        }
        if (!AddSegment(&segments, segment)) {
            return 0;
        }
        start = i + 1;
    }

    // Each segment as it stands when it exists, else its first match ignoring ASCII case.
    // Once a segment matches nothing, the rest are kept as written: the open will fail.
    // The root as written, without its last "/" (the file system's root keeps it).
    std::u8string resolved(reinterpret_cast<const char8_t*>(root), rootLength - 1);
    std::filesystem::path folder(resolved.empty() ? std::u8string(u8"/") : resolved);
    bool matching = true;
    for (size_t i = 0; i < segments.size(); i++) {
        const bool wantFolder = i + 1 < segments.size();
        std::u8string found;
        if (matching && FindEntry(folder, segments[i], wantFolder, &found)) {
            folder /= found;
        } else {
            matching = false;
            found = segments[i];
        }
        resolved += u8"/";
        resolved += found;
    }

    // Symlinks are followed only as far as the root reaches: the file, every link on the way
    // resolved, must still lie below the root (itself resolved). Links between stage folders
    // stay; one that leads out is refused as a missing file is.
    const std::u8string rootFolder(reinterpret_cast<const char8_t*>(root), rootLength - 1);
    if (!StaysInFolder(rootFolder.empty() ? std::u8string(u8"/") : rootFolder, std::filesystem::path(resolved))) {
        return 0;
    }
    if (int(resolved.size()) >= pathSize) {
        return 0;
    }
    std::memcpy(path, resolved.data(), resolved.size());
    path[resolved.size()] = 0;
    return 1;
}

namespace {

// The name of the file or folder an open handle holds, every link resolved; false when it has none.
bool FinalName(HANDLE handle, std::string* name)
{
    char buffer[1024];
    const DWORD length =
        GetFinalPathNameByHandleA(handle, buffer, sizeof buffer, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= sizeof buffer) {
        return false;
    }
    name->assign(buffer, length);
    return true;
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Whether the file an open handle holds lies below the folder `root`, both as their handles
// name them.
bool HandleInsideRoot(const char* root, HANDLE file)
{
    HANDLE folder =
        CreateFileA(root, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (folder == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::string rootName, fileName;
    const bool named = FinalName(folder, &rootName) && FinalName(file, &fileName);
    CloseHandle(folder);
    if (!named || rootName.empty()) {
        return false;
    }
    // Below it: the root's name, then a separator (the root's own last one, or the next), then more.
    const size_t rootLength = IsSeparator(rootName.back()) ? rootName.size() - 1 : rootName.size();
    return fileName.size() > rootLength + 1 && fileName.compare(0, rootLength, rootName, 0, rootLength) == 0 &&
           IsSeparator(fileName[rootLength]);
}

}  // namespace

DataFileOpen OpenDataFile(const char* root, const char* path, HANDLE* file)
{
    *file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (*file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? DataFileMissing : DataFileUnopened;
    }
    DataFileOpen result = DataFileOpened;
    if (!HandleInsideRoot(root, *file)) {
        result = DataFileUnopened;
    } else if (GetFileType(*file) != FILE_TYPE_DISK) {
        result = DataFileNotRegular;
    }
    if (result != DataFileOpened) {
        CloseHandle(*file);
        *file = INVALID_HANDLE_VALUE;
    }
    return result;
}

int ReadDataFile(const char* root, const char* path, size_t maxBytes, std::vector<unsigned char>* bytes,
                 const char** fault)
{
    HANDLE file = INVALID_HANDLE_VALUE;
    switch (OpenDataFile(root, path, &file)) {
    case DataFileOpened:
        break;
    case DataFileMissing:
        *fault = "no such file";
        return 0;
    case DataFileUnopened:
        *fault = "cannot be opened";
        return 0;
    case DataFileNotRegular:
        *fault = "not a regular file";
        return 0;
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    const unsigned long long size = (unsigned long long)high << 32 | low;
    int read = 0;
    if (low == INVALID_FILE_SIZE) {
        *fault = "cannot be read";
    } else if (size > maxBytes) {
        static thread_local char text[64];
        std::snprintf(text, sizeof text, "file larger than any the game reads for it (%zu MB)", maxBytes >> 20);
        *fault = text;
    } else {
        bytes->clear();
        try {
            // One byte more, dropped after, so that even an empty file's bytes have an address.
            bytes->resize(size_t(size) + 1);
            DWORD got = 0;
            // A file that shrank since its size was read is cut short: refused. One that grew
            // is read as far as its size said.
            read = ReadFile(file, bytes->data(), DWORD(size), &got, NULL) && got == DWORD(size) ? 1 : 0;
            bytes->resize(size_t(size));
            if (!read) {
                *fault = "cannot be read";
            }
        } catch (...) {
            *fault = "does not fit in memory";
        }
    }
    CloseHandle(file);
    return read;
}
