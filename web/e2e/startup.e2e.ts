import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type Harness } from "../test-support/browser";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

describe("start-up", () => {
  test("app_ready is the first command and the page renders under the policy", async () => {
    const app = await openApp(harness, []);
    await app.page.getByRole("menubar", { name: "Uygulama menüsü" }).waitFor();
    const commands = await app.commands();
    expect(commands[0]).toBe("app_ready");
    expect(app.consoleErrors).toEqual([]);
    await app.screenshot("home-empty");
  });
});
