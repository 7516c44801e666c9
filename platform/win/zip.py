#!/usr/bin/env python3
"""Packs files into a zip the same way every time: each entry stamped with
the given date, the programs executable, nothing of the files on this disk
(owner, access or change times) recorded.

    zip.py OUT.zip YYYY-MM-DD FOLDER FILE...

FOLDER is where the FILEs are; they are stored under FOLDER's own name."""
import os
import sys
import zipfile


def main():
    out, date, folder, *files = sys.argv[1:]
    year, month, day = (int(part) for part in date.split("-"))
    top = os.path.basename(os.path.normpath(folder))
    with zipfile.ZipFile(out + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name in files:
            entry = zipfile.ZipInfo(f"{top}/{name}", (year, month, day, 0, 0, 0))
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 3  # Unix, so that the mode below is read
            mode = 0o755 if name.endswith((".exe", ".scr")) else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            with open(os.path.join(folder, name), "rb") as source:
                archive.writestr(entry, source.read())
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main()
