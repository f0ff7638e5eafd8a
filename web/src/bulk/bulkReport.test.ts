import { describe, expect, test } from "vitest";
import { initialBulkState, type BulkState, type ResultRow } from "./bulkState";
import { bulkOutcome, outputFolder, pageReport, reportCell, reportFileName } from "./bulkReport";

describe("reportCell", () => {
  test.each([
    ["plain text stays", "Sözleşme.pdf", {}, "Sözleşme.pdf"],
    ["an address and the blank beside it go", "AYŞE YILMAZ ayse@ornek.com.tr", {}, "AYŞE YILMAZ"],
    ["an address inside a sentence leaves one blank", "imzacı a@b kaydedildi", {}, "imzacı kaydedildi"],
    ["a leading @ stays (and is guarded)", "@x", {}, "'@x"],
    ["a trailing @ stays", "x@", {}, "x@"],
    ["runs of blanks become one", "  a \t  b  ", {}, "a b"],
    ["a leading minus is guarded", "-5", {}, "'-5"],
    ["the guard looks at the cleaned text", "a@b =SUM(A1)", {}, "'=SUM(A1)"],
    ["a formula sign after the quoting rule", "=1;2", {}, '"\'=1;2"'],
    ["a semicolon quotes", "a;b", {}, '"a;b"'],
    ["a double quote is doubled", 'diyor ki "imza"', {}, '"diyor ki ""imza"""'],
    ["a single line feed stays and quotes", "a\nb", {}, '"a\nb"'],
    ["a path keeps its @", "/home/ali@kurum.local/imzali/a.pdf", { keepAt: true }, "/home/ali@kurum.local/imzali/a.pdf"],
    ["a path still gets the guard", "=cmd|' /C calc'!A0", { keepAt: true }, "'=cmd|' /C calc'!A0"],
  ])("%s", (_, value, options, cell) => {
    expect(reportCell(value, options)).toBe(cell);
  });
});

describe("pageReport", () => {
  const rows: ResultRow[] = [
    { index: 0, name: "a_imzali.pdf", status: "ok", output: "/h/ali@kurum/imzali/a_imzali.pdf", tookMs: 412, level: "B-T" },
    { index: 1, name: "b.pdf", status: "failed", code: "BOZUK_PDF", reason: 'PDF bozuk; "atlandı"' },
    { index: 2, name: "c_imzali.pdf", status: "ok", output: "/h/ali@kurum/imzali/c_imzali.pdf", tookMs: 388.6, level: "B-LT" },
  ];
  const run: BulkState = {
    ...initialBulkState,
    results: rows,
    roleName: "Müdür",
    signerCn: "AYŞE YILMAZ ayse@ornek.com.tr",
    esys: "Test ESHS",
    signTime: "2026-03-04T09:07:00+03:00",
    level: "B-LT",
    runPaths: ["/h/ali@kurum/a.pdf", "/h/ali@kurum/b.pdf", "/h/ali@kurum/c.pdf"],
  };

  test("is a BOM, the header and one line per row, each ended by CR LF, 13 cells a line", () => {
    const text = pageReport(run);
    expect(text).toBe(
      "\uFEFFsira;dosya_adi;kaynak_yolu;durum;rol;imzaci;esys;cikti_yolu;imza_zamani;seviye;sure_ms;hata_kodu;hata_aciklamasi\r\n" +
        "1;a_imzali.pdf;/h/ali@kurum/a.pdf;BAŞARILI;Müdür;AYŞE YILMAZ;Test ESHS;/h/ali@kurum/imzali/a_imzali.pdf;2026-03-04T09:07:00+03:00;B-T;412;;\r\n" +
        '2;b.pdf;/h/ali@kurum/b.pdf;BAŞARISIZ;Müdür;AYŞE YILMAZ;Test ESHS;;;B-LT;;BOZUK_PDF;"PDF bozuk; ""atlandı"""\r\n' +
        "3;c_imzali.pdf;/h/ali@kurum/c.pdf;BAŞARILI;Müdür;AYŞE YILMAZ;Test ESHS;/h/ali@kurum/imzali/c_imzali.pdf;2026-03-04T09:07:00+03:00;B-LT;389;;\r\n",
    );
    const bytes = new TextEncoder().encode(text);
    expect([...bytes.slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
  });

  test("a run without rows is the header alone", () => {
    expect(pageReport({ ...run, results: [] }).split("\r\n")).toHaveLength(2);
  });
});

test.each([
  [new Date(2026, 11, 31, 23, 59, 59), "toplu-imza-raporu-20261231-2359.csv"],
  [new Date(2027, 0, 1, 0, 0, 1), "toplu-imza-raporu-20270101-0000.csv"],
])("reportFileName at %s", (at, name) => {
  expect(reportFileName(at)).toBe(name);
});

test.each([
  ["an error comes first", { signError: "x", abortedReason: "y", canceled: true }, "error"],
  ["then a stop", { signError: null, abortedReason: "y", canceled: true }, "aborted"],
  ["then a cancel", { signError: null, abortedReason: null, canceled: true }, "canceled"],
  ["else completed", { signError: null, abortedReason: null, canceled: false }, "completed"],
] as const)("bulkOutcome: %s", (_, s, outcome) => {
  expect(bulkOutcome(s)).toBe(outcome);
});

test.each([
  ["the first signed row's folder", ["/a/b/imzali/x.pdf", "/c/y.pdf"], "/a/b/imzali"],
  ["backslashes", ["C:\\d\\imzali\\x.pdf"], "C:\\d\\imzali"],
  ["no separator", ["x.pdf"], "x.pdf"],
  ["the separator first", ["/x.pdf"], "/x.pdf"],
  ["nothing signed", [], ""],
])("outputFolder: %s", (_, outputs, folder) => {
  const failed: ResultRow = { index: 9, name: "f.pdf", status: "failed", code: "BOZUK_PDF", reason: "" };
  const rows: ResultRow[] = [failed, ...outputs.map((output, index) => ({ index, name: "", status: "ok" as const, output, tookMs: 1, level: "B-B" }))];
  expect(outputFolder(rows)).toBe(folder);
});
