#!/usr/bin/env python3
"""Writes a zip of one folder whose bytes depend only on the files' names and contents.

    make_zip.py FOLDER OUT.zip EPOCH

The entries are the folder itself (as the zip's top folder) and everything below it, in
sorted order, each stamped with EPOCH (UTC), with fixed modes (programs 755, other files 644,
folders 755) and the matching Windows attributes, and deflated at one fixed level. Names
outside ASCII carry the UTF-8 flag, which Windows Explorer, 7-Zip and Info-ZIP honour; the
entries are marked as made on Unix, as Info-ZIP's unzip applies the flag only then.
"""
import os
import sys
import time
import zipfile

FILE_ATTRIBUTE_DIRECTORY = 0x10
FILE_ATTRIBUTE_ARCHIVE = 0x20


def entry(name, epoch, is_dir, is_program):
    # The zip format keeps local time without a zone; the epoch is written as UTC so that
    # every build machine writes the same bytes. Zip cannot hold dates before 1980.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    info = zipfile.ZipInfo(name, date_time=stamp)
    info.create_system = 3  # Unix: the high half of external_attr holds the mode
    info.create_version = 20
    info.extract_version = 20
    if is_dir:
        info.external_attr = (0o40755 << 16) | FILE_ATTRIBUTE_DIRECTORY
        info.compress_type = zipfile.ZIP_STORED
    else:
        info.external_attr = ((0o100755 if is_program else 0o100644) << 16) | FILE_ATTRIBUTE_ARCHIVE
        info.compress_type = zipfile.ZIP_DEFLATED
    return info


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make_zip.py FOLDER OUT.zip EPOCH")
    folder, out, epoch = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    top = os.path.basename(folder)
    paths = []
    for here, dirs, files in os.walk(folder):
        dirs.sort()
        rel = os.path.relpath(here, os.path.dirname(folder))
        paths.append((rel.replace(os.sep, "/") + "/", None))
        for f in sorted(files):
            paths.append((rel.replace(os.sep, "/") + "/" + f, os.path.join(here, f)))
    paths.sort(key=lambda p: p[0].encode("utf-8"))
    assert paths and paths[0][0] == top + "/"
    with zipfile.ZipFile(out, "w") as z:
        for name, source in paths:
            info = entry(name, epoch, source is None, name.lower().endswith(".exe"))
            if source is None:
                z.writestr(info, b"")
            else:
                with open(source, "rb") as f:
                    z.writestr(info, f.read(), compresslevel=9)


if __name__ == "__main__":
    main()
