// The free-space check before anything is written: does the destination's drive hold what the
// package will add?
//
// What the package needs is taken from one listing of its Quilno folder: every file at the
// size it is installed with (a compressed file of an expanded kind at the size its LZ header
// gives), rounded up to whole 4 KB clusters. An update only grows the files it replaces: an
// installed file of the same name below the target counts against its new size. Everything is
// counted on the drive of the target folder, where the installation lives; the copy still
// stops cleanly when another program fills a drive meanwhile.
#pragma once

#include <windows.h>

#include <string>

struct SpaceShortage {
    std::string drive;        // "C:", or the share ("\\server\share")
    ULONGLONG needed = 0;     // bytes the package adds
    ULONGLONG available = 0;  // bytes free for the user on that drive
};

// True when the drive of installState.targetFolder has less space free than the package
// needs; `shortage` then tells the figures. A drive whose free space cannot be read is not
// refused (the copy reports a full drive as before).
bool destinationTooSmall(SpaceShortage& shortage);

// The message: `text` with "#:" replaced by the drive, "#N" by the megabytes needed (rounded
// up) and "#F" by the megabytes free (rounded down).
std::string shortageText(std::string text, const SpaceShortage& shortage);
