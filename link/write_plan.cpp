/*
 * Plans the transfers of a page-wise write. Pages that AllErased accepts are skipped, and each
 * used page either starts a new span or extends the previous one, so every span starts on a page
 * boundary and spans stay in address order.
 */
#include "write_plan.h"

#include "byte_util.h"

#include <algorithm>

namespace morsk {

std::vector<WriteSpan> PlanPageWrites(std::span<const uint8_t> image, uint32_t pageSize, uint32_t lastStart)
{
    const uint64_t page = pageSize == 0 ? 32 : pageSize;
    const uint64_t size = image.size();
    std::vector<WriteSpan> spans;
    for (uint64_t start = 0; start < size;) {
        const uint64_t end = std::min(start + page, size);
        if (AllErased(image.subspan(start, end - start))) {
            start = end;
            continue;
        }
        // A used page: it joins the last transfer when it follows on
        // directly, or when the firmware cannot start a transfer at it.
        uint64_t from = start;
        // No transfer may begin past lastStart, so the page is sent from the end of the previous
        // span or from the last page boundary at or below lastStart, whichever is later. For
        // example, with 256-byte pages and lastStart 0xFFFF, lowest is 0xFF00.
        if (start > lastStart) {
            const uint64_t lowest = lastStart / page * page;
            const uint64_t joined = spans.empty() ? 0 : spans.back().offset + uint64_t{spans.back().length};
            from = spans.empty() || joined < lowest ? lowest : joined;
        }
        if (!spans.empty() && spans.back().offset + uint64_t{spans.back().length} >= from)
            spans.back().length = static_cast<uint32_t>(end - spans.back().offset);
        else
            spans.push_back({static_cast<uint32_t>(from), static_cast<uint32_t>(end - from)});
        start = end;
    }
    return spans;
}

std::vector<WriteSpan> WholeWrite(std::span<const uint8_t> image)
{
    if (image.empty())
        return {};
    return {{0, static_cast<uint32_t>(image.size())}};
}

}  // namespace morsk
