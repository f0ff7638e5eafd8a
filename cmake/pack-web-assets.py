#!/usr/bin/env python3
"""pack-web-assets.py DIR OUTPUT FUNCTION: writes a C++ source whose function
kalvex::web_assets::FUNCTION() returns the table of every file under DIR, each
compressed as one Brotli stream and keyed by its path from DIR ("/index.html"),
with the CSP source 'sha256-<Base64>' of every .js and .mjs file's plain bytes.
DIR must hold index.html and splash.html, the pages the windows load."""
import base64
import hashlib
import os
import sys

import brotli

root, output, function = sys.argv[1:4]

files = []
for folder, dirs, names in os.walk(root):
    dirs.sort()
    for name in sorted(names):
        full = os.path.join(folder, name)
        files.append(("/" + os.path.relpath(full, root).replace(os.sep, "/"), full))
files.sort()

paths = {path for path, _ in files}
for page in ("/index.html", "/splash.html"):
    if page not in paths:
        sys.exit("pack-web-assets: {} has no {}".format(root, page[1:]))


def literal(data):
    return "\n".join('    "' + "".join("\\%03o" % b for b in data[i:i + 64]) + '"'
                     for i in range(0, len(data), 64)) or '    ""'


def cpp_text(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


lines = [
    "// Generated at build time from {}; do not edit.".format(root),
    '#include "app/web_assets/asset_table.hpp"',
    "",
    "namespace kalvex::web_assets {",
    "",
    "namespace {",
    "",
]
records = []
hashes = []
for index, (path, full) in enumerate(files):
    plain = open(full, "rb").read()
    stored = brotli.compress(plain, quality=11)
    lines.append("alignas(16) const unsigned char kStored{}[] =".format(index))
    lines.append(literal(stored) + ";")
    records.append("    {{{}, {{kStored{}, {}}}, {}}},".format(cpp_text(path), index, len(stored),
                                                            len(plain)))
    if path.endswith((".js", ".mjs")):
        digest = base64.b64encode(hashlib.sha256(plain).digest()).decode()
        hashes.append("    \"'sha256-{}'\",".format(digest))

lines += ["", "const AssetRecord kRecords[] = {"] + records + ["};", ""]
lines += ["const std::string_view kScriptHashes[] = {"] + (hashes or ['    ""']) + ["};", ""]
lines += ["}  // namespace", "",
          "AssetTable {}() {{".format(function),
          "  return AssetTable(kRecords, std::span(kScriptHashes, {}));".format(len(hashes)),
          "}", "", "}  // namespace kalvex::web_assets", ""]

tmp = output + ".tmp"
with open(tmp, "w") as f:
    f.write("\n".join(lines))
os.replace(tmp, output)
