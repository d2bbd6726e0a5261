// Figures for the installations register under the profile functions: how long listing,
// finding and recording take on an empty register and on one with 200 installations spread
// over the 9999 numbers, and what the same work costs when every number is asked for one by
// one. Not a test: it prints figures and checks nothing but that the listing is complete.
//   register_bench.exe [repeats]
#include "base/state.h"
#include "target/register.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int kEntries = 200;
int kSpacing = 50;  // entry numbers 1, 51, 101, ... 9951

const std::string kRoot = "C:\\bench\\register";

double seconds() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void makeFolders(const std::string& path) {
    for (size_t i = 3; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
}

void writeFile(const std::string& path, const std::string& content) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(h);
}

std::string registerFile() { return kRoot + "\\Public\\quilnoinstall.ini"; }

// 200 installations, every fourth one modern under the program-files folder, the others
// classic; each folder holds its program so that every entry is valid.
std::string fullRegister(std::vector<std::string>& folders) {
    std::string index = "[INSTALLATIONS]\r\n", sections;
    folders.clear();
    for (int i = 0; i < kEntries; ++i) {
        int number = 1 + i * kSpacing;
        char id[8];
        std::snprintf(id, sizeof id, "%04d", number);
        bool modern = i % 4 == 0;
        std::string home = std::string("Quilno") + id;
        std::string folder = (modern ? kRoot + "\\Program Files\\" : kRoot + "\\Classic\\") + home + "\\";
        makeFolders(folder.substr(0, folder.size() - 1));
        writeFile(folder + "Quilno.exe", "MZ");
        folders.push_back(folder);
        index += std::string(id) + "=" + folder + "\r\n";
        sections += std::string("[") + id + "]\r\nNAMSYS=" + folder + "\r\nNAMCOM=" + folder +
                    "\r\nNAMMCH=" + folder + "\r\nNAMLOC=" + folder + "\r\nNAMHOM=" + home +
                    "\r\nNAMEXEGR=Quilno.exe\r\nPATHMODE=" + (modern ? "MODERN" : "CLASSIC") +
                    "\r\nTIME=01-01-2024 10:00\r\nFIRST=01-01-2024 10:00\r\nX64=1\r\nEDU=0\r\n";
    }
    return index + sections;
}

int enumerate() {
    std::string home;
    bool modern = false, x64 = false;
    int position = 1;
    while (listInstallation(position, home, modern, x64)) ++position;
    return position - 1;
}

// The profile functions re-read a file whose last write is less than about two seconds old
// on every call; "settled" figures are taken after that time.
void settle() { Sleep(2500); }

// Every number asked for one by one, as a plain scan of the index does.
double plainScanSeconds() {
    std::string file = registerFile();
    char buffer[261];
    double start = seconds();
    for (int number = 1; number <= 9999; ++number) {
        char key[8];
        std::snprintf(key, sizeof key, "%04d", number);
        GetPrivateProfileStringA("INSTALLATIONS", key, "", buffer, sizeof buffer, file.c_str());
    }
    return seconds() - start;
}

void row(const char* what, double total, int calls) {
    std::printf("  %-58s %9.1f ms   %9.2f ms/call\n", what, total * 1000.0, total * 1000.0 / calls);
}

}  // namespace

int main(int argc, char** argv) {
    int repeats = argc > 1 ? std::atoi(argv[1]) : 5;
    if (repeats < 1) repeats = 1;
    makeFolders(kRoot + "\\Public");
    makeFolders(kRoot + "\\ProgramData");
    makeFolders(kRoot + "\\Program Files");
    makeFolders(kRoot + "\\Program Files (x86)");
    SetEnvironmentVariableA("PUBLIC", (kRoot + "\\Public").c_str());
    SetEnvironmentVariableA("ProgramData", (kRoot + "\\ProgramData").c_str());
    SetEnvironmentVariableA("ProgramW6432", (kRoot + "\\Program Files").c_str());
    SetEnvironmentVariableA("ProgramFiles(x86)", (kRoot + "\\Program Files (x86)").c_str());
    DeleteFileA(registerFile().c_str());

    std::printf("Installations register, %d repeats\n\n", repeats);
    std::printf("Empty register (no file):\n");
    double start = seconds();
    for (int i = 0; i < repeats; ++i) enumerate();
    row("list until false (one call)", seconds() - start, repeats);
    start = seconds();
    for (int i = 0; i < repeats; ++i) findInstallation("C:\\Quilno\\", 9);
    row("findInstallation, not found", seconds() - start, repeats);
    start = seconds();
    double plain = 0;
    for (int i = 0; i < repeats; ++i) plain += plainScanSeconds();
    row("plain scan: 9999 single reads", plain, repeats);

    std::vector<std::string> folders;
    // A register as a machine usually has it: a handful of installations.
    kEntries = 5;
    kSpacing = 1;
    std::string small = fullRegister(folders);
    writeFile(registerFile(), small);
    settle();
    start = seconds();
    for (int i = 0; i < repeats; ++i) enumerate();
    std::printf("\n5 entries 0001..0005:\n");
    row("list positions 1..6 (6 calls), settled", seconds() - start, repeats);

    kEntries = 200;
    kSpacing = 50;
    std::string content = fullRegister(folders);
    writeFile(registerFile(), content);
    std::printf("\n%d entries spread over 0001..%04d (%zu bytes):\n", kEntries,
                1 + (kEntries - 1) * kSpacing, content.size());

    settle();
    start = seconds();
    int listed = 0;
    for (int i = 0; i < repeats; ++i) listed = enumerate();
    double enumerateSettled = seconds() - start;
    row("list positions 1..201 (201 calls), settled", enumerateSettled, repeats);
    if (listed != kEntries) std::printf("  !! listed %d entries, expected %d\n", listed, kEntries);

    std::string home;
    bool modern = false, x64 = false;
    start = seconds();
    for (int i = 0; i < repeats; ++i) listInstallation(1, home, modern, x64);
    row("list position 1, settled", seconds() - start, repeats);
    start = seconds();
    for (int i = 0; i < repeats; ++i) listInstallation(kEntries, home, modern, x64);
    row("list position 200 (the last), settled", seconds() - start, repeats);
    const std::string& last = folders.back();
    start = seconds();
    for (int i = 0; i < repeats; ++i) findInstallation(last, static_cast<int>(last.size()) - 1);
    row("findInstallation of the last entry, settled", seconds() - start, repeats);

    plain = 0;
    for (int i = 0; i < repeats; ++i) plain += plainScanSeconds();
    row("plain scan: 9999 single reads, settled", plain, repeats);
    double perRead = plain / repeats / 9999.0;
    // A plain listing reads every number up to the position's entry: for the whole
    // enumeration that is the sum of the entry numbers plus a full scan at the end.
    double plainReads = 9999;
    for (int i = 0; i < kEntries; ++i) plainReads += 1 + i * kSpacing;
    std::printf("  %-58s %9.1f s  (%.0f reads at %.3f ms)\n",
                "estimated plain enumeration (index reads only)", plainReads * perRead,
                plainReads, perRead * 1000.0);

    // Just written: the profile functions parse the whole file on every call for ~2 s.
    writeFile(registerFile(), content);
    start = seconds();
    enumerate();
    row("list positions 1..201, right after the file was written", seconds() - start, 1);
    writeFile(registerFile(), content);
    row("plain scan: 9999 single reads, right after writing", plainScanSeconds(), 1);

    installState.systemFolder = last;
    installState.homeName = "again";
    settle();
    start = seconds();
    recordInstallation(false, true, false);
    row("recordInstallation into the last entry (12 writes)", seconds() - start, 1);
    return 0;
}
