// A folder run of 1,000 files (reports of one to three signatures, sent as a
// blob reply) in the verification view, against the same 1,000 rows built
// with plain DOM calls in the same browser. Prints the time from the click to
// the table drawn, the JS heap it added, and Enter on the last row (scrolled
// to) to its detail.
import { openApp, startHarness } from "../../web/test-support/browser";
import { folderEntry, indeterminate, invalid, report, signature } from "../../web/test-support/verificationFixtures";
import { heapBytes, median, mib, openPeerPage } from "./peerPage";

const kEntries = 1000;
const kRounds = 5;
const kSettleMs = 1000;

function folderAnswer() {
  const makers = [signature, indeterminate, invalid];
  const entries = Array.from({ length: kEntries }, (_, i) => {
    const signatures = Array.from({ length: (i % 3) + 1 }, (_, j) =>
      makers[(i + j) % 3]!({ signer_cn: `İmzalayan ${i}-${j} Öztürk`, note: j === 2 ? "Belge imzadan sonra değiştirilmiş (özet uyuşmuyor)" : null }),
    );
    return folderEntry(`belge-${String(i).padStart(4, "0")}-sözleşme-eki.pdf`, report(signatures));
  });
  return { dir_name: "Toplu Klasör", entries };
}

const kPeerScript = `
const kTexts = { GECERLI: "Geçerli", DOGRULANAMADI: "Doğrulanamadı", GECERSIZ: "Geçersiz", YOK: "İmza yok" };
window.runPeer = async (token) => {
  const t0 = performance.now();
  const result = await (await fetch("/__ipc/" + token)).json();
  const table = document.createElement("table");
  const body = document.createElement("tbody");
  for (const entry of result.entries) {
    const row = document.createElement("tr");
    row.tabIndex = 0;
    row.setAttribute("aria-label", entry.file_name + " — detayı aç");
    const name = document.createElement("th");
    name.textContent = entry.file_name;
    name.title = entry.file_name;
    const verdict = document.createElement("td");
    const badge = document.createElement("span");
    badge.textContent = kTexts[entry.verdict];
    verdict.append(badge);
    const count = document.createElement("td");
    count.textContent = String(entry.signature_count);
    const note = document.createElement("td");
    note.textContent = entry.note ?? "";
    row.append(name, verdict, count, note);
    body.append(row);
  }
  table.append(body);
  document.body.append(table);
  await new Promise((r) => requestAnimationFrame(() => r()));
  return performance.now() - t0;
};
`;

test("a folder result of 1,000 files", async () => {
  const harness = await startHarness();
  const answer = folderAnswer();
  const results: string[] = [];
  const drawn = { page: [] as number[], peer: [] as number[] };
  try {
    for (let round = 1; round <= kRounds; round += 1) {
      const app = await openApp(harness, [{ cmd: "verify_folder", answer: { blob: harness.server.addBlob(answer) } }]);
      await app.page.getByRole("button", { name: "Belge doğrula", exact: true }).click();
      await app.page.getByRole("button", { name: "Klasör Doğrula…" }).waitFor();
      await app.page.waitForTimeout(kSettleMs);
      const before = await heapBytes(app.page, { collect: true });
      const table = await app.page.evaluate(async (count) => {
        const t0 = performance.now();
        [...document.querySelectorAll("button")].find((b) => b.textContent === "Klasör Doğrula…")!.click();
        for (;;) {
          await new Promise((r) => requestAnimationFrame(r));
          if (document.querySelector(`table[aria-rowcount="${count + 1}"] .folder-table__row`)) break;
        }
        // The frame after the rows are in the document is the one that shows them.
        await new Promise((r) => requestAnimationFrame(r));
        return performance.now() - t0;
      }, kEntries);
      const after = await heapBytes(app.page, { collect: true });
      const detail = await app.page.evaluate(async (count) => {
        const box = document.querySelector<HTMLElement>(".folder-table")!;
        box.scrollTop = box.scrollHeight;
        let last: HTMLElement | null = null;
        while (!(last = document.querySelector<HTMLElement>(`.folder-table__row[aria-rowindex="${count + 1}"]`))) {
          await new Promise((r) => requestAnimationFrame(r));
        }
        last.focus();
        const t0 = performance.now();
        let frames = 0;
        last.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
        for (;;) {
          await new Promise((r) => requestAnimationFrame(r));
          frames += 1;
          if (document.querySelector(".folder-detail .report-card")) break;
        }
        return { ms: performance.now() - t0, frames };
      }, kEntries);
      drawn.page.push(table);
      results.push(
        `page round ${round}: table drawn ${table.toFixed(0)} ms, JS heap +${mib(after - before)}, last row's detail ${detail.ms.toFixed(0)} ms (${detail.frames} frame${detail.frames === 1 ? "" : "s"})`,
      );
      await app.page.context().close();

      const peer = await openPeerPage(harness, kPeerScript);
      await peer.waitForTimeout(kSettleMs);
      const peerBefore = await heapBytes(peer, { collect: true });
      const token = harness.server.addBlob(answer);
      const peerTable = await peer.evaluate((t) => (window as unknown as { runPeer(t: string): Promise<number> }).runPeer(t), token);
      const peerAfter = await heapBytes(peer, { collect: true });
      drawn.peer.push(peerTable);
      results.push(`peer round ${round}: table drawn ${peerTable.toFixed(0)} ms, JS heap +${mib(peerAfter - peerBefore)}`);
      await peer.context().close();
    }
  } finally {
    await harness.close();
  }
  const ratio = median(drawn.page) / median(drawn.peer);
  results.push(`median table drawn: page ${median(drawn.page).toFixed(0)} ms, peer ${median(drawn.peer).toFixed(0)} ms (${ratio.toFixed(2)}×)`);
  console.log(results.join("\n"));
});
