#!/usr/bin/env python3
"""Checks the version resource of a Windows program without Windows:

    check_version_resource.py PROGRAM.exe VERSION

The fixed part (VS_FIXEDFILEINFO) must hold VERSION as file and product version, and each
string of the table below must stand in the resource as key and value (UTF-16, as
VERSIONINFO stores them, the value after the key's padding to four bytes). Prints what
differs; exit code 0 when nothing does.
"""
import struct
import sys

STRINGS = {
    "CompanyName": "青梧QZLN网",
    "FileDescription": "青梧QZLN网高品质音乐下载",
    "InternalName": "qzln",
    "LegalCopyright": "版权所有 青梧QZLN网",
    "OriginalFilename": "qzln.exe",
    "ProductName": "青梧QZLN网高品质音乐下载",
}


def main():
    path, version = sys.argv[1], sys.argv[2]
    data = open(path, "rb").read()
    major, minor, patch = (int(n) for n in version.split("."))
    problems = []

    at = data.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        problems.append("no VS_FIXEDFILEINFO")
    else:
        file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", data, at + 8)
        want = ((major << 16) | minor, patch << 16)
        if (file_ms, file_ls) != want:
            problems.append(f"FILEVERSION {file_ms:#x},{file_ls:#x}, expected {want[0]:#x},{want[1]:#x}")
        if (product_ms, product_ls) != want:
            problems.append(f"PRODUCTVERSION {product_ms:#x},{product_ls:#x}")

    strings = dict(STRINGS, FileVersion=version, ProductVersion=version)
    for key, value in strings.items():
        k = key.encode("utf-16-le") + b"\0\0"
        v = value.encode("utf-16-le") + b"\0\0"
        if not any(k + b"\0" * pad + v in data for pad in (0, 2)):
            problems.append(f"{key} is not {value!r}")

    for p in problems:
        print("version resource:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
