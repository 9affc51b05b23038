// A chip's three signature bytes as a value: read from the chip, taken
// from the device list or a backup file, compared and shown as "1E 93 07".
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace morsk {

struct Signature {
    std::array<uint8_t, 3> bytes{};

    static Signature From(const uint8_t b[3]) { return {{b[0], b[1], b[2]}}; }
    static Signature AllHigh() { return {{0xFF, 0xFF, 0xFF}}; }
    static Signature AllLow() { return {{0x00, 0x00, 0x00}}; }

    const uint8_t* data() const { return bytes.data(); }
    uint8_t* data() { return bytes.data(); }
    uint8_t operator[](size_t i) const { return bytes[i]; }
    void CopyTo(uint8_t out[3]) const { std::copy(bytes.begin(), bytes.end(), out); }
    bool Is(const uint8_t other[3]) const { return *this == From(other); }

    // "1E 93 07"
    std::string Text() const
    {
        char text[9];
        std::snprintf(text, sizeof text, "%02X %02X %02X", bytes[0], bytes[1], bytes[2]);
        return text;
    }

    bool operator==(const Signature&) const = default;
};

}  // namespace morsk
