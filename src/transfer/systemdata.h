// System data files: tables that users commonly edit (symbols, interfaces, material and
// measurement codes, the AAMA and ASTM export tables, the default cutting-plan settings).
// On an update an installed copy is replaced only while it is still one of the versions we
// shipped; a copy the user may have changed is kept and offered in the failure review.
//
// The same time-stamp comparison tells the regular copy when a target is already identical
// to the package's file.
#pragma once

#include "base/filesearch.h"
#include "transfer/copyflags.h"

#include <string_view>

// Compares two stamps: date first (year, month, day), then the time of day, where a
// difference of at most 2 seconds counts as equal (FAT volumes keep even seconds) and so
// does one of 3600 +/- 2 seconds (the volume's time was read across a daylight-saving
// change). Returns -1 when a is earlier, 1 when a is later, 0 when they count as equal.
int compareStamps(const PackedStamp& a, const PackedStamp& b);

// The shipped versions of a system data file, by its upper-cased file name (the whole name,
// no folder). first/last index the stamp table; first is -1 for a name we never shipped.
struct FactoryStampRange {
    int first = -1;
    int last = -1;
};
FactoryStampRange factoryStampsOf(std::string_view upperName);
const PackedStamp& factoryStamp(int index);
int factoryStampCount();

// True when the stamp is one of the shipped versions of the file of this name (any case).
bool isFactoryVersion(std::string_view fileName, const PackedStamp& stamp);

// Decides for a file marked askBeforeOverwrite, right before its regular copy, whether the
// installed target is an untouched factory version (or a cutting-plan settings file of a
// different generation) that may be replaced after backups: then overwrite := true,
// askBeforeOverwrite := false, backupFirst := true. Otherwise the flags stay as they are and
// the regular copy keeps the installed file for the review.
void systemDataCheck(std::string_view source, std::string_view target, CopyFlags& flags);
