#!/usr/bin/env python3
"""embed-file.py INPUT OUTPUT SYMBOL: writes a C++ source that defines
kalvex::embedded::SYMBOL as the bytes of INPUT (a string literal of octal
escapes, which compilers read much faster than an initializer list)."""
import sys

source, output, symbol = sys.argv[1:4]
data = open(source, "rb").read()
lines = [
    "// Generated at build time from {}; do not edit.".format(source.rsplit("/", 1)[-1]),
    "#include <cstddef>",
    "",
    "namespace kalvex::embedded {",
    "",
    "extern const unsigned char {}[];".format(symbol),
    "extern const std::size_t {}_size;".format(symbol),
    "alignas(16) const unsigned char {}[] =".format(symbol),
]
for i in range(0, len(data), 64):
    chunk = data[i:i + 64]
    lines.append('    "' + "".join("\\%03o" % b for b in chunk) + '"')
lines[-1] += ";"
lines += ["const std::size_t {}_size = {};".format(symbol, len(data)), "",
          "}  // namespace kalvex::embedded", ""]
with open(output, "w") as f:
    f.write("\n".join(lines))
