// Board data from the module's profile: MAC and product records, board version, SoC identifier.
#include <algorithm>
#include <array>

#include "board_ioctl.h"
#include "ce/board_access.h"
#include "ce/board_ioctl.h"

namespace {

const std::array<std::uint8_t, 8>* BoardItem(DWORD selector) {
    const sim::Profile& profile = CeProfile();
    switch (selector) {
        case kBoardDataMac: return &profile.macRecord;
        case kBoardDataProduct: return &profile.productRecord;
        default: return nullptr;
    }
}

}  // namespace

namespace bsp {

BOOL BoardData(const IoctlCall& call) {
    DWORD selector = 0;
    if (CeProfile().boardDataBufferFormOnly) return Refuse(ERROR_NOT_SUPPORTED);
    if (!ReadInput(call, selector) || !OutputFits(call, kBoardDataBytes)) return Refuse();
    const auto* item = BoardItem(selector);
    if (!item) return Refuse();
    return Answer(call, item->data(), kBoardDataBytes);
}

// This form answers the MAC address in order: the record of item 0 has a gap at byte 3 that
// callers of the other form close themselves.
BOOL BoardDataToBuffer(const IoctlCall& call) {
    BspBoardDataRequest request{};
    if (!ReadInput(call, request) || !request.buffer || request.bufferBytes < kBoardDataBytes) return Refuse();
    const auto* item = BoardItem(request.selector);
    if (!item) return Refuse();
    std::array<std::uint8_t, kBoardDataBytes> answer = *item;
    if (request.selector == kBoardDataMac) {
        std::copy(item->begin() + 4, item->begin() + 7, answer.begin() + 3);
        answer[6] = 0;
    }
    std::memcpy(reinterpret_cast<void*>(request.buffer), answer.data(), kBoardDataBytes);
    if (call.bytesReturned) *call.bytesReturned = kBoardDataBytes;
    return TRUE;
}

// The long record is five words; boards of the older kind answer the first three.
BOOL BoardVersion(const IoctlCall& call) {
    if (call.inputBytes != 0) return Refuse();
    const auto& record = CeProfile().boardVersion;
    static_assert(sizeof(record) == kBoardVersionLongBytes);
    const bool longForm = !CeProfile().boardVersionShortOnly;
    if (longForm && OutputFits(call, kBoardVersionLongBytes))
        return Answer(call, record.data(), kBoardVersionLongBytes);
    if (!longForm && call.outputBytes >= kBoardVersionLongBytes) return Refuse();  // it knows no long record
    if (OutputFits(call, kBoardVersionShortBytes)) return Answer(call, record.data(), kBoardVersionShortBytes);
    return Refuse();
}

BOOL SocId(const IoctlCall& call) {
    if (call.inputBytes != 0 || !OutputFits(call, sizeof(DWORD))) return Refuse();
    const auto& answer = CeProfile().socQuery;
    if (!answer) return Refuse(ERROR_NOT_SUPPORTED);
    DWORD id = *answer;
    return Answer(call, &id, sizeof id);
}

}  // namespace bsp
