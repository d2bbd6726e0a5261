#include "settings/linkparse.h"

#include <cstdint>

namespace linkfile {

namespace {

// Positions are held in 64 bits: a header size or an offset near 4 GB added to another
// position must not wrap around in a 32-bit program.
bool read32(const unsigned char* data, size_t size, uint64_t at, uint32_t& value) {
    if (at > size || size - at < 4) return false;
    value = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
            static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    return true;
}

bool read16(const unsigned char* data, size_t size, uint64_t at, uint32_t& value) {
    if (at > size || size - at < 2) return false;
    value = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8;
    return true;
}

constexpr uint64_t kLinkFlagsAt = 20;        // in the header
constexpr uint32_t kHasIdList = 0x1;         // link flag: an ID list follows the header
constexpr uint64_t kInfoFlagsAt = 8;         // in the link information
constexpr uint64_t kBasePathOffsetAt = 16;   // in the link information
constexpr uint32_t kHasLocalBasePath = 0x1;  // link information flag: volume and local path

}  // namespace

bool localBasePath(const unsigned char* data, size_t size, std::string& target) {
    target.clear();
    if (!data) return false;

    uint32_t headerSize = 0;
    if (!read32(data, size, 0, headerSize)) return false;

    // The link information follows the ID list, which is skipped by its size field. A header
    // that says there is no ID list is believed, so that such a link is read where its link
    // information really is; a header too short for the flags is read as having a list.
    bool hasIdList = true;
    uint32_t linkFlags = 0;
    if (headerSize >= kLinkFlagsAt + 4 && read32(data, size, kLinkFlagsAt, linkFlags))
        hasIdList = (linkFlags & kHasIdList) != 0;
    uint64_t info = headerSize;
    if (hasIdList) {
        uint32_t idListSize = 0;
        if (!read16(data, size, headerSize, idListSize)) return false;
        info = static_cast<uint64_t>(headerSize) + 2 + idListSize;
    }

    uint32_t infoSize = 0, infoFlags = 0, offsetField = 0;
    if (!read32(data, size, info, infoSize) ||
        !read32(data, size, info + kInfoFlagsAt, infoFlags) ||
        !read32(data, size, info + kBasePathOffsetAt, offsetField))
        return false;

    // The offset is counted from the start of the link information; it must lie within the
    // file and within the link information, whose size must fit the file after the header.
    int64_t offset = static_cast<int32_t>(offsetField);
    if (offset < 0 || static_cast<uint64_t>(offset) > size) return false;
    if (headerSize > size || infoSize > size - headerSize) return false;
    if (infoSize < static_cast<uint64_t>(offset)) return false;
    // A link to a network location may carry no local base path at all (its offset field is
    // then 0 and points at the size field).
    if ((infoFlags & kHasLocalBasePath) == 0) return false;

    // The text must end with its NUL within the file and within the longest path taken.
    uint64_t start = info + static_cast<uint64_t>(offset);
    if (start >= size) return false;
    size_t available = size - static_cast<size_t>(start);
    size_t limit = available < kMaxTargetLength + 1 ? available : kMaxTargetLength + 1;
    const unsigned char* text = data + start;
    for (size_t n = 0; n < limit; ++n) {
        if (text[n] == 0) {
            if (n == 0) return false;  // an empty path names nothing
            target.assign(reinterpret_cast<const char*>(text), n);
            return true;
        }
    }
    return false;
}

}  // namespace linkfile
