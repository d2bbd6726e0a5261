// The line reader: line ends of every kind, overlong lines, and that a reader never leaves
// its file open behind an early return.
#include "base/textfile.h"

#include "platform/platform.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads every line of the file into a vector, each cut to maxLength, until readTextLine reports
// the end; a file that cannot be opened gives an empty vector.
std::vector<std::string> linesOf(const std::string& path, size_t maxLength) {
    TextReader reader;
    std::vector<std::string> lines;
    if (!openTextReader(reader, path)) return lines;
    std::string line;
    while (readTextLine(reader, line, maxLength)) lines.push_back(line);
    return lines;
}

// Returns after the first line while the reader still holds the open file, so only the reader's
// destructor can close it.
bool firstLineOnly(const std::string& path, std::string& line) {
    TextReader reader;
    if (!openTextReader(reader, path)) return false;
    return readTextLine(reader, line, 100);  // returns with the file still being read
}

}  // namespace

// CRLF and bare LF both end a line, an empty line stays an empty string, and a last line without a
// line end is still returned, while a final line end adds no empty line.
TEST(TextReader, LineEndsOfEveryKindAndNoFinalLineEnd) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "crlf.txt", "a\r\nbb\r\n\r\nlast");
    testenv::writeFile(dir + "lf.txt", "a\nbb\n\nlast\n");
    EXPECT_EQ(linesOf(dir + "crlf.txt", 100), (std::vector<std::string>{"a", "bb", "", "last"}));
    EXPECT_EQ(linesOf(dir + "lf.txt", 100), (std::vector<std::string>{"a", "bb", "", "last"}));
}

// A 300-character line with a limit of 128 gives its first 128 characters, and the rest of that
// line is skipped so the next read returns "next".
TEST(TextReader, OverlongLineGivesItsBeginningAndTheNextLineFollows) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "long.txt", std::string(300, 'x') + "\r\nnext\r\n");
    EXPECT_EQ(linesOf(dir + "long.txt", 128),
              (std::vector<std::string>{std::string(128, 'x'), "next"}));
}

TEST(TextReader, FileIsClosedWhenTheReaderGoesOutOfScope) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "kept.txt", "one\r\ntwo\r\n");
    std::string line;
    ASSERT_TRUE(firstLineOnly(dir + "kept.txt", line));
    EXPECT_EQ(line, "one");
    // An open handle (shared for reading and writing, not for deleting) would refuse these.
    EXPECT_TRUE(MoveFileA((dir + "kept.txt").c_str(), (dir + "moved.txt").c_str()));
    EXPECT_TRUE(DeleteFileA((dir + "moved.txt").c_str()));
}

// Opening a writer empties the old file and every line ends with CRLF, an empty line included;
// under the fault the first write succeeds and the second fails, after which every later write and
// the close report failure and only the first line reaches the file.
TEST(TextWriter, WritesWholeLinesAndReportsAFailedWrite) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "out.txt", "old content that must go");
    {
        TextWriter writer;
        ASSERT_TRUE(openTextWriter(writer, dir + "out.txt"));
        EXPECT_TRUE(writeTextLine(writer, "first"));
        EXPECT_TRUE(writeTextLine(writer, ""));
        EXPECT_TRUE(closeTextWriter(writer));
    }
    EXPECT_EQ(testenv::readFile(dir + "out.txt"), "first\r\n\r\n");

    plat::injectFault("WriteFile", ERROR_DISK_FULL, "full.txt", -1, 1);
    TextWriter writer;
    ASSERT_TRUE(openTextWriter(writer, dir + "full.txt"));
    EXPECT_TRUE(writeTextLine(writer, "fits"));
    EXPECT_FALSE(writeTextLine(writer, "does not fit"));
    EXPECT_FALSE(writeTextLine(writer, "not attempted"));
    EXPECT_FALSE(closeTextWriter(writer));
    EXPECT_EQ(testenv::readFile(dir + "full.txt"), "fits\r\n");
}
