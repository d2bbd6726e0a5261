// Line-by-line reading of the plain text files of a package and of an installation
// (disks.txt, licence terms, measurement-system files).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// A reader owns its file handle: the handle is closed by closeTextReader or, at the latest,
// when the reader goes out of scope, so that no early return can leave a file open (and
// locked against the rename or delete that often follows).
struct TextReader {
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string buffer;
    size_t position = 0;
    bool endOfFile = false;
    bool failed = false;

    TextReader() = default;
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;
};

// Opens an existing file for reading; false when it cannot be opened.
bool openTextReader(TextReader& reader, std::string_view path);

// Reads the next line (without its line end; a CR before the LF is dropped). A line longer
// than maxLength gives its first maxLength characters and the rest of it is skipped. A last
// line without a line end is still a line. False at the end of the file or on a read error
// (a line that a read error cut short is not returned).
bool readTextLine(TextReader& reader, std::string& line, size_t maxLength);

void closeTextReader(TextReader& reader);

// Line-by-line writing of a text file that is created anew (or emptied). Each line is written
// as given, followed by CR LF. Like the reader, a writer closes its file when it goes out of
// scope.
struct TextWriter {
    HANDLE file = INVALID_HANDLE_VALUE;
    bool failed = false;  // a write failed (disk full, ...); later writes are not attempted

    TextWriter() = default;
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;
};

// Creates the file (replacing its content); false when it cannot be opened for writing.
bool openTextWriter(TextWriter& writer, std::string_view path);

// Writes the text and a line end; false when the writer is not open or the write failed.
bool writeTextLine(TextWriter& writer, std::string_view text);

// Closes the file; false when a write had failed, so a caller can tell a complete file from
// a cut one.
bool closeTextWriter(TextWriter& writer);
