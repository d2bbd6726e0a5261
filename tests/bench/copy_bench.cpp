// Figures for the copy engine, run under Wine by scripts/bench-copy.sh. Not a test: it prints
// figures and checks only that the run handled every file.
//
//   copy_bench.exe install <package folder> <target folder>
//       a new classic installation of the package's Quilno tree into the target, with the
//       progress page open, as the copy phase runs it: time of each phase, files, result,
//       peak memory of the process
//   copy_bench.exe expand <folder> <output folder>
//       expands every compressed file (name ending in "_") of the folder into the output
//       folder, as the engine expands package files
//   copy_bench.exe suspects <package folder> <count>
//       the per-file work of the copy loop one piece at a time, each repeated <count> times:
//       message dispatch, status line, progress report, listing, routing and classification,
//       drive-mapping check
#include "base/filesearch.h"
#include "base/primitives.h"
#include "base/state.h"
#include "resources/resource.h"
#include "transfer/copyengine.h"
#include "transfer/drivemap.h"
#include "transfer/expansion.h"
#include "transfer/routing.h"

#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Seconds from the performance counter; the frequency is asked once, on the first call, and kept
// in a static.
double now() {
    static LARGE_INTEGER frequency{};
    if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Peak working set of this process in megabytes, or -1 when Windows does not give the counters.
double peakMegabytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// ---- Phases of one engine run -------------------------------------------------------------

struct PhaseMark {
    const char* name;
    double at;
};
// Time marks of the engine's phases, filled by the hook during icopyfile; a phase lasts from its
// mark to the next one, so the last mark only closes the phase before it.
std::vector<PhaseMark> marks;

void markPhase(const char* name) { marks.push_back({name, now()}); }

// Keeps the progress page inert: it answers TRUE only to WM_INITDIALOG and handles nothing else.
INT_PTR CALLBACK benchPage(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

// Appends a backslash unless the folder already ends in one; an empty text becomes a lone
// backslash.
std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

int install(const std::string& package, const std::string& target, bool withPage) {
    InstallState& s = installState;
    s.instance = GetModuleHandleA(nullptr);
    s.packageFolder = package;
    s.sourcePattern = package + "\\Quilno\\*.*";
    // Every target folder of the state points at the same folder, so the whole tree lands below
    // one root.
    s.systemFolder = s.commonFolder = s.machineFolder = s.localFolder = withSlash(target);
    s.modernPaths = false;
    s.updateType = false;
    // A silent run answers any message box with its default button instead of waiting for a click.
    s.silent = true;
    CreateDirectoryA(target.c_str(), nullptr);
    // The progress bar class must be registered before the progress template's bar control can be
    // created.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    if (withPage)
        s.progressWindow = CreateDialogParamA(s.instance, MAKEINTRESOURCEA(IDD_PROGRESS), nullptr,
                                              benchPage, 0);
    // The hook is set before the run so each phase start the engine reports lands in marks.
    setCopyEnginePhaseHook(markPhase);

    double start = now();
    // The first mark opens the first phase at the same moment as the total, so the phase times add
    // up to the engine time.
    marks.push_back({"relocation", start});
    int result = icopyfile();
    double end = now();

    std::printf("engine: result %d, %.3f s\n", result, end - start);
    // Each phase's duration is the gap to the next mark; the i + 1 < size test also holds for an
    // empty list.
    for (size_t i = 0; i + 1 < marks.size(); ++i)
        std::printf("  %-10s %8.3f s\n", marks[i].name, marks[i + 1].at - marks[i].at);
    std::printf("engine: peak working set %.1f MB\n", peakMegabytes());
    if (s.progressWindow) DestroyWindow(s.progressWindow);
    // Engine result 0 is the only success; anything else makes the exit code 1.
    return result == 0 ? 0 : 1;
}

// ---- Expansion ----------------------------------------------------------------------------

int expandAll(const std::string& folder, const std::string& output) {
    CreateDirectoryA(output.c_str(), nullptr);
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    // Only names ending in an underscore are compressed package files; folders matching the
    // pattern are skipped below.
    HANDLE h = FindFirstFileA((folder + "\\*_").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
        } while (FindNextFileA(h, &data));
        FindClose(h);
    }
    double start = now();
    int failed = 0;
    for (const std::string& name : names) {
        std::string target = output + "\\" + name;
        // The expanded copy gets the same name with its final underscore turned into 'x'.
        target.back() = 'x';
        // Any non-zero result of expandPackageFile counts as a failed file, and the run goes on
        // with the rest.
        if (expandPackageFile(folder + "\\" + name, target) != 0) ++failed;
    }
    double end = now();
    std::printf("expand: %zu files, %d failed, %.3f s\n", names.size(), failed, end - start);
    return failed == 0 ? 0 : 1;
}

// ---- The floor: the same tree with nothing but CopyFileA ---------------------------------

void copyTree(const std::string& from, const std::string& to, int& files) {
    // Walks the tree depth-first, creating each target folder before its contents.
    CreateDirectoryA(to.c_str(), nullptr);
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((from + "\\*.*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = data.cFileName;
        // "." and ".." must be skipped, or the walk would recurse into the same folder or its
        // parent without end.
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            copyTree(from + "\\" + name, to + "\\" + name, files);
        } else {
            // FALSE lets the copy overwrite, and files is counted whether or not the copy
            // succeeded.
            CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE);
            ++files;
        }
    } while (FindNextFileA(h, &data));
    FindClose(h);
}

// The same tree copied with nothing but CopyFileA, as the floor the engine's time is compared
// with.
int copyOnly(const std::string& package, const std::string& target) {
    int files = 0;
    double start = now();
    copyTree(package + "\\Quilno", target, files);
    std::printf("CopyFileA only: %d files, %.3f s\n", files, now() - start);
    return 0;
}

// ---- The per-file work, piece by piece ------------------------------------------------------

template <typename Work>
void timed(const char* name, int count, Work work) {
    // Runs work count times and prints the average per call in microseconds.
    double start = now();
    for (int i = 0; i < count; ++i) work(i);
    double seconds = now() - start;
    std::printf("  %-34s %8.2f us per file\n", name, seconds * 1e6 / count);
}

// Each piece of the per-file work runs alone over one fixed file name, so its cost per file can be
// set against the engine's total.
int suspects(const std::string& package, int count) {
    InstallState& s = installState;
    s.instance = GetModuleHandleA(nullptr);
    s.packageFolder = package;
    s.sourcePattern = package + "\\Quilno\\*.*";
    s.systemFolder = s.commonFolder = s.machineFolder = s.localFolder = s.dataRoot =
        "C:\\benchsuspects\\";
    s.relocationAnswer = -1;
    CreateDirectoryA("C:\\benchsuspects", nullptr);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    HWND page = CreateDialogParamA(s.instance, MAKEINTRESOURCEA(IDD_PROGRESS), nullptr,
                                   benchPage, 0);
    const std::string source = package + "\\Quilno\\Prog\\Quilno-Aermel\\Aermel 10.grl";
    std::printf("suspects (%d repetitions):\n", count);
    timed("PeekMessage (+dispatch)", count, [](int) {
        MSG m;
        if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    });
    timed("SetDlgItemText status line", count, [&](int) {
        SetDlgItemTextA(page, IDC_PROGRESS_FILE, source.c_str());
    });
    // The control handle is looked up once so this timing shows SetWindowText without the lookup,
    // which is timed on its own next.
    HWND line = GetDlgItem(page, IDC_PROGRESS_FILE);
    timed("SetWindowText on the control", count, [&](int) {
        SetWindowTextA(line, source.c_str());
    });
    timed("GetDlgItem", count, [&](int) { GetDlgItem(page, IDC_PROGRESS_FILE); });
    // The bar value cycles through 0..99 as lParam.
    timed("progress report (WM_COMMAND)", count, [&](int i) {
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_BAR, 0), i % 100);
    });
    timed("upper-case copy (KleGro)", count, [&](int) {
        std::string up = source;
        KleGro(up);
    });
    // The upper-case text is made once, so the routing timing leaves out KleGro.
    std::string up = source;
    KleGro(up);
    timed("routing and classification", count, [&](int) {
        std::string target;
        routeFile(source, up, target);
        classifyFile(up, false);
    });
    timed("drive-mapping check (file)", count, [&](int) {
        std::string target = "C:\\benchsuspects\\Prog\\Quilno-Aermel\\Aermel 10.grl";
        driveMapping(false, target, source, up);
    });
    // Listing: one entry per step, over the package's largest folder, as often as asked.
    std::string folder = package + "\\Quilno\\*.*";
    // The listing restarts from the first entry whenever the folder runs out, until count entries
    // are listed; a folder with no entries stops the loop, which would otherwise never end.
    int listed = 0;
    double start = now();
    while (listed < count) {
        FolderSearch search;
        ListedEntry entry;
        int got = 0;
        for (int st = ftnfns4(search, kFindFirst, folder, &entry); st == kFound && listed < count;
             st = ftnfns4(search, kFindNext, {}, &entry)) {
            ++listed;
            ++got;
        }
        if (got == 0) break;
    }
    // Printed only when something was listed, so the average never divides by zero.
    if (listed > 0)
        std::printf("  %-34s %8.2f us per file\n", "listing entry (ftnfns4)",
                    (now() - start) * 1e6 / listed);
    // Per folder of the scan: the start of a listing (which checks the drive), the check
    // itself, and creating a folder that exists.
    std::string prog = package + "\\Quilno\\Prog\\*.*";
    // Per-folder work happens far less often than per-file work, so these pieces run a tenth as
    // often.
    timed("listing start and close (folder)", count / 10, [&](int) {
        FolderSearch search;
        ListedEntry entry;
        ftnfns4(search, kFindFirst, prog, &entry);
    });
    timed("drive check (folder)", count / 10, [&](int) { driveReady(prog); });
    timed("create existing folder (folder)", count / 10, [&](int) {
        directoryOperation(kCreateDirectory, package + "\\Quilno\\Prog");
    });
    // The targets cycle through 50 names, so later rounds overwrite earlier copies, and the
    // attribute timing below works on those same files.
    timed("CopyFileA of a small file", count / 10, [&](int i) {
        std::string to = "C:\\benchsuspects\\copy" + std::to_string(i % 50) + ".grl";
        CopyFileA(source.c_str(), to.c_str(), FALSE);
    });
    timed("SetFileAttributesA normal", count / 10, [&](int i) {
        std::string to = "C:\\benchsuspects\\copy" + std::to_string(i % 50) + ".grl";
        SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    });
    timed("FindFirstFile and FindClose (folder)", count / 10, [&](int) {
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA(prog.c_str(), &data);
        if (h != INVALID_HANDLE_VALUE) FindClose(h);
    });
    DestroyWindow(page);
    return 0;
}

}  // namespace

// install opens the progress page unless a fourth argument "nopage" is given, and copyonly runs
// the plain CopyFileA copy; any other command, or too few arguments, prints the usage and gives
// exit code 2.
int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "install") == 0)
        return install(argv[2], argv[3], argc < 5 || std::strcmp(argv[4], "nopage") != 0);
    if (argc >= 4 && std::strcmp(argv[1], "copyonly") == 0) return copyOnly(argv[2], argv[3]);
    if (argc >= 4 && std::strcmp(argv[1], "expand") == 0) return expandAll(argv[2], argv[3]);
    if (argc >= 4 && std::strcmp(argv[1], "suspects") == 0)
        return suspects(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr,
                 "usage: copy_bench install <package> <target> | expand <folder> <output> | "
                 "suspects <package> <count>\n");
    return 2;
}
