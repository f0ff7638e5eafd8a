import { afterEach, beforeEach, expect, test } from "vitest";
import { recordCalls } from "../../test-support/wire";
import { initialNavState, nav, navigationStore } from "../nav/navigation";
import { bulkStore, patchBulk, resetBulk, setPendingTemplate, type BulkTemplate } from "./bulkState";
import { watchTemplateHandOver } from "./templateHandOver";

const template: BulkTemplate = { id: "t1", name: "Sözleşme", pages: [], slots: [] };
const settle = async () => {
  for (let i = 0; i < 4; i += 1) await Promise.resolve();
};

let stop = () => {};
beforeEach(() => {
  resetBulk();
  navigationStore.set(initialNavState());
  nav.openBulk();
  nav.openTemplatesFromBulk();
});
afterEach(() => stop());

// The wizard's pane stays mounted behind the template editor: only a return
// to the bulk view with a handed-over template reads the list and takes it.
test.each([
  ["the editor's template, back in the bulk view", "t1", false, () => nav.openBulk(), 1, "t1"],
  ["no template handed over", "", false, () => nav.openBulk(), 0, null],
  ["a run going on", "t1", true, () => nav.openBulk(), 0, null],
  ["another view shown", "t1", false, () => nav.openPersons(), 0, null],
] as [string, string, boolean, () => void, number, string | null][])("%s", async (_, handed, signing, move, reads, chosen) => {
  const calls = recordCalls(() => [template]);
  patchBulk({ signing });
  stop = watchTemplateHandOver();
  setPendingTemplate(handed);
  move();
  await settle();
  expect(calls.filter((c) => c.cmd === "template_list")).toHaveLength(reads);
  expect(bulkStore.get().templateId).toBe(chosen);
});
