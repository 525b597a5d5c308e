// files.cpp: reading files through handles: opening without waiting, the kind of file a handle
// holds and the name it has, every link resolved; reading and closing.
#include "win32/win32_private.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A handle is the descriptor plus one, so that no valid handle is null.
int DescriptorOf(HANDLE handle)
{
    return int(reinterpret_cast<intptr_t>(handle)) - 1;
}

// Why the thread's last CreateFileA failed (GetLastError).
thread_local DWORD lastError = ERROR_SUCCESS;

// The names the thread's open handles were opened by, for the loader's reports (owned here;
// a slot lives from CreateFileA to CloseHandle, or until its handle is reused).
constexpr int kMaxNamedHandles = 16;
struct NamedHandle {
    HANDLE handle;  // null: free
    char name[260];
};
thread_local NamedHandle namedHandles[kMaxNamedHandles];
thread_local int nextNamedHandle = 0;

// Where the thread's last ReadFile put a file's bytes, how many, a digest of its first and last
// bytes (so that other bytes later at the same place are not taken for them), and that file's
// name ("" when unknown).
thread_local const void* lastReadBuffer = nullptr;
thread_local size_t lastReadSize = 0;
thread_local uint64_t lastReadDigest = 0;
thread_local char lastReadName[260] = {};

// FNV-1a over at most 64 bytes at each end.
uint64_t EndsDigest(const void* bytes, size_t size)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    uint64_t digest = 0xcbf29ce484222325u;
    const auto take = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            digest = (digest ^ p[i]) * 0x100000001b3u;
        }
    };
    const size_t end = size < 64 ? size : 64;
    take(0, end);
    take(size - end > end ? size - end : end, size);
    return digest;
}

NamedHandle* FindNamed(HANDLE handle)
{
    for (NamedHandle& named : namedHandles) {
        if (named.handle == handle) {
            return &named;
        }
    }
    return nullptr;
}

void RememberName(HANDLE handle, const char* name)
{
    NamedHandle* named = FindNamed(handle);
    if (named == nullptr) {
        named = FindNamed(nullptr);
    }
    if (named == nullptr) {
        named = &namedHandles[nextNamedHandle];
        nextNamedHandle = (nextNamedHandle + 1) % kMaxNamedHandles;
    }
    named->handle = handle;
    std::snprintf(named->name, sizeof named->name, "%s", name);
}

DWORD ErrorOf(int error)
{
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    default:
        return ERROR_OPEN_FAILED;
    }
}

}  // namespace

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
{
    (void)dwShareMode;
    (void)lpSecurityAttributes;
    (void)hTemplateFile;
    if (lpFileName == nullptr || dwDesiredAccess != GENERIC_READ || dwCreationDisposition != OPEN_EXISTING) {
        lastError = ERROR_INVALID_PARAMETER;
        return INVALID_HANDLE_VALUE;
    }
    // O_NONBLOCK: the open of a FIFO with no writer, or of a device, returns at once; O_NOCTTY:
    // a terminal opened never becomes the process's own.
    int file = open(lpFileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file < 0) {
        lastError = ErrorOf(errno);
        return INVALID_HANDLE_VALUE;
    }
    struct stat status;
    if (fstat(file, &status) != 0) {
        lastError = ErrorOf(errno);
        close(file);
        return INVALID_HANDLE_VALUE;
    }
    if (S_ISDIR(status.st_mode) && (dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) == 0) {
        lastError = ERROR_ACCESS_DENIED;
        close(file);
        return INVALID_HANDLE_VALUE;
    }
    lastError = ERROR_SUCCESS;
    HANDLE handle = reinterpret_cast<HANDLE>(intptr_t(file) + 1);
    RememberName(handle, lpFileName);
    return handle;
}

DWORD WINAPI GetLastError(void)
{
    return lastError;
}

DWORD WINAPI GetFileType(HANDLE hFile)
{
    struct stat status;
    if (hFile == INVALID_HANDLE_VALUE || hFile == nullptr || fstat(DescriptorOf(hFile), &status) != 0) {
        return FILE_TYPE_UNKNOWN;
    }
    if (S_ISREG(status.st_mode)) {
        return FILE_TYPE_DISK;
    }
    if (S_ISCHR(status.st_mode)) {
        return FILE_TYPE_CHAR;
    }
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
        return FILE_TYPE_PIPE;
    }
    return FILE_TYPE_UNKNOWN;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    struct stat status;
    if (hFile == INVALID_HANDLE_VALUE || hFile == nullptr || fstat(DescriptorOf(hFile), &status) != 0 ||
        status.st_size < 0 || (lpFileSizeHigh == nullptr && uint64_t(status.st_size) >= INVALID_FILE_SIZE)) {
        return INVALID_FILE_SIZE;
    }
    if (lpFileSizeHigh != nullptr) {
        *lpFileSizeHigh = DWORD(uint64_t(status.st_size) >> 32);
    }
    return DWORD(uint64_t(status.st_size) & 0xFFFFFFFFu);
}

DWORD WINAPI GetFinalPathNameByHandleA(HANDLE hFile, LPSTR lpszFilePath, DWORD cchFilePath, DWORD dwFlags)
{
    if (hFile == INVALID_HANDLE_VALUE || hFile == nullptr || dwFlags != (FILE_NAME_NORMALIZED | VOLUME_NAME_DOS) ||
        (lpszFilePath == nullptr && cchFilePath > 0)) {
        return 0;
    }
    // The kernel keeps the name each descriptor was resolved to: what it holds, not what was asked.
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", DescriptorOf(hFile));
    char name[4096];
    const ssize_t length = readlink(link, name, sizeof name);
    // Only a name in the file system: a pipe or a socket made without one, or a name cut
    // short, is none.
    if (length <= 0 || size_t(length) >= sizeof name || name[0] != '/') {
        return 0;
    }
    if (DWORD(length) >= cchFilePath) {
        return DWORD(length) + 1;
    }
    std::memcpy(lpszFilePath, name, size_t(length));
    lpszFilePath[length] = 0;
    return DWORD(length);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped)
{
    (void)lpOverlapped;
    if (lpNumberOfBytesRead != nullptr) {
        *lpNumberOfBytesRead = 0;
    }
    if (hFile == INVALID_HANDLE_VALUE || hFile == nullptr || (lpBuffer == nullptr && nNumberOfBytesToRead > 0)) {
        return FALSE;
    }
    DWORD done = 0;
    while (done < nNumberOfBytesToRead) {
        ssize_t got = read(DescriptorOf(hFile), static_cast<char*>(lpBuffer) + done, nNumberOfBytesToRead - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return FALSE;
        }
        if (got == 0) {
            break;
        }
        done += DWORD(got);
    }
    const NamedHandle* named = FindNamed(hFile);
    lastReadBuffer = lpBuffer;
    lastReadSize = done;
    lastReadDigest = EndsDigest(lpBuffer, done);
    std::snprintf(lastReadName, sizeof lastReadName, "%s", named != nullptr ? named->name : "");
    if (lpNumberOfBytesRead != nullptr) {
        *lpNumberOfBytesRead = done;
    }
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE hObject)
{
    if (hObject == INVALID_HANDLE_VALUE || hObject == nullptr) {
        return FALSE;
    }
    NamedHandle* named = FindNamed(hObject);
    if (named != nullptr) {
        named->handle = nullptr;
    }
    return close(DescriptorOf(hObject)) == 0 ? TRUE : FALSE;
}

const char* Win32NameOfBytesRead(const void* bytes, size_t size)
{
    if (bytes == nullptr || bytes != lastReadBuffer || size != lastReadSize || lastReadName[0] == 0 ||
        EndsDigest(bytes, size) != lastReadDigest) {
        return nullptr;
    }
    return lastReadName;
}
