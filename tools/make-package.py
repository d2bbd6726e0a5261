#!/usr/bin/env python3
"""Writes a sample installation package folder for install.exe.

The folder gets disks.txt, the Quilno tree with the application's files (some of them
compressed with mscompress and named by the X.EX_ convention: the last character of the
name replaced by "_"), licence terms and the marker folders asked for.

    make-package.py OUT [--version 23.0] [--x86] [--fa] [--marker update ...]
                        [--no-disks] [--no-quilno]

The files are stand-ins: small texts with the names and places of the real ones, enough for
the installer to find, route, expand and copy them.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# (path below Quilno\, content, compressed in the package)
FILES = [
    ("Quilno.exe", "Quilno CAD main program (sample)\r\n", True),
    ("QuilnoSB.exe", "Quilno CAD second program (sample)\r\n", True),
    ("quilib.dll", "Quilno library (sample)\r\n", True),
    ("QlnoICO64.dll", "Quilno icons (sample)\r\n", True),
    ("freeimage.dll", "image library (sample)\r\n", True),
    ("dialog.ini", "[DIALOG]\r\nSAMPLE=1\r\n", False),
    ("quilno.ini", "[PATH]\r\n[OPTIONS]\r\n", False),
    ("language.ini", "[LANGUAGE]\r\nLANGCODE=0440\r\n", False),
    ("EN_LicenseTerms.rtf", "{\\rtf1\\ansi Sample licence terms.\\par}\r\n", False),
    ("DE_LicenseTerms.rtf", "{\\rtf1\\ansi Beispiel-Lizenzbedingungen.\\par}\r\n", False),
    ("Hilfen\\QuilnoConfig.exe", "Quilno configuration program (sample)\r\n", True),
    ("Hilfen\\Uninstall.exe", "Quilno uninstaller (sample)\r\n", True),
    ("Hilfen\\setup.exe", "Quilno setup helper (sample)\r\n", False),
    ("Prog\\QuiPrg_GK_SY_c010_00.cpr", "basic block (sample)\r\n", False),
    ("Forms\\shape01.frm", "shape (sample)\r\n", False),
    ("Texte\\text01.txt", "text block (sample)\r\n", False),
    ("damen_e\\quilno_s.kon", "measurement system (sample)\r\n", False),
]

MARKERS = ("update", "updateks", "updatelmt", "educate", "student")


def compressed_name(name):
    return name[:-1] + "_"


def write_package(out, version, x64, fa, markers, with_disks, with_quilno):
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
    written = []
    with tempfile.TemporaryDirectory() as work:
        for rel, content, compress in FILES:
            parts = rel.split("\\")
            target_dir = os.path.join(out, "Quilno", *parts[:-1])
            os.makedirs(target_dir, exist_ok=True)
            name = parts[-1]
            data = content.encode("cp1252")
            if compress:
                plain = os.path.join(work, name)
                with open(plain, "wb") as f:
                    f.write(data)
                subprocess.run(["mscompress", plain], check=True, stdout=subprocess.DEVNULL)
                packed = compressed_name(name)
                shutil.move(plain + "_", os.path.join(target_dir, packed))
                os.remove(plain)
                written.append("\\".join(parts[:-1] + [packed]))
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
    parser.add_argument("--no-disks", action="store_true", help="leave out disks.txt")
    parser.add_argument("--no-quilno", action="store_true", help="leave out the Quilno folder")
    args = parser.parse_args(argv)
    if shutil.which("mscompress") is None:
        sys.exit("make-package: mscompress is missing (apt-get install mscompress)")
    files = write_package(args.out, args.version, not args.x86, args.fa, args.marker,
                          not args.no_disks, not args.no_quilno)
    print(f"make-package: {args.out}: {len(files)} files, version {args.version}, "
          f"{'32' if args.x86 else '64'}-bit"
          + (f", markers {', '.join(args.marker)}" if args.marker else ""))


if __name__ == "__main__":
    main(sys.argv[1:])
