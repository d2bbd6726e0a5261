#include "transfer/expansion.h"

#include "base/primitives.h"
#include "platform/platform.h"
#include "transfer/failures.h"

#include <windows.h>
#include <lzexpand.h>

#include <cstdint>
#include <cstring>

namespace {

// ---- The LZ (SZDD) header ----------------------------------------------------------------------

constexpr unsigned char kSzddMagic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr DWORD kSzddHeaderSize = 14;  // magic, mode 'A', missing character, length
constexpr char kTempSuffix[] = "~qx";

// Reads the header of a compressed package file: 0 and the expanded length, or the failure
// status (source unreadable, or no LZ file at all) with the Windows error set.
int readSzddHeader(const std::string& source, uint32_t& expandedLength) {
    HANDLE file = plat::CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kFailureExpandRead;
    unsigned char header[kSzddHeaderSize] = {};
    DWORD got = 0;
    BOOL read = plat::ReadFile(file, header, kSzddHeaderSize, &got, nullptr);
    DWORD error = plat::GetLastError();
    plat::CloseHandle(file);
    if (!read) {
        plat::SetLastError(error);
        return kFailureExpandRead;
    }
    if (got < kSzddHeaderSize || std::memcmp(header, kSzddMagic, sizeof kSzddMagic) != 0 ||
        header[8] != 'A') {
        // The LZ functions would copy such a file unchanged, as if it had been expanded.
        plat::SetLastError(ERROR_BAD_FORMAT);
        return kFailureExpandRead;
    }
    expandedLength = static_cast<uint32_t>(header[10]) | static_cast<uint32_t>(header[11]) << 8 |
                     static_cast<uint32_t>(header[12]) << 16 |
                     static_cast<uint32_t>(header[13]) << 24;
    return 0;
}

// Expands on file handles of our own: LZOpenFileA opens through OpenFile, which refuses paths
// of 128 characters and more, common enough below a library's folders. The LZCopy result, or
// LZERROR_BADINHANDLE / LZERROR_BADOUTHANDLE for a side that cannot be opened; the Windows
// error of the failing step is kept.
long expandInto(const std::string& source, const std::string& target) {
    HANDLE in = plat::CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in == INVALID_HANDLE_VALUE) return LZERROR_BADINHANDLE;
    INT packed = plat::LZInit(static_cast<INT>(reinterpret_cast<INT_PTR>(in)));
    if (packed < 0) {
        DWORD error = plat::GetLastError();
        plat::CloseHandle(in);
        plat::SetLastError(error);
        return packed;
    }
    HANDLE out = plat::CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        DWORD error = plat::GetLastError();
        plat::LZClose(packed);
        plat::SetLastError(error);
        return LZERROR_BADOUTHANDLE;
    }
    long length = plat::LZCopy(packed, static_cast<INT>(reinterpret_cast<INT_PTR>(out)));
    DWORD error = plat::GetLastError();
    plat::LZClose(packed);
    plat::CloseHandle(out);
    plat::SetLastError(error);
    return length;
}

}  // namespace

bool expandedLengthOf(const std::string& source, uint32_t& length) {
    return readSzddHeader(source, length) == 0;
}

int expansionFailureStatus(long result) {
    if (result == LZERROR_BADINHANDLE || result == LZERROR_READ) return kFailureExpandRead;
    if (result == LZERROR_BADOUTHANDLE) return kFailureExpandWrite;
    return kFailureExpand;
}

bool createMissingFolderOf(const std::string& path) {
    DWORD error = plat::GetLastError();
    int slash = pro_DIA_GetSPo(path, -1);
    if (slash <= 1) return false;
    std::string folder = path.substr(0, static_cast<size_t>(slash) - 1);
    if (folderExists(folder)) return false;
    createPath(folder);
    plat::SetLastError(error);
    return folderExists(folder);
}

int expandPackageFile(const std::string& source, const std::string& target) {
    uint32_t expected = 0;
    if (int status = readSzddHeader(source, expected)) return status;

    // Written beside the target first, so that an installed file survives a failure; a target
    // too long for that is written directly.
    std::string temporary = target + kTempSuffix;
    bool direct = temporary.size() > static_cast<size_t>(kMaxPath);
    const std::string& written = direct ? target : temporary;
    long length = expandInto(source, written);
    if (length == LZERROR_BADOUTHANDLE && createMissingFolderOf(written)) length = expandInto(source, written);
    DWORD error = plat::GetLastError();
    int status = 0;
    if (length < 0) {
        status = expansionFailureStatus(length);
    } else if (static_cast<uint64_t>(length) < expected) {
        status = kFailureExpandRead;  // the source ends before its data
        error = ERROR_HANDLE_EOF;
    } else if (!direct &&
               !plat::MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        status = kFailureExpandWrite;
        error = plat::GetLastError();
    }
    if (status != 0) {
        if (!direct) plat::DeleteFileA(temporary.c_str());
        plat::SetLastError(error);
        return status;
    }
    plat::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    return 0;
}
