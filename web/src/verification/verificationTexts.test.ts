import { beforeAll, describe, expect, test } from "vitest";
import {
  docTimestamp,
  folderEntry,
  indeterminate,
  invalid,
  report,
  signature,
  timestampInfo,
  unreadableEntry,
} from "../../test-support/verificationFixtures";
import {
  buildReportCard,
  buildSignatureNode,
  classText,
  folderCounts,
  folderSummaryText,
  integrityLine,
  levelText,
  overallVerdict,
  revocationCaveat,
  revocationRow,
  signatureCountSummary,
  timestampTimeText,
  trustLine,
  verdictText,
} from "./verificationTexts";
import { verdictTone } from "./report";

beforeAll(() => {
  // The time text is shown in the computer's zone; the cases below read it in Istanbul's.
  process.env.TZ = "Europe/Istanbul";
});

describe("code texts", () => {
  test.each([
    [verdictText, "GECERLI", "Geçerli"],
    [verdictText, "DOGRULANAMADI", "Doğrulanamadı"],
    [verdictText, "GECERSIZ", "Geçersiz"],
    [verdictText, "YOK", null],
    [verdictText, null, null],
    [levelText, "B-B", "Temel (B-B)"],
    [levelText, "B-T", "Zaman damgalı (B-T)"],
    [levelText, "B-LT", "Uzun dönem (B-LT)"],
    [levelText, "B-LTA", "Arşiv (B-LTA)"],
    [levelText, undefined, null],
    [classText, "SES", "Basit Elektronik İmza (SES)"],
    [classText, "QUALIFIED_CANDIDATE", "Nitelikli/Güvenli İmza adayı (doğrulanması gerekir)"],
    [classText, "toString", null],
  ])("%o(%o) is %o", (table, code, text) => {
    expect(table(code)).toBe(text);
  });

  test.each([
    ["GECERLI", "valid"],
    ["DOGRULANAMADI", "indeterminate"],
    ["GECERSIZ", "invalid"],
    ["constructor", null],
    [undefined, null],
  ])("the tone of %o is %o", (verdict, tone) => {
    expect(verdictTone(verdict)).toBe(tone);
  });

  test.each([
    ["GOOD", "Geçerli (gömülü CRL ile doğrulandı)", null],
    ["REVOKED", "İptal edilmiş (imza anında)", null],
    ["REVOKED_AFTER_POE", "İmzadan sonra iptal edildi (imza anında geçerliydi)", null],
    ["UNKNOWN", "Denetlenemedi (materyal doğrulanamadı)", "İptal durumu (OCSP/CRL) çevrimdışı doğrulamada denetlenmedi."],
    ["NOT_CHECKED", null, "İptal durumu (OCSP/CRL) çevrimdışı doğrulamada denetlenmedi."],
    [null, null, "İptal durumu (OCSP/CRL) çevrimdışı doğrulamada denetlenmedi."],
  ])("revocation %o: row %o, caveat %o", (status, row, caveat) => {
    const entry = signature({ revocation_status: status });
    expect(revocationRow(entry)).toBe(row);
    expect(revocationCaveat(entry)).toBe(caveat);
  });
});

describe("check lines", () => {
  test.each([
    ["trusted wins over the sub-indication", { trusted: true, sub_indication: "NO_CERTIFICATE_CHAIN_FOUND" }, "Güvenilen kök doğrulandı"],
    ["no chain", { trusted: false, sub_indication: "NO_CERTIFICATE_CHAIN_FOUND" }, "Güvenilen köke ulaşılamadı (test/harici sertifika olabilir)"],
    ["any other reason", { trusted: false, sub_indication: "HASH_FAILURE" }, "Sertifika zinciri doğrulanamadı"],
    ["trusted missing", { trusted: null, sub_indication: "NONE" }, "Sertifika zinciri doğrulanamadı"],
  ])("trust line: %s", (_, changes, text) => {
    expect(trustLine(signature(changes))).toBe(text);
  });

  const unmanaged = { modified_after_signing: true, post_sign_revision: "UNMANAGED_CHANGE" };
  test.each([
    ["not evaluated beats a hash failure", { integrity_evaluated: false, sub_indication: "HASH_FAILURE" }, "neutral", "İmza bütünlüğü bu sürümde denetlenmedi (kriptografik doğrulama yapılmadı)"],
    ["evaluated missing counts as not evaluated", { integrity_evaluated: null }, "neutral", "İmza bütünlüğü bu sürümde denetlenmedi (kriptografik doğrulama yapılmadı)"],
    ["hash failure beats a change after signing", { sub_indication: "HASH_FAILURE", ...unmanaged }, "warn", "Belge imzalandıktan sonra değiştirilmiş (bütünlük bozuk)"],
    ["unmanaged change", unmanaged, "warn", "İmzadan sonra belgeye içerik eklenmiş (imza dışı değişiklik)"],
    ["unmanaged revision alone still warns", { post_sign_revision: "UNMANAGED_CHANGE" }, "warn", "Belge imzalandığı andaki halinde, değiştirilmemiş"],
    ["long-term revision", { post_sign_revision: "LTV_REVISION" }, "neutral", "İmza kapsamı dışında ek bir revizyon eklenmiş (uzun dönem doğrulama verisi olabilir); bu bölüm ayrıca denetlenmedi, görüntüleyici imza dışı içerik gösterebilir"],
    ["unchanged", {}, "ok", "Belge imzalandığı andaki halinde, değiştirilmemiş"],
  ])("integrity line: %s", (_, changes, tone, text) => {
    expect(integrityLine(signature(changes))).toEqual({ text, tone });
  });
});

describe("timestampTimeText", () => {
  test.each([
    ["20240315093000Z", "15 Mar 2024 12:30"],
    ["20240315093000.123Z", "15 Mar 2024 12:30"],
    ["  20240315093000Z \n", "15 Mar 2024 12:30"],
    ["20240230120000Z", "20240230120000Z"],
    ["20240315240000Z", "20240315240000Z"],
    ["2024031509300Z", "2024031509300Z"],
    ["15.03.2024 09:30", "15.03.2024 09:30"],
    ["", ""],
    [null, ""],
  ])("%o reads %o", (genTime, text) => {
    expect(timestampTimeText(genTime)).toBe(text);
  });
});

describe("signature nodes", () => {
  test("a signature: rows in order, checks and no notes when all is settled", () => {
    const node = buildSignatureNode(signature(), 2);
    expect(node).toEqual({
      index: 2,
      kind: "signature",
      title: "Ayşe Yılmaz",
      chip: "Nitelikli/Güvenli İmza adayı (doğrulanması gerekir)",
      timeLabel: "15 Mar 2024 12:30",
      verdict: "GECERLI",
      rows: [
        { label: "İmzalayan", value: "Ayşe Yılmaz", mono: false },
        { label: "ESHS / Veren", value: "Test Nitelikli ESHS", mono: false },
        { label: "Sertifika seri no", value: "3A:F1:**:**:9C", mono: true },
        { label: "İmza türü", value: "Nitelikli/Güvenli İmza adayı (doğrulanması gerekir)", mono: false },
        { label: "İmza seviyesi", value: "Zaman damgalı (B-T)", mono: false },
        { label: "Zaman damgası", value: "15 Mar 2024 12:30 (imzaya bağlı)", mono: false },
        { label: "İptal durumu", value: "Geçerli (gömülü CRL ile doğrulandı)", mono: false },
      ],
      checks: [
        { text: "Güvenilen kök doğrulandı", tone: "ok" },
        { text: "Belge imzalandığı andaki halinde, değiştirilmemiş", tone: "ok" },
      ],
      notes: [],
    });
  });

  test("a document timestamp: its authority and issuer rows, the chip, no time label", () => {
    const node = buildSignatureNode(docTimestamp({ signer_cn: null, issuer_cn: null }), 1);
    expect(node.kind).toBe("timestamp");
    expect(node.title).toBe("Zaman Damgası Makamı");
    expect(node.chip).toBe("Belge Zaman Damgası");
    expect(node.timeLabel).toBeNull();
    expect(node.rows).toEqual([
      { label: "Zaman Damgası Makamı", value: "Zaman Damgası Makamı", mono: false },
      { label: "ESHS / Veren", value: "Bilinmiyor", mono: false },
      { label: "İmza seviyesi", value: "Arşiv (B-LTA)", mono: false },
    ]);
    expect(node.checks[0]).toEqual({ text: "Güvenilen kök doğrulandı", tone: "ok" });
    expect(node.notes).toEqual([
      "Belge zaman damgası geçerli (güvenilen zaman damgası makamı)",
      "İptal durumu (OCSP/CRL) çevrimdışı doğrulamada denetlenmedi.",
    ]);
  });

  test("an unevaluated signature without names or serial: fallbacks, no level row, notes in order", () => {
    const entry = indeterminate({
      signer_cn: null,
      issuer_cn: null,
      serial_masked: "",
      integrity_evaluated: false,
      timestamp: timestampInfo({ imprint_binds_signature: false, gen_time: "bozuk" }),
      revocation_status: "UNKNOWN",
      note: "İmza yapısı okunamadı",
    });
    const node = buildSignatureNode(entry, 0);
    expect(node.title).toBe("Bilinmiyor");
    expect(node.rows.map((r) => [r.label, r.value, r.mono])).toEqual([
      ["İmzalayan", "Bilinmiyor", false],
      ["ESHS / Veren", "Bilinmiyor", false],
      ["Sertifika seri no", "Bilinmiyor", true],
      ["İmza türü", "Nitelikli/Güvenli İmza adayı (doğrulanması gerekir)", false],
      ["Zaman damgası", "bozuk (imzaya bağlanmadı)", false],
      ["İptal durumu", "Denetlenemedi (materyal doğrulanamadı)", false],
    ]);
    expect(node.checks).toEqual([
      { text: "Güvenilen köke ulaşılamadı (test/harici sertifika olabilir)", tone: "neutral" },
      { text: "İmza bütünlüğü bu sürümde denetlenmedi (kriptografik doğrulama yapılmadı)", tone: "neutral" },
    ]);
    expect(node.notes).toEqual([
      "Bu imzanın kriptografisi bu sürümde doğrulanmadı; imzalayan bilgisi yalnızca sertifikadan okundu.",
      "İmza yapısı okunamadı",
      "İptal durumu (OCSP/CRL) çevrimdışı doğrulamada denetlenmedi.",
    ]);
  });

  test("the report card shows a missing serial as a dash in the ordinary font and marks an untrusted chain as a warning", () => {
    const card = buildReportCard(invalid({ serial_masked: "" }), 0);
    expect(card.label).toBe("İmza 1: Geçersiz");
    expect(card.rows[2]).toEqual({ label: "Sertifika seri no", value: "—", mono: false });
    expect(card.checks.map((c) => c.tone)).toEqual(["warn", "warn"]);
    expect(card.note).toBe("Belge imzadan sonra değiştirilmiş (özet uyuşmuyor)");
    expect(card.caveat).toBe("İptal durumu (OCSP/CRL) çevrimdışı doğrulamada denetlenmedi.");
    expect(buildReportCard(docTimestamp(), 1).label).toBe("Belge Zaman Damgası 2: Geçerli");
  });
});

describe("report summaries", () => {
  test.each([
    ["one valid", [signature()], "GECERLI", "1 imza"],
    ["valid, indeterminate, valid", [signature(), indeterminate(), signature()], "DOGRULANAMADI", "3 imza"],
    ["an invalid one beats the rest", [indeterminate(), invalid(), docTimestamp()], "GECERSIZ", "2 imza · 1 belge zaman damgası"],
    ["timestamps only", [docTimestamp(), docTimestamp({ verdict: "DOGRULANAMADI" })], "DOGRULANAMADI", "2 belge zaman damgası"],
    ["an unknown verdict counts for nothing", [signature({ verdict: "BILINMEZ" })], null, "1 imza"],
    ["none", [], null, ""],
  ])("%s", (_, entries, overall, summary) => {
    expect(overallVerdict(report(entries))).toBe(overall);
    expect(signatureCountSummary(report(entries))).toBe(summary);
  });

  test("folder counts and their line", () => {
    const entries = [
      folderEntry("a.pdf", report([signature()])),
      folderEntry("b.pdf", report([signature(), indeterminate()])),
      folderEntry("c.p7s", report([invalid(), signature()])),
      folderEntry("d.pdf", report([])),
      unreadableEntry("e.pdf"),
    ];
    expect(entries.map((e) => e.verdict)).toEqual(["GECERLI", "DOGRULANAMADI", "GECERSIZ", "YOK", "YOK"]);
    expect(folderSummaryText(folderCounts(entries))).toBe(
      "5 dosya tarandı · 1 geçerli · 1 doğrulanamadı · 1 geçersiz · 2 imzasız",
    );
    expect(folderSummaryText(folderCounts([]))).toBe("0 dosya tarandı · 0 geçerli · 0 doğrulanamadı · 0 geçersiz · 0 imzasız");
  });
});
