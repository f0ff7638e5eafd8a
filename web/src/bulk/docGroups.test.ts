import { describe, expect, test } from "vitest";
import type { ScannedDoc } from "./bulkState";
import { formatDocSize, groupDocsByFolder, type DocListRow } from "./docGroups";

const doc = (path: string, readable = true): ScannedDoc => ({
  path,
  name: path.split(/[/\\]/).pop() ?? path,
  size_bytes: 10,
  page_count: 1,
  readable,
  encrypted: !readable,
  title: null,
});

// Each row as text: "folder label@depth(count)" or "doc name@depth".
const shape = (rows: DocListRow[]) =>
  rows.map((r) => (r.kind === "folder" ? `${r.collapsed ? "▸" : "▾"}${r.folder}@${r.depth}(${r.count})` : `${r.doc.name}@${r.depth}`));

describe("groupDocsByFolder", () => {
  const docs = [doc("/h/a/x/y/3.pdf"), doc("/h/a/kok.pdf"), doc("/h/a/x/1.pdf"), doc("/h/a/x/2.pdf"), doc("/h/a/b/4.pdf")];

  test.each([
    ["files in the common parent come first without a row; a/x and a/x/y each get one", new Set<string>(), ["kok.pdf@0", "▾b@0(1)", "4.pdf@1", "▾x@0(2)", "1.pdf@1", "2.pdf@1", "▾x/y@1(1)", "3.pdf@2"]],
    ["collapsing x hides only its own files", new Set(["x"]), ["kok.pdf@0", "▾b@0(1)", "4.pdf@1", "▸x@0(2)", "▾x/y@1(1)", "3.pdf@2"]],
    ["collapsing x/y keeps x open", new Set(["x/y"]), ["kok.pdf@0", "▾b@0(1)", "4.pdf@1", "▾x@0(2)", "1.pdf@1", "2.pdf@1", "▸x/y@1(1)"]],
  ])("%s", (_, collapsed, expected) => {
    expect(shape(groupDocsByFolder(docs, collapsed))).toEqual(expected);
  });

  test("backslash separators and repeated separators split alike", () => {
    const rows = groupDocsByFolder([doc("C:\\Belgeler\\2024\\a.pdf"), doc("C:\\Belgeler\\\\2025\\b.pdf"), doc("C:/Belgeler/c.pdf")], new Set());
    expect(shape(rows)).toEqual(["c.pdf@0", "▾2024@0(1)", "a.pdf@1", "▾2025@0(1)", "b.pdf@1"]);
  });

  test("a single folder of documents is its own common parent", () => {
    expect(shape(groupDocsByFolder([doc("/h/a/2.pdf"), doc("/h/a/1.pdf")], new Set()))).toEqual(["2.pdf@0", "1.pdf@0"]);
  });

  test("documents that share no folder are grouped from their first part", () => {
    expect(shape(groupDocsByFolder([doc("/u/a.pdf"), doc("/v/b.pdf")], new Set()))).toEqual(["▾u@0(1)", "a.pdf@1", "▾v@0(1)", "b.pdf@1"]);
  });
});

test.each([
  [0, "0 KB"],
  [-5, "0 KB"],
  [1, "1 KB"],
  [1023, "1 KB"],
  [1024, "1 KB"],
  [1536, "2 KB"],
  [1_048_575, "1024 KB"],
  [1_048_576, "1.0 MB"],
  [5_400_000, "5.1 MB"],
])("formatDocSize(%d) is %s", (bytes, text) => {
  expect(formatDocSize(bytes)).toBe(text);
});
