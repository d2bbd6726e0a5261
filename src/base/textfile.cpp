/*
 * Buffered reading and CR-LF writing of text files through the plat file wrappers. fill pulls 64
 * KiB chunks into the reader's buffer, and readTextLine takes them byte by byte, remembering
 * whether the last byte was a CR. The writer latches its first failure, and closeTextWriter
 * reports it. Opening either kind first closes what it held.
 */
#include "base/textfile.h"

#include "platform/platform.h"

namespace {

constexpr DWORD kChunk = 64 * 1024;

// Makes at least one unread byte available; false at the end of the file or on an error.
bool fill(TextReader& r) {
    if (r.position < r.buffer.size()) return true;
    // End of file and a failed read are latched, so no read is tried again after either; a closed
    // reader gives false too.
    if (r.endOfFile || r.failed || r.file == INVALID_HANDLE_VALUE) return false;
    r.buffer.resize(kChunk);
    DWORD got = 0;
    if (!plat::ReadFile(r.file, r.buffer.data(), kChunk, &got, nullptr)) {
        r.failed = true;
        got = 0;
    }
    // The buffer shrinks to the bytes actually read, so its size marks where the unread data ends.
    r.buffer.resize(got);
    r.position = 0;
    if (got == 0) r.endOfFile = true;
    return got > 0;
}

}  // namespace

bool openTextReader(TextReader& reader, std::string_view path) {
    closeTextReader(reader);
    std::string name(path);
    // Sharing for writing lets a file be read while another process still holds it open for
    // writing.
    reader.file = plat::CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return reader.file != INVALID_HANDLE_VALUE;
}

bool readTextLine(TextReader& reader, std::string& line, size_t maxLength) {
    line.clear();
    // An empty file, or a reader already at its end, gives false with an empty line.
    if (!fill(reader)) return false;
    bool sawAny = false;
    bool lastWasCr = false;
    while (fill(reader)) {
        char c = reader.buffer[reader.position++];
        sawAny = true;
        if (c == '\n') {
            // With maxLength 2, "a\r\n" gives "a" because the CR is dropped; "abc\r\n" keeps a, b
            // and c, the size 3 skips the drop, and the cut gives "ab".
            if (lastWasCr && !line.empty() && line.size() <= maxLength) line.pop_back();
            if (line.size() > maxLength) line.resize(maxLength);
            return true;
        }
        lastWasCr = (c == '\r');
        // One character beyond the limit is kept so that a CR in that place can still be
        // recognised as part of the line end.
        if (line.size() <= maxLength) line.push_back(c);
    }
    if (reader.failed) return false;  // a line cut short by a read error is no line
    // A last line without an LF is cut, or loses a trailing CR, in the same way.
    if (line.size() > maxLength) line.resize(maxLength);
    else if (lastWasCr && !line.empty()) line.pop_back();
    return sawAny;
}

void closeTextReader(TextReader& reader) {
    if (reader.file != INVALID_HANDLE_VALUE) plat::CloseHandle(reader.file);
    reader.file = INVALID_HANDLE_VALUE;
    reader.buffer.clear();
    reader.position = 0;
    reader.endOfFile = false;
    reader.failed = false;
}

TextReader::~TextReader() { closeTextReader(*this); }

bool openTextWriter(TextWriter& writer, std::string_view path) {
    closeTextWriter(writer);
    std::string name(path);
    writer.file = plat::CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    writer.failed = false;
    return writer.file != INVALID_HANDLE_VALUE;
}

bool writeTextLine(TextWriter& writer, std::string_view text) {
    // After one failed write, no further line is written.
    if (writer.file == INVALID_HANDLE_VALUE || writer.failed) return false;
    std::string line(text);
    line += "\r\n";
    DWORD written = 0;
    if (!plat::WriteFile(writer.file, line.data(), static_cast<DWORD>(line.size()), &written,
                         nullptr) ||
        written != line.size()) {
        writer.failed = true;
        return false;
    }
    return true;
}

bool closeTextWriter(TextWriter& writer) {
    // Read before the reset below, which readies the writer for reuse.
    bool complete = !writer.failed;
    if (writer.file != INVALID_HANDLE_VALUE) plat::CloseHandle(writer.file);
    writer.file = INVALID_HANDLE_VALUE;
    writer.failed = false;
    return complete;
}

TextWriter::~TextWriter() { closeTextWriter(*this); }
