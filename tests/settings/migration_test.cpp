// Library content migration of an update, on fixture trees of an earlier installation built
// from tables: what each operation removes, moves and creates, and that everything else
// stays as it was.
#include "settings/migration.h"

#include "platform/platform.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Fixture folders below the scratch folder: the data root, its Prog and Forms folders and the
// system folder.
const std::string D = "data\\";
// P and F lie below the data root D, and S lies beside it. Each constant ends in a backslash, so a
// table name can simply be appended, giving paths such as "data\\Prog\\_012\\Koppeln 10.grl".
const std::string P = "data\\Prog\\";
const std::string F = "data\\Forms\\";
const std::string S = "sys\\";

// The root as the copy engine hands it over.
std::string rootOf(int number, const std::string& scratch) {
    // Operations 5, 8 and 9 get the data root, 10 and 12 get the system folder, 11 and 13 get the
    // Prog folder, and 14 gets the Forms folder. The last three get their root without a trailing
    // backslash, and every other number gets the Prog folder with one. With a scratch folder
    // "T\\", operation 11 gets "T\\data\\Prog" while operation 3 falls to the default and gets
    // "T\\data\\Prog\\".
    switch (number) {
        case 5: case 8: case 9: return scratch + D;
        case 10: case 12: return scratch + S;
        case 11: case 13: return scratch + "data\\Prog";
        case 14: return scratch + "data\\Forms";
        default: return scratch + P;
    }
}

// Prefixes each name with the folder and keeps the order. A name may carry further sub-paths, and
// a name ending in a backslash stands for a folder, the same form in which the test's expected
// sets list folders, so table entries compare with listed trees as plain strings.
std::vector<std::string> under(const std::string& folder, std::vector<std::string> names) {
    for (std::string& n : names) n = folder + n;
    return names;
}

// Appends b to a copy of a, so one table row can join lists built under different folders. Order
// is kept and duplicates are not removed; the test compares the results as sets.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One table row, run for its operation number. Every entry in removed must be part of the tree
// built from before, including folders that exist only as parents of listed files, such as
// "_012\\" in operation 4. Entries in added are not checked against the fixture.
struct MigrationCase {
    int number;
    std::vector<std::string> before;   // the earlier installation
    std::vector<std::string> removed;  // gone afterwards
    std::vector<std::string> added;    // there afterwards
};

// Each constant ends in a backslash so that file names can be appended directly. The _xx constants
// mirror the plain ones one series folder over, and rows 1 to 3 fill both so that each operation
// is checked on both series.
const std::string kDobTypes = P + "Quilno-Oberteile\\DOB-Oberteile\\Modelltypen\\";
const std::string kDobTypesXx = P + "Quilno-Oberteile_xx\\DOB-Oberteile\\Modelltypen\\";
const std::string kDob = P + "Quilno-Oberteile\\DOB-Oberteile\\";
const std::string kDobXx = P + "Quilno-Oberteile_xx\\DOB-Oberteile\\";
const std::string kUnisex = P + "Quilno-Oberteile\\Unisex-Oberteile\\";
const std::string kHaka = P + "Quilno-Oberteile\\HAKA-Oberteile\\";
const std::string kHakaXx = P + "Quilno-Oberteile_xx\\HAKA-Oberteile\\";
// The literal is split after the hex escape because a hex escape takes every hex digit that
// follows it, and without the split the escape would also swallow the 'c'. Operation 1 removes
// this name as well as the plain "Rueckenteil 10.grl".
const std::string kUe = "R\xFC" "ckenteil 10.grl";

// Read each row against the parameterised test: whatever appears in before but not in removed must
// survive unchanged, so the rows also pin down what an operation leaves alone. In operation 1,
// "Vorderteil 20.grl" and "QuiPrg_GK_AL_m005_00.bmp" stay while their neighbours go. In operation
// 2, "Oberteil 30.grl" stays in DOB-Oberteile, where Unisex-Oberteile already holds that name. In
// operation 4, "_013\\x.grl" stays and "_024\\" survives because "Eigene Linie.grl" remains.
// Operation 6 adds a leading underscore to HAKA series folders, but not to "06 Eigene".
const MigrationCase kCases[] = {
    {1,
     under(kDobTypes, {"Vorderteil 10.grl", "Rueckenteil 10.grl", kUe, "QuiPrg_GK_VT_c001_00.bmp",
                       "QuiPrg_GK_RT_c001_00.bmp", "Vorderteil 20.grl"}) +
         under(kDobTypesXx, {"Vorderteil 10.grl", kUe, "QuiPrg_GK_RT_c501_00.bmp",
                             "QuiPrg_GK_VT_c001_00.bmp"}) +
         under(P + "Quilno-Aermel\\", {"QuiPrg_GK_AL_m004_00.bmp", "QuiPrg_GK_AL_m005_00.bmp"}),
     under(kDobTypes, {"Vorderteil 10.grl", "Rueckenteil 10.grl", kUe, "QuiPrg_GK_VT_c001_00.bmp",
                       "QuiPrg_GK_RT_c001_00.bmp"}) +
         under(kDobTypesXx, {"Vorderteil 10.grl", kUe, "QuiPrg_GK_RT_c501_00.bmp"}) +
         under(P + "Quilno-Aermel\\", {"QuiPrg_GK_AL_m004_00.bmp"}),
     {}},
    {2,
     under(kDob, {"Oberteil 20.grl", "QuiPrg_GK_OB_c002_00.bmp", "Oberteil 30.grl",
                  "QuiPrg_GK_OB_c003_00.bmp", "Oberteil 40.grl"}) +
         std::vector<std::string>{kDobXx, kUnisex + "Oberteil 30.grl"},
     under(kDob, {"Oberteil 20.grl", "QuiPrg_GK_OB_c002_00.bmp", "QuiPrg_GK_OB_c003_00.bmp"}),
     under(kUnisex, {"Oberteil 20.grl", "QuiPrg_GK_OB_c002_00.bmp", "QuiPrg_GK_OB_c003_00.bmp"}) +
         std::vector<std::string>{kDob + "VT-Tools\\", kDob + "RT-Tools\\", kDobXx + "VT-Tools\\",
                                  kDobXx + "RT-Tools\\"}},
    {3,
     under(kDobTypes, {"Vorderteil 20.grl", "QuiPrg_GK_VT_c001_00_A.bmp", "Rueckenteil 40.grl",
                       "QuiPrg_GK_RT_c003_00_A.bmp", "Vorderteil 10.grl"}) +
         under(kDobTypesXx, {"QuiPrg_GK_VT_c501_00_A.bmp", "QuiPrg_GK_RT_c504_00.bmp",
                             "QuiPrg_GK_VT_c001_00_A.bmp"}) +
         std::vector<std::string>{kDob + "VT-Tools\\", kDob + "RT-Tools\\", kDobXx + "VT-Tools\\",
                                  kDobXx + "RT-Tools\\"},
     under(kDobTypes, {"Vorderteil 20.grl", "QuiPrg_GK_VT_c001_00_A.bmp", "Rueckenteil 40.grl",
                       "QuiPrg_GK_RT_c003_00_A.bmp"}) +
         under(kDobTypesXx, {"QuiPrg_GK_VT_c501_00_A.bmp", "QuiPrg_GK_RT_c504_00.bmp"}),
     under(kDob + "VT-Tools\\", {"Vorderteil 20.grl", "QuiPrg_GK_VT_c001_00_A.bmp"}) +
         under(kDob + "RT-Tools\\", {"Rueckenteil 40.grl", "QuiPrg_GK_RT_c003_00_A.bmp"}) +
         under(kDobXx + "VT-Tools\\", {"QuiPrg_GK_VT_c501_00_A.bmp"}) +
         under(kDobXx + "RT-Tools\\", {"QuiPrg_GK_RT_c504_00.bmp"})},
    {4,
     under(P, {"_012\\Koppeln 10.grl", "_015\\Ecke 70 (Winkel-Ecke koordiniert).grl",
               "_015\\Ecke 10 (Spiegel-Ecke).grl", "_024\\Linie10.grl", "_024\\Eigene Linie.grl",
               "_026\\", "_013\\x.grl", "VT_RT_Holen.avi", "QuiPrg_GK_VK_c003_00_2.avi",
               "Eigenes.avi"}),
     under(P, {"_012\\Koppeln 10.grl", "_012\\", "_015\\Ecke 70 (Winkel-Ecke koordiniert).grl",
               "_015\\Ecke 10 (Spiegel-Ecke).grl", "_015\\", "_024\\Linie10.grl", "_026\\",
               "VT_RT_Holen.avi", "QuiPrg_GK_VK_c003_00_2.avi"}),
     {}},
    {5,
     under(D, {"Pick_Neu_2.avi", "NewsSb9.chm", "News11.chm", "Hilfen\\PACKDXFA.EXE",
               "Hilfen\\quilno_s.kon", "Hilfen\\eigenes.exe", "menues\\P_grd_01.bmp",
               "menues\\P_grd_10.bmp", "menues\\P_grd_11.bmp", "menues\\P_grd_1.bmp"}),
     under(D, {"Pick_Neu_2.avi", "NewsSb9.chm", "Hilfen\\PACKDXFA.EXE", "Hilfen\\quilno_s.kon",
               "menues\\P_grd_01.bmp", "menues\\P_grd_10.bmp"}),
     {}},
    {6,
     under(P, {"_018\\Naht 10.grl", "_018\\Naht 50.grl", "_018\\Knopfloch 40.grl",
               "_018\\Riegel 10.grl", "_018\\In Knips umwandeln.grl",
               "Quilno-Taschen\\Quilno-Taschen_old.bmp",
               "Quilno-Taschen\\ohne Futter\\aufgesteppt\\Einschlag\\Zorvat___TA_m111_01_F_.bmp",
               "Quilno-Hilfsprogramme\\Halsloch_F.bmp", "Quilno-Hilfsprogramme\\Halsloch_G.bmp",
               "_XWert\\QuiPrg_GK_KG_f001_01.xwf"}) +
         std::vector<std::string>{kHaka + "01 Sakkos\\s.grl", kHaka + "05 Westen\\",
                                  kHaka + "06 Eigene\\", kHakaXx + "03 Taillierte Maentel\\m.grl"},
     under(P, {"_018\\Naht 10.grl", "_018\\Naht 50.grl", "_018\\Knopfloch 40.grl",
               "_018\\Riegel 10.grl", "_018\\In Knips umwandeln.grl", "_018\\",
               "Quilno-Taschen\\Quilno-Taschen_old.bmp",
               "Quilno-Taschen\\ohne Futter\\aufgesteppt\\Einschlag\\Zorvat___TA_m111_01_F_.bmp",
               "Quilno-Hilfsprogramme\\Halsloch_F.bmp", "_XWert\\QuiPrg_GK_KG_f001_01.xwf"}) +
         std::vector<std::string>{kHaka + "01 Sakkos\\", kHaka + "01 Sakkos\\s.grl",
                                  kHaka + "05 Westen\\", kHakaXx + "03 Taillierte Maentel\\",
                                  kHakaXx + "03 Taillierte Maentel\\m.grl"},
     {kHaka + "_01 Sakkos\\", kHaka + "_01 Sakkos\\s.grl", kHaka + "_05 Westen\\",
      kHakaXx + "_03 Taillierte Maentel\\", kHakaXx + "_03 Taillierte Maentel\\m.grl"}},
    {7,
     under(P, {"_004\\Trenn001.grl", "_004\\Kreis 20.grl", "_015\\U-Form (koordiniert).grl",
               "_018\\Perforation 30.grl", "_018\\Kerbe 10 (bogig).grl",
               "_018\\Vorzeichenlinie 10.grl", "_018\\Perforation 40.grl", "_024\\Linie 20.grl"}),
     under(P, {"_004\\Trenn001.grl", "_004\\Kreis 20.grl", "_004\\",
               "_015\\U-Form (koordiniert).grl", "_015\\", "_018\\Perforation 30.grl",
               "_018\\Kerbe 10 (bogig).grl", "_018\\Vorzeichenlinie 10.grl", "_024\\Linie 20.grl",
               "_024\\"}),
     {}},
    {8, under(D, {"Quilno.chm", "QuilnoSB.chm", "qlnologo.bmp", "Quilno2.chm"}),
     under(D, {"Quilno.chm", "QuilnoSB.chm", "qlnologo.bmp"}), {}},
    {9, under(F, {"QuiPrg_GK_AL_x004_00\\Form005.xwf", "QuiPrg_GK_AL_x004_01\\"}),
     under(F, {"QuiPrg_GK_AL_x004_00\\Form005.xwf"}),
     under(F, {"QuiPrg_GK_AL_x004_01\\Form005.xwf"})},
    {10,
     under(S, {"Menues\\dialog.ini", "0490\\Menues\\dialog.ini", "0900\\Menues\\dialog.ini",
               "0440\\dialog.ini", "0070\\Menues\\dialog.ini", "0070\\dialog.ini",
               "0491\\Menues\\dialog.ini"}),
     under(S, {"Menues\\dialog.ini", "0490\\Menues\\dialog.ini", "0900\\Menues\\dialog.ini",
               "0070\\Menues\\dialog.ini"}),
     under(S, {"dialog.ini", "0490\\dialog.ini", "0900\\dialog.ini"})},
    {11,
     under(P, {"Quilno-Oberteile\\DOB-Oberteile\\RT-Tools\\r.grl",
               "Quilno-Oberteile\\DOB-Oberteile\\VT-Tools\\v.grl",
               "Quilno-Oberteile_xx\\DOB-Oberteile\\VT-Tools\\vx.grl",
               "Quilno-Oberteile\\Unisex-Oberteile\\u.grl",
               "Quilno-Oberteile\\HAKA-Oberteile\\h.grl",
               "Quilno-Oberteile\\HAKA-Oberteile\\_01 Sakkos\\s.grl",
               "Quilno-Oberteile\\DOB-Oberteile\\d.grl",
               "Quilno-Waesche\\Damen-Waesche\\BH\\b.grl", "Quilno-Waesche\\Damen-Waesche\\w.grl",
               "Quilno-Waesche_xx\\Aermel\\a.grl"}),
     under(P, {"Quilno-Oberteile\\DOB-Oberteile\\RT-Tools\\r.grl",
               "Quilno-Oberteile\\DOB-Oberteile\\RT-Tools\\",
               "Quilno-Oberteile\\DOB-Oberteile\\VT-Tools\\v.grl",
               "Quilno-Oberteile\\DOB-Oberteile\\VT-Tools\\",
               "Quilno-Oberteile_xx\\DOB-Oberteile\\VT-Tools\\vx.grl",
               "Quilno-Oberteile_xx\\DOB-Oberteile\\VT-Tools\\",
               "Quilno-Oberteile_xx\\DOB-Oberteile\\",
               "Quilno-Oberteile\\Unisex-Oberteile\\u.grl", "Quilno-Oberteile\\Unisex-Oberteile\\",
               "Quilno-Oberteile\\HAKA-Oberteile\\h.grl", "Quilno-Oberteile\\DOB-Oberteile\\d.grl",
               "Quilno-Oberteile\\DOB-Oberteile\\", "Quilno-Waesche\\Damen-Waesche\\BH\\b.grl",
               "Quilno-Waesche\\Damen-Waesche\\BH\\", "Quilno-Waesche\\Damen-Waesche\\w.grl",
               "Quilno-Waesche\\Damen-Waesche\\", "Quilno-Waesche_xx\\Aermel\\a.grl",
               "Quilno-Waesche_xx\\Aermel\\"}),
     under(P, {"Quilno-Oberteil-Tools\\", "Quilno-Oberteil-Tools\\r.grl",
               "Quilno-Oberteil-Tools\\v.grl", "Quilno-Oberteil-Tools_xx\\",
               "Quilno-Oberteil-Tools_xx\\vx.grl", "Quilno-Oberteile\\u.grl",
               "Quilno-Oberteile\\h.grl", "Quilno-Oberteile\\d.grl", "Quilno-Waesche\\b.grl",
               "Quilno-Waesche\\w.grl", "Quilno-Waesche_xx\\a.grl"})},
    {12,
     under(S, {"quilnoio.dll", "QuiGraph.dll", "libx_100_64.dll", "Quilno.exe", "eigene.dll",
               "Hilfen\\setup.exe", "Hilfen\\QuilnoConfig.exe", "qlnoico.dll", "FreeImage.dll",
               "Quilno.pdf", "qlnologo.bmp", "hilfe.chm", "intro.avi", "Masken\\m.msk",
               "Menues\\x.mnu", "Menues\\sub\\y.mnu", "Module\\Hilfen\\Lib\\l.lib",
               "Module\\Hilfen\\h.exe", "Module\\other.exe", "0490\\Masken\\m.msk",
               "0490\\Menues\\",
               "0490\\Quilno.pdf", "0490\\hilfe.chm", "0490\\quilno.lng", "0491\\Masken\\m.msk"}),
     under(S, {"quilnoio.dll", "QuiGraph.dll", "libx_100_64.dll", "Hilfen\\setup.exe",
               "qlnoico.dll", "FreeImage.dll", "Quilno.pdf", "qlnologo.bmp", "hilfe.chm",
               "intro.avi", "Masken\\", "Masken\\m.msk", "Menues\\", "Menues\\x.mnu",
               "Menues\\sub\\", "Menues\\sub\\y.mnu", "Module\\Hilfen\\", "Module\\Hilfen\\Lib\\",
               "Module\\Hilfen\\Lib\\l.lib", "Module\\Hilfen\\h.exe", "0490\\Masken\\",
               "0490\\Masken\\m.msk", "0490\\Menues\\", "0490\\Quilno.pdf", "0490\\hilfe.chm"}),
     {}},
    {13,
     under(P, {"_000\\a.grl", "_042\\sub\\deep\\b.grl", "_099\\", "_100\\c.grl",
               "Quilno-Symbole\\s.sym", "Quilno-Ecken\\e\\", "Quilno-Hilfsprogramme_xx\\h.grl",
               "Quilno-Taschen\\mit Futter\\t.grl", "Quilno-Taschen\\ohne Futter\\auf\\x.bmp",
               "Quilno-Taschen\\Tasche 12.grl", "Quilno-Taschen\\Tasche 601.grl",
               "Quilno-Taschen\\Tasche 123.grl", "Quilno-Taschen_xx\\ohne Futter\\o.grl",
               "Quilno-Taschen_xx\\Tasche 60 lang.grl", "Zorvat___TA_m112_01.mdl",
               "Kelmin___TA_m134.mdl", "Kelmin__TA_m181_05.mdl", "Kelmin___TA_m150_02.mdl",
               "eigenes.mdl", "_XWert\\Zorvat___TA_m113_02.xwf", "_XWert\\QuiPrg_GK_HK_f003.xwf",
               "_XWert\\leer\\", "Quilno-Oberteile\\bild.bmp", "Quilno-Oberteile\\tief\\bild.png",
               "Quilno-Oberteile\\modell.grl", "wurzel.bmp", "Eigene\\bild.bmp", "intro.avi",
               "QuiPrg_hilfe.chm", "quiprg_x.pdf", "Quilno.pdf",
               "Quilno-Oberteile\\DOB-Oberteile\\Modelltypen\\x.grl",
               "Quilno-Oberteile_xx\\HAKA-Oberteile\\_01 Sakkos\\y.grl"}) +
         under(D, {"0490\\Prog\\Quiprg_a.chm", "0490\\Prog\\Quiprg_b.pdf", "0490\\Prog\\mein.pdf"}),
     under(P, {"_000\\a.grl", "_000\\", "_042\\sub\\deep\\b.grl", "_042\\sub\\deep\\",
               "_042\\sub\\",
               "_042\\", "_099\\", "Quilno-Symbole\\s.sym", "Quilno-Symbole\\", "Quilno-Ecken\\e\\",
               "Quilno-Ecken\\", "Quilno-Hilfsprogramme_xx\\h.grl", "Quilno-Hilfsprogramme_xx\\",
               "Quilno-Taschen\\mit Futter\\t.grl", "Quilno-Taschen\\mit Futter\\",
               "Quilno-Taschen\\ohne Futter\\auf\\x.bmp", "Quilno-Taschen\\ohne Futter\\auf\\",
               "Quilno-Taschen\\ohne Futter\\", "Quilno-Taschen\\Tasche 12.grl",
               "Quilno-Taschen\\Tasche 601.grl", "Quilno-Taschen_xx\\ohne Futter\\o.grl",
               "Quilno-Taschen_xx\\ohne Futter\\", "Quilno-Taschen_xx\\Tasche 60 lang.grl",
               "Zorvat___TA_m112_01.mdl", "Kelmin___TA_m134.mdl", "Kelmin__TA_m181_05.mdl",
               "Kelmin___TA_m150_02.mdl", "_XWert\\Zorvat___TA_m113_02.xwf",
               "_XWert\\QuiPrg_GK_HK_f003.xwf", "_XWert\\leer\\", "_XWert\\",
               "Quilno-Oberteile\\bild.bmp", "Quilno-Oberteile\\tief\\bild.png", "intro.avi",
               "QuiPrg_hilfe.chm", "quiprg_x.pdf",
               "Quilno-Oberteile\\DOB-Oberteile\\Modelltypen\\x.grl",
               "Quilno-Oberteile\\DOB-Oberteile\\Modelltypen\\",
               "Quilno-Oberteile_xx\\HAKA-Oberteile\\_01 Sakkos\\y.grl",
               "Quilno-Oberteile_xx\\HAKA-Oberteile\\_01 Sakkos\\",
               "Quilno-Oberteile_xx\\HAKA-Oberteile\\"}) +
         under(D, {"0490\\Prog\\Quiprg_a.chm", "0490\\Prog\\Quiprg_b.pdf"}),
     {}},
    {14,
     under(F, {"QuiPrg_GK_AL_x004_00\\Form005.xwf", "QuiPrg_GK_AL_x004_00\\Form_012.xwf",
               "QuiPrg_A\\tief\\Form003_01.xwf", "QuiPrg_A\\Form_Kinder002.xwf",
               "QuiPrg_A\\Bemassung.xwf", "QuiPrg_A\\Form105.xwf", "Form001.xwf",
               "Eigene\\Form001.xwf",
               "QuiPrg_GK_HK_x002_00\\Jacke geradefallend  normaler Typ.xwf",
               "QuiPrg_GK_HK_x002_00\\Mantel geradefallend Bauchtyp.xwf",
               "QuiPrg_GK_HK_x003_00\\Weste normaler Typ.xwf",
               "QuiPrg_GK_HK_x001_00\\Sakko normaler Typ.xwf",
               "QuiPrg_GK_HK_x001_00\\tief\\Mantel Bauchtyp.xwf",
               "QuiPrg_GK_HK_x001_00\\liesmich.txt", "Mein Bauchtyp.xwf", "Leer\\"}),
     under(F, {"QuiPrg_GK_AL_x004_00\\Form005.xwf", "QuiPrg_GK_AL_x004_00\\Form_012.xwf",
               "QuiPrg_GK_AL_x004_00\\", "QuiPrg_A\\tief\\Form003_01.xwf", "QuiPrg_A\\tief\\",
               "QuiPrg_A\\Form_Kinder002.xwf", "QuiPrg_A\\Bemassung.xwf",
               "QuiPrg_GK_HK_x002_00\\Jacke geradefallend  normaler Typ.xwf",
               "QuiPrg_GK_HK_x002_00\\Mantel geradefallend Bauchtyp.xwf", "QuiPrg_GK_HK_x002_00\\",
               "QuiPrg_GK_HK_x003_00\\Weste normaler Typ.xwf", "QuiPrg_GK_HK_x003_00\\",
               "QuiPrg_GK_HK_x001_00\\Sakko normaler Typ.xwf",
               "QuiPrg_GK_HK_x001_00\\tief\\Mantel Bauchtyp.xwf", "QuiPrg_GK_HK_x001_00\\tief\\",
               "Mein Bauchtyp.xwf", "Leer\\"}),
     {}},
};

// Parameterised fixture with no state of its own; each instance reads one MigrationCase through
// GetParam.
class Migration : public ::testing::TestWithParam<MigrationCase> {};

// Turns the row number into the test-name suffix, such as "Operation13". The numbers in kCases are
// distinct, and gtest needs the parameter names of one instantiation to be unique.
std::string caseName(const ::testing::TestParamInfo<MigrationCase>& info) {
    return "Operation" + std::to_string(info.param.number);
}

}  // namespace

// Derives the expected tree from the fixture as built rather than from a full list, so folders
// that exist only as parents of listed entries are covered without being written out.
TEST_P(Migration, RemovesMovesAndCreatesExactlyItsOwnEntries) {
    const MigrationCase& c = GetParam();
    std::string scratch = testenv::scratch();
    // The three roots exist in every case, even where the row has nothing below them. They then
    // appear in the snapshot, so the migration must leave these folders in place even if it
    // empties them.
    testenv::makeFolder(scratch + "data\\Prog");
    testenv::makeFolder(scratch + "data\\Forms");
    testenv::makeFolder(scratch + "sys");
    testenv::buildTree(scratch, c.before);
    // Holds paths relative to the scratch folder, the same form the table entries take, with
    // folders marked by a trailing backslash.
    std::set<std::string> expected = testenv::treeBelow(scratch);
    for (const std::string& gone : c.removed) {
        // ASSERT rather than EXPECT, so a mistyped removed entry stops the case at once. Otherwise
        // erase would do nothing and the row would quietly demand less than it lists.
        ASSERT_EQ(expected.count(gone), 1u) << "not in the fixture: " << gone;
        expected.erase(gone);
    }
    expected.insert(c.added.begin(), c.added.end());

    // The third argument is always the data root; only the second varies by operation, through
    // rootOf.
    runLibraryMigration(c.number, rootOf(c.number, scratch), scratch + D);

    std::set<std::string> after = testenv::treeBelow(scratch);
    // Checked in both directions: first that every expected entry exists, then that nothing else
    // does. A missed removal and a stray new file or folder both fail, with the path in the
    // message.
    for (const std::string& e : expected) EXPECT_EQ(after.count(e), 1u) << "missing: " << e;
    for (const std::string& e : after) EXPECT_EQ(expected.count(e), 1u) << "unexpected: " << e;
    // No table operation may show a message box on these fixtures; shownMessages puts any logged
    // texts into the failure output.
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
}

// Creates one test per element of kCases, named through caseName, for example
// "Operations/Migration.RemovesMovesAndCreatesExactlyItsOwnEntries/Operation1".
INSTANTIATE_TEST_SUITE_P(Operations, Migration, ::testing::ValuesIn(kCases), caseName);

// Runs every operation from 1 to kLibraryMigrationCount, in order, on one tree of user content and
// of files like those the table rows keep, such as quilno_s.kon directly in the data root rather
// than in Hilfen. The tree must come out identical.
TEST(MigrationEdges, AnInstallationWithoutTheOldContentIsLeftAsItWas) {
    std::string scratch = testenv::scratch();
    testenv::buildTree(scratch, under(P, {"Eigene Modelle\\modell.grl", "Eigene Modelle\\bild.bmp",
                             "wurzel.bmp", "Quilno-Neu.grl"}) +
                       under(F, {"Eigene\\form.xwf", "Form001.xwf"}) +
                       under(D, {"0490\\Prog\\notiz.pdf", "quilno_s.kon"}) +
                       under(S, {"Quilno.exe", "quilno.ini", "Hilfen\\QuilnoConfig.exe",
                                 "0490\\quilno.lng"}));
    // The snapshot is taken once, before any operation, so the final comparison also covers what
    // later operations do to the results of earlier ones.
    std::set<std::string> before = testenv::treeBelow(scratch);

    for (int number = 1; number <= kLibraryMigrationCount; ++number)
        runLibraryMigration(number, rootOf(number, scratch), scratch + D);

    // Compares whole sets, so one extra or missing entry anywhere below the scratch folder fails
    // the test.
    EXPECT_EQ(testenv::treeBelow(scratch), before);
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
}

// When a file exists both in Modelltypen and, under the same name, in VT-Tools, the Tools copy
// keeps its content and the Modelltypen copy is deleted. The contents "old" and "tools" tell the
// two apart after the call.
TEST(MigrationEdges, ToolsCopyWinsOverTheModelTypesCopy) {
    std::string scratch = testenv::scratch();
    testenv::writeFile(scratch + kDobTypes + "Vorderteil 20.grl", "old");
    testenv::writeFile(scratch + kDob + "VT-Tools\\Vorderteil 20.grl", "tools");
    // Called directly with the Prog folder, given with its trailing backslash.
    moveModelTypesToTools(scratch + P);
    EXPECT_EQ(testenv::readFile(scratch + kDob + "VT-Tools\\Vorderteil 20.grl"), "tools");
    EXPECT_FALSE(testenv::exists(scratch + kDobTypes + "Vorderteil 20.grl"));
}

// The same rule holds for the sleeve form: with Form005.xwf already in the _01 folder, the _00
// copy is deleted rather than moved over it.
TEST(MigrationEdges, SleeveFormInBothSeriesFoldersKeepsTheNewOne) {
    std::string scratch = testenv::scratch();
    std::string oldForm = scratch + F + "QuiPrg_GK_AL_x004_00\\Form005.xwf";
    std::string newForm = scratch + F + "QuiPrg_GK_AL_x004_01\\Form005.xwf";
    testenv::writeFile(oldForm, "old");
    testenv::writeFile(newForm, "new");
    // Takes the data root, not the Forms folder.
    renumberSleeveForm(scratch + D);
    EXPECT_FALSE(testenv::exists(oldForm));
    EXPECT_EQ(testenv::readFile(newForm), "new");
}

// With MoveFileA made to fail with ERROR_ACCESS_DENIED, both operations must leave the source file
// with its content, since no copy of it exists at the target. The empty x004_01 folder is there so
// that the sleeve form has a place to go and the failure comes from the move itself.
TEST(MigrationEdges, AFileThatCannotBeMovedStaysWhenNothingReplacesIt) {
    std::string scratch = testenv::scratch();
    std::string oldForm = scratch + F + "QuiPrg_GK_AL_x004_00\\Form005.xwf";
    testenv::writeFile(oldForm, "old");
    testenv::makeFolder(scratch + F + "QuiPrg_GK_AL_x004_01");
    testenv::writeFile(scratch + S + "Menues\\dialog.ini", "settings");
    plat::injectFault("MoveFileA", ERROR_ACCESS_DENIED);

    renumberSleeveForm(scratch + D);
    moveDialogSettings(scratch + S);

    EXPECT_EQ(testenv::readFile(oldForm), "old");
    EXPECT_EQ(testenv::readFile(scratch + S + "Menues\\dialog.ini"), "settings");
}

// The same rule holds for dialog settings: an existing dialog.ini one level above Menues is kept
// as it is, and the copy in Menues is deleted.
TEST(MigrationEdges, DialogSettingsAlreadyInPlaceWin) {
    std::string scratch = testenv::scratch();
    testenv::writeFile(scratch + S + "0070\\Menues\\dialog.ini", "old");
    testenv::writeFile(scratch + S + "0070\\dialog.ini", "current");
    moveDialogSettings(scratch + S);
    EXPECT_EQ(testenv::readFile(scratch + S + "0070\\dialog.ini"), "current");
    EXPECT_FALSE(testenv::exists(scratch + S + "0070\\Menues\\dialog.ini"));
}

// All hundred block folders from _000 to _099 go, whatever they hold. The four shapes, chosen by n
// % 4, are an empty folder, a user file, a file three folders deep and a read-only hidden file.
// _100 and _0 fall outside that three-digit range and must remain.
TEST(MigrationEdges, EveryBlockFolderGoesWhateverItHolds) {
    std::string scratch = testenv::scratch();
    std::string prog = scratch + P;
    // For example, n = 7 gives "_007\\", and since 7 % 4 is 3 the folder gets a read-only hidden
    // file.
    for (int n = 0; n <= 99; ++n) {
        char block[8];
        // The longest output, "_099\\" plus the terminator, takes 6 of the 8 bytes.
        snprintf(block, sizeof block, "_%03d\\", n);
        std::string folder = prog + block;
        switch (n % 4) {
            // makeFolder gets the path without its trailing backslash, the same form the table
            // test uses for its root folders.
            case 0: testenv::makeFolder(folder.substr(0, folder.size() - 1)); break;
            case 1: testenv::writeFile(folder + "Eigener Block.grl", "x"); break;
            case 2: testenv::writeFile(folder + "a\\b\\c\\tief.grl", "x"); break;
            default:
                testenv::writeFile(folder + "geschuetzt.grl", "x");
                // The folder must still go despite these attributes, and without a message box.
                SetFileAttributesA((folder + "geschuetzt.grl").c_str(),
                                   FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
        }
    }
    testenv::writeFile(prog + "_100\\bleibt.grl", "x");
    testenv::writeFile(prog + "_0\\bleibt.grl", "x");

    // Takes the Prog root without a trailing backslash, plus the data root.
    dropOldLibraryFolders(scratch + "data\\Prog", scratch + D);

    // treeBelow(prog) lists paths relative to prog, so the expected set holds only the two
    // survivors and their folders.
    EXPECT_EQ(testenv::treeBelow(prog), (std::set<std::string>{"_100\\", "_100\\bleibt.grl", "_0\\",
                                                 "_0\\bleibt.grl"}));
    EXPECT_TRUE(plat::messageBoxLog().empty()) << testenv::shownMessages();
}

// Basic blocks on another drive: the Prog folder is there, the language folders stay in the
// data root. Their old help files go; files of those names beside the moved Prog folder are
// none of this clean-up's business.
TEST(MigrationEdges, LanguageHelpFilesGoInTheDataRootWhereverProgLies) {
    std::string scratch = testenv::scratch();
    testenv::buildTree(scratch, under(D, {"0490\\Prog\\Quiprg_a.chm", "0070\\Prog\\Quiprg_b.pdf",
                                          "0490\\Prog\\mein.pdf"}) +
                                    under("net\\", {"Prog\\_000\\a.grl", "0490\\Prog\\Quiprg_a.chm",
                                                     "0070\\Prog\\Quiprg_b.pdf"}));
    runLibraryMigration(13, scratch + "net\\Prog", scratch + D);
    EXPECT_EQ(testenv::treeBelow(scratch + D),
              (std::set<std::string>{"0490\\", "0490\\Prog\\", "0490\\Prog\\mein.pdf", "0070\\",
                                     "0070\\Prog\\"}));
    EXPECT_EQ(testenv::treeBelow(scratch + "net\\"),
              (std::set<std::string>{"Prog\\", "0490\\", "0490\\Prog\\", "0490\\Prog\\Quiprg_a.chm",
                                     "0070\\", "0070\\Prog\\", "0070\\Prog\\Quiprg_b.pdf"}));
}

// flattenModelFolders moves h.grl up into Quilno-Oberteile, but HAKA-Oberteile stays because it
// still holds the subfolder "_02 Jacken". That subfolder is neither flattened nor moved.
TEST(MigrationEdges, ModelFolderWithSubFoldersOfItsOwnStays) {
    std::string scratch = testenv::scratch();
    testenv::writeFile(scratch + kHaka + "h.grl", "h");
    testenv::writeFile(scratch + kHaka + "_02 Jacken\\j.grl", "j");
    // Takes the Prog root without a trailing backslash, the form rootOf gives operation 11.
    flattenModelFolders(scratch + "data\\Prog");
    EXPECT_EQ(testenv::treeBelow(scratch + kHaka), (std::set<std::string>{"_02 Jacken\\", "_02 Jacken\\j.grl"}));
    EXPECT_EQ(testenv::readFile(scratch + P + "Quilno-Oberteile\\h.grl"), "h");
}

TEST(MigrationEdges, RootsInEitherFormNameTheSameFolder) {
    std::string scratch = testenv::scratch();
    testenv::buildTree(scratch, under(F, {"QuiPrg_A\\Form001.xwf", "QuiPrg_A\\liesmich.txt", "Leer\\"}) +
                       under(P, {"_012\\Koppeln 10.grl"}));
    dropOldForms(scratch + F);               // given with its backslash
    dropOldBlocks(scratch + "data\\Prog");  // given without
    EXPECT_EQ(testenv::treeBelow(scratch + "data\\"),
              (std::set<std::string>{"Forms\\", "Forms\\QuiPrg_A\\",
                                     "Forms\\QuiPrg_A\\liesmich.txt", "Prog\\"}));

    // No root, no action (an empty text would name the current drive's root).
    plat::injectFault("DeleteFileA", ERROR_ACCESS_DENIED);
    // With both calls set to fail, faultHits counts any attempt to search or delete. Zero hits
    // after every operation number has run with two empty roots show that no operation reaches
    // these calls when both roots are empty.
    plat::injectFault("FindFirstFileA", ERROR_ACCESS_DENIED);
    for (int number = 1; number <= kLibraryMigrationCount; ++number)
        runLibraryMigration(number, "", "");
    EXPECT_EQ(plat::faultHits("DeleteFileA"), 0);
    EXPECT_EQ(plat::faultHits("FindFirstFileA"), 0);
}
