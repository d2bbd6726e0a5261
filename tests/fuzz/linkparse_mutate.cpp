// A seeded mutation loop for the shortcut-file parser as the installer runs it: a 32-bit
// program under Wine (built and run by scripts/fuzz-lnk.sh).
//   linkparse_mutate <corpus folder> <seconds> <seed>
// Mutates the files of the corpus (bit flips, interesting 16- and 32-bit values at random or
// at the positions of the fields the parser reads, cuts, insertions) and checks every result.
#include "linkparse_check.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Reads a little-endian 32-bit value at `at` and returns 0 when fewer than four bytes remain, so a
// short file reads as zero there. The top byte is cast first so that its high bit shifts into an
// unsigned value.
uint32_t get32(const Bytes& b, size_t at) {
    if (at + 4 > b.size()) return 0;
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Writes the low `width` bytes of `value` little-endian at `at` and stops at the buffer's end, so
// the buffer never grows. For example, width 4 at size - 2 writes only two bytes.
void put(Bytes& b, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width && at + static_cast<size_t>(i) < b.size(); ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// The positions of the fields the parser reads, as far as the bytes give them.
std::vector<size_t> fieldPositions(const Bytes& b) {
    // Offsets 0 and 20 are always given: the first dword is taken as the header size and the dword
    // at 20 as the flag word.
    std::vector<size_t> at = {0, 20};
    size_t header = get32(b, 0);
    // A header size beyond the buffer leaves nothing further to locate.
    if (header > b.size()) return at;
    at.push_back(header);
    size_t info = header;
    // With bit 0 of the flags set, a 16-bit length at the header's end is skipped along with its
    // own two bytes. Header 76 with length 20 puts the block at 98; an unreadable length counts as
    // 0.
    if (get32(b, 20) & 1)
        info = header + 2 + (header + 2 <= b.size() ? (b[header] | b[header + 1] << 8) : 0);
    // These offsets may lie past the end, and put then writes nothing.
    for (size_t off : {0u, 8u, 16u}) at.push_back(info + off);
    return at;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <corpus> <seconds> <seed>\n", argv[0]);
        return 2;
    }
    std::vector<Bytes> corpus;
    // Every folder entry is read whole as bytes. The corpus stays fixed, and each input is a
    // mutated copy of one of its files.
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        std::ifstream in(entry.path(), std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "empty corpus\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    // The same seed and corpus give the same inputs in the same order; only how many get tried
    // depends on the time.
    std::mt19937 random(static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
    // Returns a value in [0, n), or 0 when n is 0, so an empty buffer never causes a modulo by
    // zero.
    auto pick = [&](size_t n) { return n ? static_cast<size_t>(random() % n) : 0; };
    const uint32_t interesting[] = {0,       1,          2,          0x7F,       0x80,
                                    0xFF,    0x100,      0x7FFF,     0x8000,     0xFFFF,
                                    0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};

    auto start = std::chrono::steady_clock::now();
    unsigned long long runs = 0;
    for (;;) {
        // The clock is read once per 1000 inputs, so a run can overshoot the given seconds by up
        // to one batch.
        for (int batch = 0; batch < 1000; ++batch, ++runs) {
            Bytes b = corpus[pick(corpus.size())];
            int steps = 1 + static_cast<int>(pick(6));
            for (int s = 0; s < steps; ++s) {
                switch (pick(7)) {
                    case 0:
                        if (!b.empty()) b[pick(b.size())] ^= static_cast<uint8_t>(1u << pick(8));
                        break;
                    case 1:
                        if (!b.empty())
                            put(b, pick(b.size()), interesting[pick(15)],
                                1 + static_cast<int>(pick(2)) * 3);
                        break;
                    case 2: {
                        std::vector<size_t> at = fieldPositions(b);
                        // One time in three, the value is the buffer size shifted by -2 to +2,
                        // which puts a length just short of, at or past the end. A size of 100
                        // gives 98 to 102.
                        uint32_t value = pick(3) == 0
                                             ? static_cast<uint32_t>(b.size() + pick(5)) - 2
                                             : interesting[pick(15)];
                        put(b, at[pick(at.size())], value, pick(2) ? 4 : 2);
                        break;
                    }
                    case 3:
                        // Cuts to any length from 0 to the full size. An empty result is possible,
                        // and the other cases guard against it.
                        b.resize(pick(b.size() + 1));
                        break;
                    case 4: {
                        size_t at = pick(b.size() + 1);
                        // Inserts 1 to 8 copies of one random byte at any position, including the
                        // end.
                        b.insert(b.begin() + static_cast<long>(at), 1 + pick(8),
                                 static_cast<uint8_t>(random()));
                        break;
                    }
                    case 5:
                        if (!b.empty()) b.erase(b.begin() + static_cast<long>(pick(b.size())));
                        break;
                    default: {
                        // A chunk of another corpus file spliced in.
                        const Bytes& other = corpus[pick(corpus.size())];
                        if (other.empty() || b.empty()) break;
                        size_t from = pick(other.size()), n = 1 + pick(32);
                        size_t to = pick(b.size());
                        // The splice overwrites in place and stops at the end of either buffer, so
                        // the size is unchanged.
                        for (size_t i = 0; i < n && from + i < other.size() && to + i < b.size();
                             ++i)
                            b[to + i] = other[from + i];
                    }
                }
            }
            // checkLinkParse aborts on a broken contract, so reaching the summary means no input
            // broke it.
            checkLinkParse(b.data(), b.size());
        }
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= seconds) {
            std::printf(
                "linkparse_mutate: %llu inputs in %.0f s, %u corpus files, no broken contract\n",
                runs, elapsed, static_cast<unsigned>(corpus.size()));
            return 0;
        }
    }
}
