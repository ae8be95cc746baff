#!/usr/bin/env python3
"""Gives the uninstaller its own description in its version information.

NSIS writes the uninstaller with the installer's version resource, whose
FileDescription names the installer. makensis runs this on the uninstaller
(!uninstfinalize) before packing it: the description's characters are
overwritten in place, the rest of the value filled with NULs, so that no
size in the resource changes.
"""
import sys

INSTALLER = "Installationsprogram för Torvix"
UNINSTALLER = "Avinstallerar Torvix"


def main(path):
    old = INSTALLER.encode("utf-16-le")
    new = UNINSTALLER.encode("utf-16-le").ljust(len(old), b"\0")
    with open(path, "rb") as f:
        data = f.read()
    count = data.count(old)
    if count == 0:
        sys.exit(f"{path}: beskrivningen \"{INSTALLER}\" saknas")
    with open(path, "wb") as f:
        f.write(data.replace(old, new))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
