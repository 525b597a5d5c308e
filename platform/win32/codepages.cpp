// codepages.cpp: MultiByteToWideChar and WideCharToMultiByte for code page 932 and UTF-8,
// through iconv; a wide character holds one UTF-16 code unit.
#include <windows.h>

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr UINT kCodePageJapanese = 932;
constexpr unsigned kReplacementCharacter = 0xFFFD;      // stands for what UTF-8 cannot hold
constexpr unsigned kJapaneseDefaultCharacter = 0x30FB;  // code page 932's own stand-in, a middle dot

// The iconv name of a code page the game uses, or null.
const char* IconvName(UINT codePage)
{
    switch (codePage) {
    case CP_ACP:
    case kCodePageJapanese:
        return "CP932";
    case CP_UTF8:
        return "UTF-8";
    default:
        return nullptr;
    }
}

// Converts `in` from one iconv encoding to another. A sequence that is no text of the source,
// or has no form in the target, fails the whole conversion when `strict`; otherwise it is
// replaced by `replacement` (already in the target encoding) and `skip` input bytes are passed.
// 0 on failure.
int Convert(const char* from, const char* to, const std::string& in, size_t skip, const std::string& replacement,
            bool strict, std::string* out, bool* replaced)
{
    iconv_t converter = iconv_open(to, from);
    if (converter == iconv_t(-1)) {
        return 0;
    }
    char* next = const_cast<char*>(in.data());
    size_t left = in.size();
    int ok = 1;
    while (left > 0) {
        char buffer[256];
        char* written = buffer;
        size_t room = sizeof buffer;
        const size_t result = iconv(converter, &next, &left, &written, &room);
        const int error = errno;
        out->append(buffer, size_t(written - buffer));
        if (result != size_t(-1) || error == E2BIG) {
            continue;  // all converted, or the buffer is full: go on
        }
        // EILSEQ (not text of the source, or no form in the target) or EINVAL (cut short at the end).
        if (strict) {
            ok = 0;
            break;
        }
        out->append(replacement);
        if (replaced != nullptr) {
            *replaced = true;
        }
        const size_t step = skip < left ? skip : left;
        next += step;
        left -= step;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(converter);
    return ok;
}

// A UTF-16 code unit as little-endian bytes.
void AppendUnit(std::string* bytes, unsigned unit)
{
    bytes->push_back(char(unit & 0xFF));
    bytes->push_back(char((unit >> 8) & 0xFF));
}

}  // namespace

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar)
{
    const char* from = IconvName(CodePage);
    if (from == nullptr || lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && lpWideCharStr == nullptr)) {
        return 0;
    }
    const size_t length = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : size_t(cbMultiByte);
    const std::string in(lpMultiByteStr, length);
    std::string replacement;
    AppendUnit(&replacement, CodePage == CP_UTF8 ? kReplacementCharacter : kJapaneseDefaultCharacter);
    std::string units;
    if (!Convert(from, "UTF-16LE", in, 1, replacement, (dwFlags & MB_ERR_INVALID_CHARS) != 0, &units, nullptr)) {
        return 0;
    }
    const int count = int(units.size() / 2);
    if (cchWideChar == 0) {
        return count;
    }
    if (count > cchWideChar) {
        return 0;
    }
    for (int i = 0; i < count; i++) {
        lpWideCharStr[i] = WCHAR((unsigned char)units[2 * i] | ((unsigned char)units[2 * i + 1] << 8));
    }
    return count;
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar)
{
    const char* to = IconvName(CodePage);
    if (to == nullptr || lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && lpMultiByteStr == nullptr)) {
        return 0;
    }
    // UTF-8 takes no default character; the invalid-character flag is for UTF-8 alone.
    const bool utf8 = CodePage == CP_UTF8;
    if (utf8 && (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr)) {
        return 0;
    }
    if (!utf8 && (dwFlags & WC_ERR_INVALID_CHARS) != 0) {
        return 0;
    }
    const bool strict = utf8 && (dwFlags & WC_ERR_INVALID_CHARS) != 0;

    size_t length = 0;
    if (cchWideChar == -1) {
        while (lpWideCharStr[length] != 0) {
            length++;
        }
        length++;
    } else {
        length = size_t(cchWideChar);
    }
    // A value beyond one code unit is no UTF-16 text.
    std::string units;
    for (size_t i = 0; i < length; i++) {
        const unsigned long unit = (unsigned long)lpWideCharStr[i];
        if (unit > 0xFFFF) {
            if (strict) {
                return 0;
            }
            AppendUnit(&units, 0xDC00);  // a lone surrogate, replaced below like any other
        } else {
            AppendUnit(&units, unsigned(unit));
        }
    }

    std::string replacement;
    if (utf8) {
        replacement = "\xEF\xBF\xBD";
    } else {
        replacement = lpDefaultChar != nullptr && lpDefaultChar[0] != 0 ? std::string(1, lpDefaultChar[0]) : "?";
    }
    bool replaced = false;
    std::string bytes;
    if (!Convert("UTF-16LE", to, units, 2, replacement, strict, &bytes, &replaced)) {
        return 0;
    }
    if (lpUsedDefaultChar != nullptr) {
        *lpUsedDefaultChar = replaced ? TRUE : FALSE;
    }
    const int count = int(bytes.size());
    if (cbMultiByte == 0) {
        return count;
    }
    if (count > cbMultiByte) {
        return 0;
    }
    std::memcpy(lpMultiByteStr, bytes.data(), bytes.size());
    return count;
}
