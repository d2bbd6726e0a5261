/*
 * Brings an earlier installation's library, program, data and forms folders to the current layout
 * in fourteen numbered steps. Each step deletes, renames or moves fixed file and folder names, or
 * names matching wildcard patterns, below one root folder. Each step turns its root into a base
 * with a trailing backslash through baseOf and does nothing without one. Results of the single
 * file operations are not checked, so a missing file or a failed move is passed over and a step
 * can be repeated. runLibraryMigration picks a step by its number, and the caller passes the
 * folder that step expects (Prog folder, data root, system folder or forms folder). Some steps
 * depend on earlier ones: 3 needs the folders made by 2, 12 deletes the Menues trees that 10
 * empties, and 13 deletes the Modelltypen and HAKA trees that 3 and 11 empty.
 */
#include "settings/migration.h"

#include "base/primitives.h"
#include "settings/treeops.h"

#include <cstdint>
#include <string>
#include <vector>

// The eighteen language sub-folder codes, used to reach each language's own folder below the
// system folder or the data root (steps 10, 12 and 13); only their use as folder names is relied
// on here.
const char* const kLanguageFolders[18] = {"0070", "0310", "0330", "0340", "0358", "0359",
                                          "0360", "0390", "0420", "0421", "0440", "0480",
                                          "0490", "0510", "0660", "0852", "0860", "0900"};

namespace {

// A folder (relative to the root, with its trailing backslash, or empty for the root) and
// file names in it.
struct FileGroup {
    // Joined directly to the base and the name, so it must end in a backslash unless it is empty.
    std::string folder;
    std::vector<std::string> names;
};

// The root with its trailing backslash; empty when there is no root to work on.
std::string baseOf(std::string_view root) {
    // An empty root or a lone backslash yields no base, which stops the calling step before it
    // touches any path; a bare backslash would otherwise put every path at the root of the current
    // drive.
    if (root.empty() || root == "\\") return std::string();
    return withBackslash(root);
}

// Results are not checked: a name that is missing is simply passed over, so the same list can be
// used on installations of any age.
void deleteFiles(const std::string& base, const std::vector<FileGroup>& groups) {
    for (const FileGroup& group : groups)
        for (const std::string& name : group.names) FTNFDE(base + group.folder + name);
}

// The result of the removal is not looked at; a folder that stays remains for later steps, such as
// the tree deletions of step 13.
void removeFolder(const std::string& path) { directoryOperation(kRemoveDirectory, path); }

// Deletes each group's files, then removes the group's folder.
void deleteGroupsAndFolders(const std::string& base, const std::vector<FileGroup>& groups) {
    for (const FileGroup& group : groups) {
        for (const std::string& name : group.names) FTNFDE(base + group.folder + name);
        // The trailing backslash is cut off before removal, e.g. "_012\\" gives base + "_012";
        // every group given to this function names a folder, never the root.
        removeFolder(base + group.folder.substr(0, group.folder.size() - 1));
    }
}

// Moves a file to its new name so that the old name is gone afterwards: when the new name
// already holds a file, that file wins and the old one is deleted. A move that fails for
// another reason leaves the old file.
void moveReplacingOld(const std::string& from, const std::string& to) {
    // ftnfre returning 0 is taken as a completed move, and nothing else is done.
    if (ftnfre(from, to) == 0) return;
    // Only an existing file at the new name lets the old one be deleted. When the new name is a
    // folder or the target folder is missing, e.g. because step 2 did not create it, the old file
    // stays where it was.
    if (pathExists(to) && !folderExists(to)) FTNFDE(from);
}

// "name 10.grl", "name 20.grl", ... up to `last` in steps of 10.
std::vector<std::string> numbered(const std::string& name, int last) {
    // Example: numbered("Naht", 50) gives the five names "Naht 10.grl" through "Naht 50.grl". A
    // `last` below 10 gives an empty list.
    std::vector<std::string> names;
    for (int n = 10; n <= last; n += 10) names.push_back(name + " " + std::to_string(n) + ".grl");
    return names;
}

// Concatenates the parts in the order given, so file lists built from several numbered series keep
// one fixed order.
std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Model roots of the two series and the digit their picture names carry.
struct ModelSeries {
    // The first folder below the Prog folder for this series; its DOB-Oberteile and HAKA-Oberteile
    // folders are built from it.
    const char* root;
    char digit;
};
// Two series, with digits '0' and '5'. The bitmap names with c001 and c501 that step 1 lists
// explicitly follow the same pattern.
const ModelSeries kModelSeries[] = {{"Quilno-Oberteile", '0'}, {"Quilno-Oberteile_xx", '5'}};

// A name with its series digit put in place of '#'.
std::string forSeries(std::string name, char digit) {
    // Example: "QuiPrg_GK_VT_c#02_00.bmp" with digit '5' becomes "QuiPrg_GK_VT_c502_00.bmp". Every
    // '#' is replaced, but the names used here carry only one.
    for (char& c : name)
        if (c == '#') c = digit;
    return name;
}

}  // namespace

// ---- 1 ---------------------------------------------------------------------------------

void dropOldModelTypes(std::string_view progFolder) {
    // Step 1 works on the Prog folder. Two spellings of the same back-piece name are listed, and
    // whichever is present is deleted.
    std::string base = baseOf(progFolder);
    if (base.empty()) return;
    static const std::vector<FileGroup> kFiles = {
        {"Quilno-Oberteile\\DOB-Oberteile\\Modelltypen\\",
         {"Vorderteil 10.grl", "Rueckenteil 10.grl", "R\xFC" "ckenteil 10.grl",
          "QuiPrg_GK_VT_c001_00.bmp", "QuiPrg_GK_RT_c001_00.bmp"}},
        {"Quilno-Oberteile_xx\\DOB-Oberteile\\Modelltypen\\",
         {"Vorderteil 10.grl", "Rueckenteil 10.grl", "R\xFC" "ckenteil 10.grl",
          "QuiPrg_GK_VT_c501_00.bmp", "QuiPrg_GK_RT_c501_00.bmp"}},
        {"Quilno-Aermel\\", {"QuiPrg_GK_AL_m004_00.bmp"}},
    };
    deleteFiles(base, kFiles);
}

// ---- 2 ---------------------------------------------------------------------------------

void createModelToolFolders(std::string_view progFolder) {
    // Step 2 works on the Prog folder and makes the tool folders that step 3 moves into.
    std::string base = baseOf(progFolder);
    if (base.empty()) return;
    static const char* const kFolders[] = {
        "Quilno-Oberteile\\Unisex-Oberteile",
        "Quilno-Oberteile\\DOB-Oberteile\\VT-Tools",
        "Quilno-Oberteile\\DOB-Oberteile\\RT-Tools",
        "Quilno-Oberteile_xx\\DOB-Oberteile\\VT-Tools",
        "Quilno-Oberteile_xx\\DOB-Oberteile\\RT-Tools",
    };
    // One level each: on an installation without the model folders nothing is created.
    for (const char* folder : kFolders) directoryOperation(kCreateDirectory, base + folder);
    // These model files move into the new Unisex folder, so they are renamed only after that
    // folder has been created above. Only the series without the _xx suffix has them. A rename
    // that fails leaves the file in DOB-Oberteile.
    static const char* const kUnisex[] = {"Oberteil 20.grl", "QuiPrg_GK_OB_c002_00.bmp",
                                          "Oberteil 30.grl", "QuiPrg_GK_OB_c003_00.bmp"};
    for (const char* name : kUnisex)
        ftnfre(base + "Quilno-Oberteile\\DOB-Oberteile\\" + name,
               base + "Quilno-Oberteile\\Unisex-Oberteile\\" + name);
}

// ---- 3 ---------------------------------------------------------------------------------

void moveModelTypesToTools(std::string_view progFolder) {
    // Step 3 works on the Prog folder and does the same moves for both series, with names turned
    // into the series' own by forSeries.
    std::string base = baseOf(progFolder);
    if (base.empty()) return;
    static const std::vector<FileGroup> kTools = {
        {"VT-Tools\\",
         {"Vorderteil 20.grl", "Vorderteil 30.grl", "Vorderteil 40.grl",
          "QuiPrg_GK_VT_c#01_00_A.bmp", "QuiPrg_GK_VT_c#02_00.bmp", "QuiPrg_GK_VT_c#03_00.bmp",
          "QuiPrg_GK_VT_c#04_00.bmp"}},
        {"RT-Tools\\",
         {"Rueckenteil 20.grl", "Rueckenteil 30.grl", "Rueckenteil 40.grl",
          "QuiPrg_GK_RT_c#01_00_A.bmp", "QuiPrg_GK_RT_c#02_00.bmp", "QuiPrg_GK_RT_c#03_00.bmp",
          "QuiPrg_GK_RT_c#03_00_A.bmp", "QuiPrg_GK_RT_c#04_00.bmp"}},
    };
    for (const ModelSeries& series : kModelSeries) {
        std::string models = base + series.root + "\\DOB-Oberteile\\";
        for (const FileGroup& tool : kTools)
            for (const std::string& name : tool.names) {
                std::string file = forSeries(name, series.digit);
                moveReplacingOld(models + "Modelltypen\\" + file, models + tool.folder + file);
            }
    }
}

// ---- 4 ---------------------------------------------------------------------------------

void dropOldBlocks(std::string_view progFolder) {
    // Step 4 works on the Prog folder. Each block folder is emptied of the listed files first, so
    // that its own removal can follow. The videos lie directly in the Prog folder.
    std::string base = baseOf(progFolder);
    if (base.empty()) return;
    static const std::vector<FileGroup> kBlocks = {
        {"_012\\", {"Koppeln 10.grl"}},
        {"_014\\", {"Parallele 10.grl"}},
        {"_015\\",
         {"Ecke 10 (Spiegel-Ecke).grl", "Ecke 20 (Brief-Ecke).grl", "Ecke 30 (Schlitz-Ecke).grl",
          "Ecke 40 (standard).grl", "Ecke 50 (koordiniert).grl", "Ecke 60 (Winkel-Ecke).grl",
          "Ecke 70 (Winkel-Ecke koordiniert).grl"}},
        {"_019\\", {"Rastern 10.grl", "Raster 10.grl"}},
        {"_022\\", {"Einfuegen Linien.grl", "Einfuegen Punkte.grl", "Einfuegen Teil.grl"}},
        {"_024\\", {"P+Ri+Lg.grl", "Linie 10.grl", "Linie10.grl"}},
        {"_026\\", {"Abnaeherdach 10.grl"}},
    };
    deleteGroupsAndFolders(base, kBlocks);
    static const std::vector<FileGroup> kVideos = {
        {"",
         {"Aermel50.avi", "Aermel60.avi", "Aermel70.avi", "RT20.avi", "RT30.avi", "RT40.avi",
          "VT20.avi", "VT30.avi", "VT40.avi", "VT_RT_Holen.avi", "QuiPrg_GK_VK_c003_00_1.avi",
          "QuiPrg_GK_VK_c003_00_2.avi"}},
    };
    deleteFiles(base, kVideos);
}

// ---- 5 ---------------------------------------------------------------------------------

void dropOldAuxiliaries(std::string_view dataRoot) {
    // Step 5 works on the data root, not the Prog folder.
    std::string base = baseOf(dataRoot);
    if (base.empty()) return;
    static const std::vector<FileGroup> kFiles = {
        {"",
         {"Austauschteile.avi", "Holenliste.avi", "Modul_Aktual_1.avi", "Pick_Neu_1.avi",
          "Pick_Neu_2.avi", "Pick_Neu_3.avi", "News10.chm", "NewsSb10.chm", "News9.chm",
          "NewsSb9.chm"}},
        {"Hilfen\\",
         {"netset.exe", "riched20.dll", "bmpload.dll", "restrmdl.exe", "PACKDXFA.EXE",
          "PACKDXFD.EXE", "packdxf.bat", "quilno_s.kon", "install.chm"}},
    };
    deleteFiles(base, kFiles);
    // Ten numbered menu pictures, with n from 1 to 10 written by twoDigits, in the data root's
    // menues folder.
    for (int16_t n = 1; n <= 10; ++n) FTNFDE(base + "menues\\P_grd_" + twoDigits(n) + ".bmp");
}

// ---- 6 ---------------------------------------------------------------------------------

void dropOldSeamBlocks(std::string_view progFolder) {
    // Step 6 works on the Prog folder. The _018 list holds Naht 10 to 50 and Knopfloch 10 to 40
    // plus two single names, eleven files in all.
    std::string base = baseOf(progFolder);
    if (base.empty()) return;
    static const std::vector<FileGroup> kSeams = {
        {"_018\\", joined({numbered("Naht", 50), numbered("Knopfloch", 40),
                           {"Riegel 10.grl", "In Knips umwandeln.grl"}})},
    };
    deleteGroupsAndFolders(base, kSeams);
    static const std::vector<FileGroup> kFiles = {
        {"Quilno-Taschen\\", {"Quilno-Taschen_old.bmp"}},
        {"Quilno-Taschen\\ohne Futter\\aufgesteppt\\Einschlag\\",
         {"Zorvat___TA_m111_01_F_.bmp"}},
        {"Quilno-Hilfsprogramme\\",
         {"Aermelkugel_F1.bmp", "Aermelkugel_F2.bmp", "Armloch_F.bmp", "Halsloch_F.bmp"}},
        {"_XWert\\", {"QuiPrg_GK_KG_f001_01.xwf"}},
    };
    deleteFiles(base, kFiles);
    // The men's-wear groups are put aside under a leading underscore.
    static const char* const kMensWear[] = {"01 Sakkos", "02 Jacken", "03 Taillierte Maentel",
                                            "04 Geradefallende Maentel", "05 Westen"};
    // Applied to both series. A group that is missing or cannot be renamed stays as it is, and the
    // result is not looked at.
    for (const ModelSeries& series : kModelSeries) {
        std::string haka = base + series.root + "\\HAKA-Oberteile\\";
        for (const char* group : kMensWear) ftnfre(haka + group, haka + "_" + group);
    }
}

// ---- 7 ---------------------------------------------------------------------------------

void dropOldShapeBlocks(std::string_view progFolder) {
    // Step 7 works on the Prog folder. _015, _018 and _024 were already handled by steps 4 and 6.
    // The longer lists here catch files those steps did not name, and names already gone are
    // passed over.
    std::string base = baseOf(progFolder);
    if (base.empty()) return;
    static const std::vector<FileGroup> kShapes = {
        {"_004\\",
         {"Kreis 10.grl", "Kreis 20.grl", "Rechteck 10.grl", "Rechteck 20.grl", "Trenn001.grl"}},
        {"_015\\",
         {"Kreis (koordiniert).grl", "Kreis.grl", "Kurve (koordiniert).grl", "Kurve.grl",
          "Schraege (koordiniert).grl", "Schraege.grl", "U-Form (koordiniert).grl", "U-Form.grl",
          "Trenn001.grl", "Trenn002.grl", "Trenn003.grl"}},
        {"_018\\",
         joined({{"In Knips umwandeln.grl", "Kerbe 10 (bogig).grl", "Kerbe 10 (spitz).grl",
                  "Kerbe 20.grl", "Kerbe 30.grl"},
                 numbered("Knopfloch", 40),
                 numbered("Naht", 50),
                 numbered("Perforation", 30),
                 {"Riegel 10.grl", "Vorzeichenlinie 10.grl", "Trenn001.grl", "Trenn002.grl"}})},
        {"_024\\", {"Linie 10.grl", "Linie 20.grl"}},
    };
    deleteGroupsAndFolders(base, kShapes);
}

// ---- 8 ---------------------------------------------------------------------------------

void dropOldManuals(std::string_view dataRoot) {
    // Step 8 works on the data root: the old help files and the logo picture directly in it.
    std::string base = baseOf(dataRoot);
    if (base.empty()) return;
    static const std::vector<FileGroup> kFiles = {
        {"", {"Quilno.chm", "QuilnoSB.chm", "qlnologo.bmp"}}};
    deleteFiles(base, kFiles);
}

// ---- 9 ---------------------------------------------------------------------------------

void renumberSleeveForm(std::string_view dataRoot) {
    // Step 9 works on the data root. Form005.xwf moves from the x004_00 form folder to the x004_01
    // one, and only when it is there.
    std::string base = baseOf(dataRoot);
    if (base.empty()) return;
    std::string from = base + "FORMS\\QuiPrg_GK_AL_x004_00\\Form005.xwf";
    std::string to = base + "FORMS\\QuiPrg_GK_AL_x004_01\\Form005.xwf";
    if (pathExists(from)) moveReplacingOld(from, to);
}

// ---- 10 --------------------------------------------------------------------------------

void moveDialogSettings(std::string_view systemFolder) {
    // Step 10 works on the system folder. Each dialog.ini is lifted out of its Menues folder
    // before step 12 deletes the Menues trees together with anything still in them.
    std::string base = baseOf(systemFolder);
    if (base.empty()) return;
    moveReplacingOld(base + "Menues\\dialog.ini", base + "dialog.ini");
    for (const char* code : kLanguageFolders) {
        std::string language = base + code + "\\";
        moveReplacingOld(language + "Menues\\dialog.ini", language + "dialog.ini");
    }
}

// ---- 11 --------------------------------------------------------------------------------

void flattenModelFolders(std::string_view progFolder) {
    std::string base = baseOf(progFolder);
    if (base.empty()) return;
    // Several source folders can share one target. For example, the Unisex, HAKA and DOB folders
    // of a series all empty into the series' root.
    struct Flatten {
        std::vector<const char*> from;
        const char* to;
    };
    // The RT-Tools and VT-Tools folders lie below DOB-Oberteile and are listed before it, so their
    // files go to the tools folders instead of staying inside the DOB folder that is flattened
    // later. The Damen-Waesche sub-folders likewise come before Damen-Waesche itself.
    static const Flatten kMoves[] = {
        {{"Quilno-Oberteile\\DOB-Oberteile\\RT-Tools\\"}, "Quilno-Oberteil-Tools\\"},
        {{"Quilno-Oberteile\\DOB-Oberteile\\VT-Tools\\"}, "Quilno-Oberteil-Tools\\"},
        {{"Quilno-Oberteile_xx\\DOB-Oberteile\\RT-Tools\\"}, "Quilno-Oberteil-Tools_xx\\"},
        {{"Quilno-Oberteile_xx\\DOB-Oberteile\\VT-Tools\\"}, "Quilno-Oberteil-Tools_xx\\"},
        {{"Quilno-Oberteile\\Unisex-Oberteile\\", "Quilno-Oberteile\\HAKA-Oberteile\\",
          "Quilno-Oberteile\\DOB-Oberteile\\"},
         "Quilno-Oberteile\\"},
        {{"Quilno-Oberteile_xx\\Unisex-Oberteile\\", "Quilno-Oberteile_xx\\HAKA-Oberteile\\",
          "Quilno-Oberteile_xx\\DOB-Oberteile\\"},
         "Quilno-Oberteile_xx\\"},
        {{"Quilno-Waesche\\Aermel\\", "Quilno-Waesche\\Damen-Waesche\\Oberteile\\",
          "Quilno-Waesche\\Damen-Waesche\\Unterteile\\", "Quilno-Waesche\\Damen-Waesche\\BH\\",
          "Quilno-Waesche\\Damen-Waesche\\"},
         "Quilno-Waesche\\"},
        {{"Quilno-Waesche_xx\\Aermel\\", "Quilno-Waesche_xx\\Damen-Waesche\\Oberteile\\",
          "Quilno-Waesche_xx\\Damen-Waesche\\Unterteile\\",
          "Quilno-Waesche_xx\\Damen-Waesche\\BH\\", "Quilno-Waesche_xx\\Damen-Waesche\\"},
         "Quilno-Waesche_xx\\"},
    };
    // Top-level files only: a model folder that still holds sub-folders stays.
    for (const Flatten& move : kMoves)
        for (const char* from : move.from) FtnMoveTree(base + from, base + move.to, false);
}

// ---- 12 --------------------------------------------------------------------------------

void dropOldProgramFiles(std::string_view systemFolder) {
    // Step 12 works on the system folder. It deletes program libraries, help files, videos and the
    // Masken, Menues and Module\\Hilfen trees, both in the system folder and in each language
    // folder below it.
    std::string base = baseOf(systemFolder);
    if (base.empty()) return;
    FtnDelFileInDIR(0, base, "qui*.dll");
    FtnDelFileInDIR(0, base, "*_100_64.dll");
    FtnDelFileInDIR(0, base + "Hilfen\\", "set*.exe");
    static const std::vector<FileGroup> kFiles = {
        {"", {"qlnoico.dll", "FreeImage.dll", "Quilno.pdf", "qlnologo.bmp"}}};
    deleteFiles(base, kFiles);
    FtnDelFileInDIR(0, base, "*.chm");
    FtnDelFileInDIR(0, base, "*.avi");
    static const char* const kTrees[] = {"Masken\\", "Menues\\", "Module\\Hilfen\\Lib\\",
                                         "Module\\Hilfen\\"};
    for (const char* tree : kTrees) FtnDelTree(base + tree);
    for (const char* code : kLanguageFolders) {
        std::string language = base + code + "\\";
        FtnDelTree(language + "Masken\\");
        FtnDelTree(language + "Menues\\");
        FTNFDE(language + "Quilno.pdf");
        FtnDelFileInDIR(0, language, "*.chm");
    }
}

// ---- 13 --------------------------------------------------------------------------------

void dropOldLibraryFolders(std::string_view progFolder, std::string_view dataRoot) {
    // Step 13 works on the Prog folder for most of its work. It gets the data root as well, which
    // is why runLibraryMigration calls it separately.
    std::string base = baseOf(progFolder);
    if (base.empty()) return;
    // The block folders _000 to _099, names built by threeDigits. Block folders that steps 4, 6
    // and 7 left behind go here with everything in them.
    for (int16_t block = 0; block <= 99; ++block)
        FtnDelTree(base + "_" + threeDigits(block) + "\\");

    static const char* const kTrees[] = {"Quilno-Symbole\\", "Quilno-Ecken\\",
                                         "Quilno-Hilfsprogramme\\", "Quilno-Hilfsprogramme_xx\\"};
    for (const char* tree : kTrees) FtnDelTree(base + tree);
    for (const char* pockets : {"Quilno-Taschen\\", "Quilno-Taschen_xx\\"}) {
        FtnDelTree(base + pockets + "mit Futter\\");
        FtnDelTree(base + pockets + "ohne Futter\\");
        FtnDelFileInDIR(0, base + pockets, "Tasche ??.grl");
        FtnDelFileInDIR(0, base + pockets, "Tasche 60*.grl");
    }

    for (const char* pattern :
         {"Zorvat___TA_m11?_??.mdl", "Kelmin___TA_m1??_??.mdl", "Kelmin__TA_m181_0?.mdl"})
        FtnDelFileInDIR(0, base, pattern);
    FTNFDE(base + "Kelmin___TA_m134.mdl");

    // The _XWert folder loses its old value files. Afterwards its removal is tried, and then its
    // remaining sub-folders are handled by FtnDelDirsInTree.
    std::string values = base + "_XWert\\";
    FtnDelFileInDIR(0, values, "Zorvat___TA_m11?_??.xwf");
    FtnDelFileInDIR(0, values, "QuiPrg_GK_HK_f00*.xwf");
    removeFolder(base + "_XWert");
    FtnDelDirsInTree(values, true);

    // The bmp and png pictures are deleted by FtnDelFileInTree with the folder pattern Quilno*.
    FtnDelFileInTree(base, "Quilno*", "*.bmp", false);
    FtnDelFileInTree(base, "Quilno*", "*.png", false);

    for (const char* pattern : {"*.avi", "Quiprg*.chm", "Quiprg*.pdf"})
        FtnDelFileInDIR(0, base, pattern);

    // The language folders are the data root's, even where the Prog folder was put on
    // another drive: beside that one lie other files of the same names.
    std::string languages = baseOf(dataRoot);
    // An empty data root skips only the language folders; the rest of the step still runs.
    if (!languages.empty()) {
        for (const char* code : kLanguageFolders) {
            std::string languageProg = languages + code + "\\Prog\\";
            FtnDelFileInDIR(0, languageProg, "Quiprg*.chm");
            FtnDelFileInDIR(0, languageProg, "Quiprg*.pdf");
        }
    }

    // These trees are deleted last, after steps 3 and 11 have moved their files into the tools
    // folders and the series roots.
    for (const char* tree :
         {"Quilno-Oberteile\\DOB-Oberteile\\Modelltypen\\",
          "Quilno-Oberteile_xx\\DOB-Oberteile\\Modelltypen\\", "Quilno-Oberteile\\HAKA-Oberteile\\",
          "Quilno-Oberteile_xx\\HAKA-Oberteile\\"})
        FtnDelTree(base + tree);
}

// ---- 14 --------------------------------------------------------------------------------

void dropOldForms(std::string_view formsFolder) {
    // Step 14 works on the forms folder. The old form files go first in every Quiprg* tree, then
    // the listed HAKA form files, then the *typ.xwf files of the x001_00 folder. FtnDelDirsInTree
    // is called on the forms folder last.
    std::string base = baseOf(formsFolder);
    if (base.empty()) return;
    for (const char* pattern :
         {"Form0??.xwf", "Form_0??.xwf", "Form00?_0?.xwf", "Form_Kinder00?.xwf", "Bemassung.xwf"})
        FtnDelFileInTree(base, "Quiprg*", pattern, false);
    static const std::vector<FileGroup> kFiles = {
        {"QuiPrg_GK_HK_x002_00\\",
         {"Jacke geradefallend  normaler Typ.xwf", "Jacke geradefallend Bauchtyp.xwf",
          "Mantel geradefallend Bauchtyp.xwf", "Mantel geradefallend normaler Typ.xwf"}},
        {"QuiPrg_GK_HK_x003_00\\", {"Weste Bauchtyp.xwf", "Weste normaler Typ.xwf"}},
    };
    deleteFiles(base, kFiles);
    FtnDelFileInTree(base, "QuiPrg_GK_HK_x001_00", "*typ.xwf", true);
    FtnDelDirsInTree(base, false);
}

// ---- By number ---------------------------------------------------------------------------

void runLibraryMigration(int number, std::string_view root, std::string_view dataRoot) {
    using Operation = void (*)(std::string_view);
    // Index number - 1 holds step number. The slot for step 13 is null and never called, because
    // that step needs two roots.
    static const Operation kOperations[kLibraryMigrationCount] = {
        dropOldModelTypes,     createModelToolFolders, moveModelTypesToTools, dropOldBlocks,
        dropOldAuxiliaries,    dropOldSeamBlocks,      dropOldShapeBlocks,    dropOldManuals,
        renumberSleeveForm,    moveDialogSettings,     flattenModelFolders,   dropOldProgramFiles,
        nullptr /* 13: with the data root, below */, dropOldForms,
    };
    // A number outside 1 to kLibraryMigrationCount does nothing. For example, 3 calls
    // moveModelTypesToTools(root) and 13 calls dropOldLibraryFolders(root, dataRoot). Every other
    // step ignores dataRoot.
    if (number < 1 || number > kLibraryMigrationCount) return;
    if (number == 13)
        dropOldLibraryFolders(root, dataRoot);
    else
        kOperations[number - 1](root);
}
