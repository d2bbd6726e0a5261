// One fuzzing step for the shortcut-file parser, shared by the libFuzzer target (host, with
// the address and undefined-behaviour sanitizers) and the mutation loop (32-bit, under Wine).
// The input is copied into a buffer of exactly its size, so that a read past the end is a
// read past the allocation. A broken rule of the parser's contract aborts.
#pragma once

#include "settings/linkparse.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

inline void checkLinkParse(const uint8_t* data, size_t size) {
    std::unique_ptr<unsigned char[]> copy(new unsigned char[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    std::string target = "left over";
    bool found = linkfile::localBasePath(size ? copy.get() : nullptr, size, target);
    bool broken = false;
    if (!found) {
        broken = !target.empty();
    } else {
        broken = target.empty() || target.size() > linkfile::kMaxTargetLength ||
                 target.find('\0') != std::string::npos;
        // The target is text of the file, followed there by its NUL.
        if (!broken) {
            std::string bytes(reinterpret_cast<const char*>(data), size);
            broken = bytes.find(target + '\0') == std::string::npos;
        }
    }
    if (broken) {
        std::fprintf(stderr, "linkparse: contract broken (found=%d, target length %u)\n", found,
                     static_cast<unsigned>(target.size()));
        std::abort();
    }
}
