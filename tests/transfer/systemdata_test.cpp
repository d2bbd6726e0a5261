// System data files on real files: the factory versions that may be replaced on an update,
// the time-stamp tolerances, the cutting-plan settings size rule, and what the regular copy
// then does with the file.
#include "transfer/systemdata.h"

#include "settings/backup.h"
#include "support/testenv.h"
#include "transfer/failures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct LocalTime {
    WORD year, month, day, hour, minute, second;
};

// Sets the last-write time as the local time given (the way Explorer shows it).
void setWriteTime(const std::string& path, LocalTime t) {
    SYSTEMTIME local{t.year, t.month, 0, t.day, t.hour, t.minute, t.second, 0};
    FILETIME localFile, utc;
    ASSERT_TRUE(SystemTimeToFileTime(&local, &localFile));
    ASSERT_TRUE(LocalFileTimeToFileTime(&localFile, &utc));
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    SetFileTime(h, nullptr, nullptr, &utc);
    CloseHandle(h);
}

// The same local time moved by a number of seconds (across midnight if need be).
LocalTime shifted(LocalTime t, int seconds) {
    SYSTEMTIME s{t.year, t.month, 0, t.day, t.hour, t.minute, t.second, 0};
    FILETIME f;
    SystemTimeToFileTime(&s, &f);
    ULARGE_INTEGER v{{f.dwLowDateTime, f.dwHighDateTime}};
    v.QuadPart += static_cast<LONGLONG>(seconds) * 10000000LL;
    f = {v.LowPart, v.HighPart};
    FileTimeToSystemTime(&f, &s);
    return {s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute, s.wSecond};
}

PackedStamp packed(LocalTime t) {
    return {static_cast<uint8_t>(t.year - 1980), static_cast<uint8_t>(t.month),
            static_cast<uint8_t>(t.day),         static_cast<uint8_t>(t.hour),
            static_cast<uint8_t>(t.minute),      static_cast<uint8_t>(t.second)};
}

constexpr LocalTime kSymboleFactory{2017, 2, 21, 16, 14, 30};
constexpr LocalTime kPackageTime{2024, 3, 1, 9, 0, 0};

// The flags the copy rules give a system data file on an update.
CopyFlags systemDataFlags() {
    CopyFlags f;
    f.overwrite = false;
    f.askBeforeOverwrite = true;
    return f;
}

bool replacing(const CopyFlags& f) { return f.overwrite && !f.askBeforeOverwrite && f.backupFirst; }
bool unchanged(const CopyFlags& f) {
    return !f.overwrite && f.askBeforeOverwrite && !f.backupFirst && !f.mergeExisting;
}

struct Pair {
    std::string source, target;
};

// A package file and an installed file of the same name, each with content and stamp.
Pair makePair(const std::string& name, const std::string& sourceContent, LocalTime sourceTime,
              const std::string& targetContent, LocalTime targetTime) {
    std::string dir = testenv::scratch();
    Pair p{dir + "Quilno\\Symbole\\" + name, dir + "Target\\Symbole\\" + name};
    testenv::writeFile(p.source, sourceContent);
    testenv::writeFile(p.target, targetContent);
    setWriteTime(p.source, sourceTime);
    setWriteTime(p.target, targetTime);
    return p;
}

}  // namespace

TEST(CompareStamps, DatesFirstThenTimeOfDayWithTolerances) {
    const LocalTime base{2012, 9, 19, 17, 7, 43};
    struct Case {
        int shiftSeconds;
        int expected;  // compareStamps(base shifted, base)
    };
    const Case cases[] = {
        {0, 0},     {2, 0},     {-2, 0},     {3, 1},      {-3, -1},    {3600, 0},
        {-3600, 0}, {3598, 0},  {3602, 0},   {-3602, 0},  {3603, 1},   {-3597, -1},
        {7200, 1},  {-7200, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareStamps(packed(shifted(base, c.shiftSeconds)), packed(base)), c.expected)
            << "shift " << c.shiftSeconds;

    // The date decides before the time of day, even when the times are close.
    EXPECT_EQ(compareStamps(packed({2012, 9, 20, 0, 0, 0}), packed({2012, 9, 19, 23, 59, 59})), 1);
    EXPECT_EQ(compareStamps(packed({2012, 8, 30, 23, 0, 0}), packed({2012, 9, 1, 0, 0, 0})), -1);
    EXPECT_EQ(compareStamps(packed({2011, 12, 31, 12, 0, 0}), packed({2012, 1, 1, 12, 0, 0})), -1);
}

TEST(FactoryStamps, OneTableOf77WithRangesPerName) {
    EXPECT_EQ(factoryStampCount(), 77);
    const char* names[] = {
        "SYMBOLE.SYS", "INTERFAC.SYS", "MASSCODE.DAT", "AAMA.SYS", "MATERIAL.DAT", "ASTM.SYS",
        "AAMA_PAD.SYS", "ASTM_GRADEDNEST.SYS", "ASTM_GERBER.SYS", "AAMA_NORUL.SYS",
        "AAMA_INCHES.SYS", "AAMA_ASSYST.SYS", "AAMA_ASSYST(2009).SYS", "AAMA_BROWZWEAR.SYS",
        "AAMA_GERBER.SYS", "AAMA_GERBER(2009).SYS", "AAMA_INVESTRONICA.SYS",
        "AAMA_INVESTRONICA(NORUL).SYS", "AAMA_LECTRA.SYS", "AAMA_LECTRA(NORUL).SYS",
        "AAMA_LECTRA(MODARIS4).SYS", "AAMA_LECTRA(MODARIS5).SYS", "AAMA_NISSYO.SYS"};
    // The ranges cover the table without gaps; only the MODARIS5 stamp is shared.
    std::multiset<int> used;
    for (const char* name : names) {
        FactoryStampRange r = factoryStampsOf(name);
        ASSERT_GE(r.first, 0) << name;
        ASSERT_LE(r.first, r.last) << name;
        for (int i = r.first; i <= r.last; ++i) used.insert(i);
    }
    EXPECT_EQ(used.size(), 78u);
    for (int i = 0; i < 77; ++i) EXPECT_EQ(used.count(i), i == 75 ? 2u : 1u) << i;
    FactoryStampRange modaris5 = factoryStampsOf("AAMA_LECTRA(MODARIS5).SYS");
    FactoryStampRange nissyo = factoryStampsOf("AAMA_NISSYO.SYS");
    EXPECT_EQ(modaris5.first, nissyo.first);

    // The whole name counts, not a part of it.
    EXPECT_LT(factoryStampsOf("MATERIAL.INI").first, 0);
    EXPECT_LT(factoryStampsOf("XSYMBOLE.SYS").first, 0);
    EXPECT_LT(factoryStampsOf("SYMBOLE.SYS.BAK").first, 0);

    // Stamps of the first, a middle and the last name, read back from the table.
    EXPECT_TRUE(isFactoryVersion("symbole.sys", packed({2001, 5, 2, 11, 9, 20})));
    EXPECT_TRUE(isFactoryVersion("AAMA_Gerber.sys", packed({2008, 1, 15, 14, 23, 51})));
    EXPECT_TRUE(isFactoryVersion("AAMA_NISSYO.SYS", packed({2011, 11, 16, 15, 24, 10})));
    EXPECT_TRUE(isFactoryVersion("AAMA_NISSYO.SYS", packed({2009, 6, 9, 16, 40, 24})));
    EXPECT_FALSE(isFactoryVersion("AAMA_LECTRA(MODARIS5).SYS", packed({2009, 6, 9, 16, 40, 24})));
    // A stamp of another file is no factory version of this one.
    EXPECT_FALSE(isFactoryVersion("INTERFAC.SYS", packed(kSymboleFactory)));
}

TEST(SystemDataCheck, ReplacesOnlyUntouchedFactoryVersionsWithANewerPackageFile) {
    struct Case {
        const char* what;
        const char* name;
        LocalTime source;
        LocalTime target;
        bool replaced;
    };
    const Case cases[] = {
        {"factory stamp, newer package", "SYMBOLE.SYS", kPackageTime, kSymboleFactory, true},
        {"name in lower case", "symbole.sys", kPackageTime, kSymboleFactory, true},
        {"factory stamp shifted by one hour", "SYMBOLE.SYS", kPackageTime,
         shifted(kSymboleFactory, 3600), true},
        {"factory stamp one hour earlier", "SYMBOLE.SYS", kPackageTime,
         shifted(kSymboleFactory, -3600), true},
        {"factory stamp 2 seconds off", "SYMBOLE.SYS", kPackageTime, shifted(kSymboleFactory, 2),
         true},
        {"factory stamp 3 seconds off", "SYMBOLE.SYS", kPackageTime, shifted(kSymboleFactory, 3),
         false},
        {"saved by the user", "SYMBOLE.SYS", kPackageTime, {2020, 6, 1, 10, 0, 0}, false},
        {"package file older than the factory version", "SYMBOLE.SYS", {2016, 1, 1, 8, 0, 0},
         kSymboleFactory, false},
        {"package file as old as the installed one", "SYMBOLE.SYS", kSymboleFactory,
         kSymboleFactory, false},
        {"name not in the table, with a factory stamp of a similar file", "MATERIAL.INI",
         kPackageTime, {2007, 12, 7, 11, 15, 27}, false},
        {"other file under Symbole", "MEINE.SYS", kPackageTime, kSymboleFactory, false},
        {"shared stamp of the last name", "AAMA_NISSYO.SYS", kPackageTime,
         {2011, 11, 16, 15, 24, 10}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pair p = makePair(c.name, "new factory data", c.source, "installed data", c.target);
        CopyFlags flags = systemDataFlags();
        systemDataCheck(p.source, p.target, flags);
        if (c.replaced)
            EXPECT_TRUE(replacing(flags));
        else
            EXPECT_TRUE(unchanged(flags));
    }
}

TEST(SystemDataCheck, CuttingPlanSettingsOfAnotherGenerationAreReplacedBySize) {
    struct Case {
        size_t sourceSize, targetSize;
        bool replaced;
    };
    // Stamps that never match: the package's file is even older than the installed one.
    const Case cases[] = {
        {100, 100 + 10241, true},
        {100 + 10241, 100, true},
        {100, 100 + 10240, false},
        {100 + 10240, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sourceSize) + " / " + std::to_string(c.targetSize));
        Pair p = makePair("DEFAULTCPR.INI", std::string(c.sourceSize, 's'), {2015, 1, 1, 0, 0, 0},
                          std::string(c.targetSize, 't'), {2020, 1, 1, 0, 0, 0});
        CopyFlags flags = systemDataFlags();
        flags.backupFirst = true;  // as the copy rules mark it
        systemDataCheck(p.source, p.target, flags);
        EXPECT_EQ(flags.overwrite, c.replaced);
        EXPECT_EQ(flags.askBeforeOverwrite, !c.replaced);
        EXPECT_TRUE(flags.backupFirst);
    }
}

TEST(SystemDataCheck, MissingFileLeavesTheFlags) {
    std::string dir = testenv::scratch();
    testenv::writeFile(dir + "SYMBOLE.SYS", "new");
    setWriteTime(dir + "SYMBOLE.SYS", kPackageTime);
    CopyFlags flags = systemDataFlags();
    systemDataCheck(dir + "SYMBOLE.SYS", dir + "Target\\SYMBOLE.SYS", flags);
    EXPECT_TRUE(unchanged(flags));
    systemDataCheck(dir + "missing\\SYMBOLE.SYS", dir + "SYMBOLE.SYS", flags);
    EXPECT_TRUE(unchanged(flags));
    // A target path ending in a backslash has no file name.
    systemDataCheck(dir + "SYMBOLE.SYS", dir, flags);
    EXPECT_TRUE(unchanged(flags));
}

// The check followed by the regular copy, as the copy rules run them.
TEST(SystemDataCheck, FactoryVersionIsReplacedAfterBackupsAndAUsersVersionIsListed) {
    resetFailureList();
    Pair factory = makePair("SYMBOLE.SYS", "new factory data", kPackageTime, "factory data of 2017",
                            kSymboleFactory);
    CopyFlags flags = systemDataFlags();
    systemDataCheck(factory.source, factory.target, flags);
    EXPECT_EQ(regularCopy(factory.source, factory.target, flags), 0);
    EXPECT_EQ(testenv::readFile(factory.target), "new factory data");
    EXPECT_EQ(testenv::readFile(backupNameOf(factory.target)), "factory data of 2017");
    EXPECT_EQ(failureCount(), 0);

    std::string dir = testenv::scratch();
    std::string source = dir + "Quilno\\Symbole\\INTERFAC.SYS";
    std::string target = dir + "Target\\Symbole\\INTERFAC.SYS";
    testenv::writeFile(source, "new interface table");
    testenv::writeFile(target, "the user's interface table");
    setWriteTime(source, kPackageTime);
    setWriteTime(target, {2021, 4, 4, 4, 4, 4});
    flags = systemDataFlags();
    systemDataCheck(source, target, flags);
    EXPECT_EQ(regularCopy(source, target, flags), kFailureTargetExists);
    EXPECT_EQ(testenv::readFile(target), "the user's interface table");
    EXPECT_FALSE(testenv::exists(backupNameOf(target)));
    ASSERT_EQ(failureCount(), 1);
    EXPECT_EQ(failureEntry(0).target, target);
    EXPECT_EQ(failureEntry(0).status, kFailureTargetExists);
    EXPECT_TRUE(failureEntry(0).askBeforeOverwrite);
}
