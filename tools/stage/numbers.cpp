// numbers.cpp: numbers as stage sources write them, exact to the last bit of a float.
#include "stage_tool.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

// Writes numbers as text and reads them back to the same value. The formatters use the shortest
// digits that restore the number, and the parsers accept a token only if all of it is used. A
// parser may have changed its output before it returns false, so use the value only on true.
// Angles are built on these functions and carry a unit suffix.
std::string FormatFloat(float value)
{
    // Plain text would lose the exact bits of a NaN, so they are written in hexadecimal, for
    // example bits:7fc00000.
    if (std::isnan(value)) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        char text[32];
        std::snprintf(text, sizeof text, "bits:%08x", unsigned(bits));
        return text;
    }
    char text[64];
    std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

std::string FormatDouble(double value)
{
    char text[64];
    std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

bool ParseFloat(const std::string& token, float* value)
{
    if (token.rfind("bits:", 0) == 0) {
        const std::string hex = token.substr(5);
        // At most eight digits fit the 32 bits of a float; bits:3f800000 reads as 1.
        if (hex.empty() || hex.size() > 8)
            return false;
        uint32_t bits = 0;
        std::from_chars_result r = std::from_chars(hex.data(), hex.data() + hex.size(), bits, 16);
        if (r.ec != std::errc() || r.ptr != hex.data() + hex.size())
            return false;
        std::memcpy(value, &bits, 4);
        return true;
    }
    const char* first = token.data();
    // from_chars refuses a leading plus sign, so it is stepped over first, and a plus alone is
    // refused.
    const char* last = first + token.size();
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return false;
    std::from_chars_result r = std::from_chars(first, last, *value);
    return r.ec == std::errc() && r.ptr == last;
}

bool ParseDouble(const std::string& token, double* value)
{
    const char* first = token.data();
    const char* last = first + token.size();
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return false;
    std::from_chars_result r = std::from_chars(first, last, *value);
    // from_chars also reads "inf" and "nan", which are not allowed here, though ParseFloat accepts
    // them.
    return r.ec == std::errc() && r.ptr == last && std::isfinite(*value);
}

bool ParseInt(const std::string& token, long long lo, long long hi, long long* value)
{
    const char* first = token.data();
    const char* last = first + token.size();
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return false;
    std::from_chars_result r = std::from_chars(first, last, *value);
    // Both limits are inclusive. A token such as 12.5 stops at the point and is refused.
    return r.ec == std::errc() && r.ptr == last && *value >= lo && *value <= hi;
}

// Works in double and rounds to float once. FormatAngle tests its text with this same function, so
// both must keep the same arithmetic.
float DegreesToHeading(double degrees)
{
    return float(degrees * 3.14159265358979323846 / 180.0);
}

bool ParseAngle(const std::string& token, float* radians)
{
    // The unit is required: 90deg is read, while a bare 90 or a bare deg is refused.
    if (token.size() > 3 && token.compare(token.size() - 3, 3, "deg") == 0) {
        double degrees;
        if (!ParseDouble(token.substr(0, token.size() - 3), &degrees))
            return false;
        *radians = DegreesToHeading(degrees);
        return true;
    }
    if (token.size() > 3 && token.compare(token.size() - 3, 3, "rad") == 0) {
        return ParseFloat(token.substr(0, token.size() - 3), radians);
    }
    return false;
}

// Whole or short decimal degrees where they give the same float, radians otherwise.
std::string FormatAngle(float radians)
{
    if (std::isfinite(radians)) {
        const double degrees = double(radians) * 180.0 / 3.14159265358979323846;
        // Tries the fewest decimals first: 45 degrees needs none and 22.5 needs one. One radian is
        // 57.296 at three decimals, which does not give the same float, so it is written as 1rad.
        for (int decimals = 0; decimals <= 3; ++decimals) {
            char text[64];
            std::snprintf(text, sizeof text, "%.*f", decimals, degrees);
            double back;
            if (!ParseDouble(text, &back))
                continue;
            const float heading = DegreesToHeading(back);
            // Comparing bytes keeps zero and negative zero apart, which == would not.
            if (std::memcmp(&heading, &radians, 4) == 0)
                return std::string(text) + "deg";
        }
    }
    return FormatFloat(radians) + "rad";
}
