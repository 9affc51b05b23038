// Which parts of an image a write sends when pages that hold only 0xFF are
// left out. A flash write can only clear bits, so such a page changes
// nothing on the chip, erased or not; an EEPROM page is left out only
// where the chip is known to hold 0xFF already.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace morsk {

// One transfer: `length` bytes of the image from `offset` on, sent to the
// same chip address.
struct WriteSpan {
    uint32_t offset = 0;
    uint32_t length = 0;
    bool operator==(const WriteSpan&) const = default;
};

// Our firmware takes a transfer's start address from the 16 bits of its
// first block and runs on from there, so no transfer can start at 64 KiB
// or above.
inline constexpr uint32_t kLastTransferStart = 0xFFFF;

// The transfers that write every page of `image` holding a byte other
// than 0xFF, in address order, each starting on a page boundary (a page
// size of 0 counts as 32 bytes, the verify's block). A run of pages that
// starts above `lastStart` is joined to the transfer before it, or gets
// one that starts on the last page boundary not above `lastStart`,
// whichever sends fewer blank bytes. An all-0xFF image gives none.
std::vector<WriteSpan> PlanPageWrites(std::span<const uint8_t> image, uint32_t pageSize,
                                      uint32_t lastStart = kLastTransferStart);

// The whole image as one transfer from address 0 (none for an empty one).
std::vector<WriteSpan> WholeWrite(std::span<const uint8_t> image);

}  // namespace morsk
