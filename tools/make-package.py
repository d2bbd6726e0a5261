#!/usr/bin/env python3
"""Writes a sample installation package folder for install.exe.

The folder gets disks.txt, the Quilno tree with the application's files, licence terms and
the marker folders asked for. The tree has the shape of a real package: programs and
libraries (some compressed with mscompress and named by the X.EX_ convention: the last
character of the name replaced by "_"), the help folder with the configuration, setup, FA and
runtime programs, symbol and exchange tables, plotter definitions, library lists, basic
blocks and models, shapes, texts, measurement systems, settings files, language folders,
menus, news and the companion programs, a few hundred files in all.

    make-package.py OUT [--version 23.0] [--x86] [--fa] [--marker update ...]
                        [--stub stubprogram.exe] [--no-disks] [--no-quilno] [--list]

Programs are copies of --stub (a program that ends at once) when it is given, so that the
configuration program, the runtime installer and the FA program can really be started;
without it they are small texts. Every other file is a small text of its kind.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

MARKERS = ("update", "updateks", "updatelmt", "educate", "student")

RTF_EN = (r"{\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\f0\fs20"
          r"{\b QUILNO CAD licence terms (sample)}\par\par "
          r"This sample package is provided for testing the installer only.\par "
          r"1. The software may be installed on the workstations of the licensee.\par "
          r"2. The licensee keeps all rights in the patterns, measurement systems and "
          r"models made with the software.\par }")
RTF_DE = (r"{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0 Arial;}}\f0\fs20"
          r"{\b QUILNO CAD Lizenzbedingungen (Beispiel)}\par\par "
          r"Dieses Beispielpaket dient nur zum Testen des Installationsprogramms.\par "
          r"1. Die Software darf auf den Arbeitspl\'e4tzen des Lizenznehmers installiert "
          r"werden.\par "
          r"2. Alle Rechte an Schnitten, Ma\'dfsystemen und Modellen bleiben beim "
          r"Lizenznehmer.\par }")


def plotter(name, sections):
    lines = ["#01 QUILNO plotter definitions", "#02 " + name, "#03 sample", "#04 ---",
             "#05 ---"]
    for section in sections:
        lines += [f"[{section}]", f"PORT=LPT1", f"SPEED=30", f"PEN=1"]
    return "\r\n".join(lines) + "\r\n"


def library_list(title, entries):
    lines = ["#1 " + title] + [f"{e}.grl" for e in entries]
    lines += ["#2 pictures"] + [f"{e}.grl|QuiPrg_{e}.bmp" for e in entries[:3]]
    lines += ["#3 end"]
    return "\r\n".join(lines) + "\r\n"


def measurement_system(name):
    # Line 4 without "#": the system keeps all its folders inside its own folder.
    lines = ["QUILNO measurement system", f"{name} sample sizes", "version 23", "-" * 70]
    lines += [""] * 7 + ["\\" + name + "\\mas\\", "end"]
    return "\r\n".join(lines) + "\r\n"


def package_files(version):
    """(path below Quilno\\, content, kind) for every file; kind: "program" (a copy of the
    stub when given), "text", or "compressed-program" / "compressed-text" (compressed in the
    package)."""
    files = []

    def add(path, content="", kind="text"):
        if not content:
            content = f"{path.split(chr(92))[-1]} (sample {version})\r\n"
        files.append((path, content, kind))

    # Programs and libraries of the system folder.
    add("Quilno.ex_", kind="compressed-program")
    add("QuilnoSB.ex_", kind="compressed-program")
    add("QuilnoLP.exe", kind="program")
    add("TeamViewerQUILNO.exe", kind="program")
    for lib in ("quilib", "quicore", "quigeo", "quiplot", "quidxf", "quiaama"):
        add(lib + ".dl_", kind="compressed-text")
    for lib in ("QlnoICO64.dll", "freeimage.dll", "sqlite3.dll", "zlib1.dll"):
        add(lib)
    add("Quilno.pd_", kind="compressed-text")
    add("quilno.fnt")
    add("quilno2.fnt")
    add("dialog.ini", "[DIALOG]\r\nSIZE=1\r\n")
    add("language.ini", "[LANGUAGE]\r\nLANGCODE=0440\r\n")
    add("QuilnoHelp.ini", "[HELP]\r\nPAGE=index.htm\r\n")
    add("masscode.dat", "MASSCODE sample table\r\n")
    add("EN_LicenseTerms.rtf", RTF_EN + "\r\n")
    add("DE_LicenseTerms.rtf", RTF_DE + "\r\n")

    # Settings files: machine, per-user, shared.
    add("quilno.ini", "[PATH]\r\nPATHTEXT=\\QUILNO\\TEXTE\\\r\n[OPTIONS]\r\nCONTEXTCURSORS=0\r\n")
    add("digi.dat", "digitiser sample settings\r\n")
    add("settings.ini", "[SHELL]\r\nLASTVERSION=" + version.replace(".", "").ljust(4, "0")[:4]
        + "\r\n")
    add("settngsb.ini", "[SHELL]\r\nWINDOW=0\r\n")
    add("lintypes.ini", "[LINES]\r\nSOLID=1\r\nDASHED=2\r\n")
    add("material.dat", "MATERIAL sample table\r\n")
    add("massettings.ini", "[MAS]\r\nUNIT=cm\r\n")
    add("DEFAULTCPR.INI", "[CUTTING]\r\nMARGIN=5\r\n")
    add("mittlung.txt", "messages of the day (sample)\r\n")

    # The help folder: programs the installer starts, and the FA files.
    hilfen = ["QuilnoConfig.exe", "setup.exe", "QuilnoFA.exe", "Quilno-Download.exe",
              "Uninstall.exe", "vc_redist(14ff).x64.exe", "vc_redist(14ff).x86.exe"]
    for name in hilfen:
        add("Hilfen\\" + name, kind="program")
    add("Hilfen\\QuilnoFA.ini", "[FA]\r\nMODE=1\r\n")
    add("Hilfen\\quilnohelp.chm", "help pages (sample)\r\n")
    add("Hilfen\\Beta\\beta-notes.txt")
    add("Hilfen\\Beta\\QuilnoBeta.exe", kind="program")

    # Symbol and exchange tables (system folder; kept when the user changed them).
    for name in ("SYMBOLE.SYS", "INTERFAC.SYS", "AAMA.SYS", "ASTM.SYS", "AAMA_PAD.SYS",
                 "ASTM_GRADEDNEST.SYS", "ASTM_GERBER.SYS", "AAMA_NORUL.SYS", "AAMA_INCHES.SYS",
                 "AAMA_LECTRA.SYS", "AAMA_NISSYO.SYS"):
        add("Symbole\\" + name, f"{name} exchange table (sample)\r\n")
    for i in range(1, 21):
        add(f"Symbole\\sym{i:03}.bmp")

    # Companion program and its files.
    add("LMT\\Lumetta.exe", kind="program")
    add("LMT\\lumetta.ini", "[LUMETTA]\r\nLANG=1\r\n")

    # Plotter definitions and queues, cutting-plan settings (shared data, merged on update).
    add("Plotter\\PLOTTER.PLT", plotter("PLOTTER", ["HP DesignJet", "Generic HPGL"]))
    add("Plotter\\CUTTER.PLT", plotter("CUTTER", ["Cutter 1600", "Cutter 2200"]))
    add("Plotter\\PLOTTER.QUE", "[QUEUE]\r\nJOBS=0\r\n")
    add("Plotter\\DATACPR.INI", "[CPR]\r\nWIDTH=160\r\nGAP=2\r\n")

    # Basic blocks and models: the library lists and many small block files.
    groups = {
        "Quilno-Oberteile": ["Oberteil 10", "Oberteil 20", "Oberteil 30", "Oberteil 40"],
        "Quilno-Aermel": ["Aermel 10", "Aermel 20", "Aermel 30"],
        "Quilno-Roecke": ["Rock 10", "Rock 20", "Rock 30", "Rock 40", "Rock 50"],
        "Quilno-Hosen": ["Hose 10", "Hose 20", "Hose 30"],
        "Quilno-Kragen": ["Kragen 10", "Kragen 20"],
        "Quilno-Taschen": ["Tasche 70", "Tasche 80"],
        "Quilno-Oberteil-Tools": ["VT-Tool 10", "RT-Tool 10"],
    }
    for folder, entries in groups.items():
        add(f"Prog\\{folder}.grl", library_list(folder, entries))
        add(f"Prog\\{folder}.grv", library_list(folder, entries))
        for e in entries:
            add(f"Prog\\{folder}\\{e}.grl")
            add(f"Prog\\{folder}\\{e}.md_", kind="compressed-text")
            add(f"Prog\\{folder}\\QuiPrg_{e.replace(' ', '_')}.bm_", kind="compressed-text")
    for i in range(100, 160):
        add(f"Prog\\_1{i % 10:02}\\block {i}.grl")
    add("Prog\\QuiPrg_GK_VK_c003_00\\Vorderteil.pdf")
    add("Prog\\_XWert\\QuiPrg_GK_KG_f010_01.xwf")
    add("Prog\\P_PRGLST.DAT", "program list (sample)\r\n")

    # Shapes.
    for series in ("QuiPrg_GK_AL_x004_01", "QuiPrg_GK_HK_x005_00", "QuiPrg_GK_RK_x001_00"):
        for i in range(1, 11):
            add(f"Forms\\{series}\\Form{i:03}.xwf")

    # Texts.
    for i in range(1, 11):
        add(f"Texte\\text{i:02}.ftx")
        add(f"Texte\\style{i:02}.stx")
        add(f"Texte\\table{i:02}.ttx")
    # Compressed, but of no kind that is expanded: installed under its package name.
    add("Texte\\Liesmich.TX_", kind="compressed-text")

    # Measurement systems: each a folder of seven-character name with its files.
    for system in ("kt&pa_m", "damen_e", "herrn_e"):
        add(f"{system}\\quilno_s.kon", measurement_system(system))
        for sub in ("mas", "prog", "st", "swert", "xwert"):
            for i in range(1, 4):
                add(f"{system}\\{sub}\\{sub}{i:02}.dat")

    # Language folders (created beside the programs, filled into the shared data).
    for code in ("0440", "0490"):
        add(f"{code}\\Quilno.pdf")
        add(f"{code}\\Symbole\\symbole.sys", "SYMBOLE.SYS language table (sample)\r\n")
        add(f"{code}\\material.dat", "MATERIAL language table (sample)\r\n")
        for i in range(1, 6):
            add(f"{code}\\Menues\\menu{i:02}.bmp")

    # Menus, masks, modules, news, the database, temporary and pattern-program folders.
    for i in range(1, 21):
        add(f"Menues\\P_menu{i:02}.bmp")
    for i in range(1, 11):
        add(f"Masken\\mask{i:02}.msk")
    add("Module\\module01.mdl")
    add("Module\\Hilfen\\modulehelp.txt")
    add("News\\News23.pdf")
    add("News\\news.txt")
    add("SQLite\\quilno.db", "SQLite sample database\r\n")
    add("Temp\\readme.txt", "temporary files of Quilno\r\n")
    add("LP\\lp01.dat")
    add("oo000000.dat", "OO000000 sample table\r\n")
    add("a_prglst.dat", "A_PRGLST sample table\r\n")
    return files


# The last character a compressed file's name stands for (Quilno.ex_ is Quilno.exe).
PLAIN_LAST = {"ex_": "e", "dl_": "l", "pd_": "f", "md_": "l", "bm_": "p", "tx_": "t"}


def write_package(out, version, x64, fa, markers, with_disks, with_quilno, stub):
    if os.path.exists(out):
        shutil.rmtree(out)
    os.makedirs(out)
    if with_disks:
        options = ["X64" if x64 else "X86"]
        if fa:
            options.append("QUILNOFA")
        lines = ["      00000001", version.ljust(5)[:5]] + options
        with open(os.path.join(out, "disks.txt"), "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode("cp1252"))
    for marker in markers:
        os.makedirs(os.path.join(out, marker), exist_ok=True)
    if not with_quilno:
        return []
    stub_bytes = open(stub, "rb").read() if stub else None
    written = []
    with tempfile.TemporaryDirectory() as work:
        for rel, content, kind in package_files(version):
            parts = rel.split("\\")
            target_dir = os.path.join(out, "Quilno", *parts[:-1])
            os.makedirs(target_dir, exist_ok=True)
            name = parts[-1]
            data = content.encode("cp1252")
            if kind.endswith("program") and stub_bytes is not None:
                data = stub_bytes
            if kind.startswith("compressed"):
                # mscompress appends "_"; the package names the file with its last character
                # replaced (Quilno.exe -> Quilno.ex_), so compress under the plain name.
                plain_name = name[:-1] + PLAIN_LAST[name[-3:].lower()]
                plain = os.path.join(work, plain_name)
                with open(plain, "wb") as f:
                    f.write(data)
                subprocess.run(["mscompress", plain], check=True, stdout=subprocess.DEVNULL)
                shutil.move(plain + "_", os.path.join(target_dir, name))
                os.remove(plain)
            else:
                with open(os.path.join(target_dir, name), "wb") as f:
                    f.write(data)
            written.append(rel)
    return written


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", help="package folder to write (replaced if it exists)")
    parser.add_argument("--version", default="23.0", help="version text of disks.txt")
    parser.add_argument("--x86", action="store_true", help="a 32-bit package (X86 option)")
    parser.add_argument("--fa", action="store_true", help="QUILNOFA option")
    parser.add_argument("--marker", action="append", default=[], choices=MARKERS,
                        help="marker folder to create (repeatable)")
    parser.add_argument("--stub", help="program copied for every program of the package")
    parser.add_argument("--no-disks", action="store_true", help="leave out disks.txt")
    parser.add_argument("--no-quilno", action="store_true", help="leave out the Quilno folder")
    parser.add_argument("--list", action="store_true", help="print the files written")
    args = parser.parse_args(argv)
    if shutil.which("mscompress") is None:
        sys.exit("make-package: mscompress is missing (apt-get install mscompress)")
    if args.stub and not os.path.isfile(args.stub):
        sys.exit(f"make-package: no stub program {args.stub}")
    files = write_package(args.out, args.version, not args.x86, args.fa, args.marker,
                          not args.no_disks, not args.no_quilno, args.stub)
    if args.list:
        for f in files:
            print("   Quilno\\" + f)
    print(f"make-package: {args.out}: {len(files)} files, version {args.version}, "
          f"{'32' if args.x86 else '64'}-bit"
          + (f", markers {', '.join(args.marker)}" if args.marker else ""))


if __name__ == "__main__":
    main(sys.argv[1:])
