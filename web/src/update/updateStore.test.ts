import { beforeEach, describe, expect, test, vi } from "vitest";
import { Rejection, type SentCall } from "../../test-support/wire";

// Each case starts from a fresh page: new modules, so a new store with its
// dismissed flag clear, and the bridge and navigation that go with it.
let u: typeof import("./updateStore");
let deliver: typeof import("../ipc/bridge").deliver;
let navigationStore: typeof import("../nav/navigation").navigationStore;
beforeEach(async () => {
  vi.resetModules();
  u = await import("./updateStore");
  deliver = (await import("../ipc/bridge")).deliver;
  navigationStore = (await import("../nav/navigation")).navigationStore;
});

const kAvailable = { status: "available", version: "0.4.0", notes: "Yenilikler", date: "2025-03-07T10:00:00Z" };
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

// Answers every command by name; a command with no answer stays held until
// the test delivers its answer.
function answering(answers: Record<string, unknown>) {
  const held: SentCall[] = [];
  const sent: SentCall[] = [];
  window.__KALVEX_MOCK__ = {
    postMessage(text: string) {
      const call = JSON.parse(text) as SentCall;
      sent.push(call);
      const v = call.cmd === "plugin:event|listen" ? 1 : answers[call.cmd];
      if (!(call.cmd in answers) && call.cmd !== "plugin:event|listen") {
        held.push(call);
        return;
      }
      queueMicrotask(() =>
        deliver(v instanceof Rejection ? { t: "r", id: call.id, ok: false, v: v.value } : { t: "r", id: call.id, ok: true, v }),
      );
    },
  };
  return { sent, held };
}

const dialog = async () => navigationStore.get().dialog.kind;
const progress = (downloaded: number, total: number | null) => deliver({ t: "ev", name: "update://progress", v: { downloaded, total } });

describe("checks", () => {
  test.each([
    [{ status: "up_to_date" }, { kind: "up_to_date" }],
    [kAvailable, { kind: "available", version: "0.4.0", notes: "Yenilikler", date: "2025-03-07T10:00:00Z" }],
    [{ status: "error", message: "Sunucuya ulaşılamadı." }, { kind: "error", message: "Sunucuya ulaşılamadı." }],
    [new Rejection("zaman aşımı"), { kind: "error", message: "Güncelleme denetlenemedi: zaman aşımı" }],
  ])("a menu check answered %j opens the dialog in %j", async (answer, state) => {
    answering({ check_for_update: answer });
    await u.manualUpdateCheck();
    expect([u.updateStore.get(), await dialog()]).toEqual([state, "update"]);
  });

  test("closing holds back only the silent check", async () => {
    const { sent } = answering({ check_for_update: kAvailable });
    await u.silentUpdateCheck();
    expect(u.updateStore.get().kind).toBe("available");
    u.closeUpdateDialog();
    expect([u.updateStore.get().kind, await dialog()]).toEqual(["idle", "none"]);
    await u.silentUpdateCheck();
    expect(sent.filter((c) => c.cmd === "check_for_update")).toHaveLength(1);
    expect(await dialog()).toBe("none");
    await u.manualUpdateCheck();
    expect([u.updateStore.get().kind, await dialog()]).toEqual(["available", "update"]);
  });

  test("a silent check ignores anything but an available update, and one dismissed while it ran", async () => {
    answering({ check_for_update: new Rejection("ağ yok") });
    await u.silentUpdateCheck();
    expect([u.updateStore.get().kind, await dialog()]).toEqual(["idle", "none"]);
    const { held } = answering({});
    const running = u.silentUpdateCheck();
    await flush();
    u.closeUpdateDialog();
    deliver({ t: "r", id: held[0]!.id, ok: true, v: kAvailable });
    await running;
    expect([u.updateStore.get().kind, await dialog()]).toEqual(["idle", "none"]);
  });
});

describe("installing", () => {
  async function startInstall(answers: Record<string, unknown> = {}) {
    const calls = answering({ check_for_update: kAvailable, ...answers });
    await u.manualUpdateCheck();
    const done = u.downloadAndInstall();
    await flush();
    return { ...calls, done };
  }

  test("progress while downloading, then events after the install settled change nothing", async () => {
    const { held, done } = await startInstall();
    progress(5_242_880, 10_485_760);
    expect(u.updateStore.get()).toEqual({ kind: "downloading", version: "0.4.0", downloaded: 5_242_880, total: 10_485_760 });
    deliver({ t: "r", id: held.find((c) => c.cmd === "install_update")!.id, ok: true, v: null });
    await done;
    progress(10_485_760, 10_485_760);
    expect(u.updateStore.get()).toEqual({ kind: "installed", version: "0.4.0" });
  });

  test.each([
    [null, { kind: "installed", version: "0.4.0" }],
    [{ opened: "/tmp/kalvex_0.4.0_amd64.deb" }, { kind: "handed_off", version: "0.4.0", path: "/tmp/kalvex_0.4.0_amd64.deb" }],
    [new Rejection("İmza doğrulanamadı."), { kind: "error", message: "Güncelleme yüklenemedi: İmza doğrulanamadı." }],
    [new Rejection("Güncelleme yüklenemedi (imza geçersiz)."), { kind: "error", message: "Güncelleme yüklenemedi (imza geçersiz)." }],
  ])("install_update answered %j ends in %j", async (answer, state) => {
    const { done } = await startInstall({ install_update: answer });
    await done;
    expect(u.updateStore.get()).toEqual(state);
  });

  test("while busy nothing closes the dialog and no check replaces the state", async () => {
    const { held, sent, done } = await startInstall();
    u.closeUpdateDialog();
    await u.manualUpdateCheck();
    u.showAvailableUpdate({ version: "0.5.0", notes: null, date: null });
    expect([u.updateStore.get().kind, await dialog()]).toEqual(["downloading", "update"]);
    expect(sent.filter((c) => c.cmd === "check_for_update")).toHaveLength(1);
    deliver({ t: "r", id: held.find((c) => c.cmd === "install_update")!.id, ok: true, v: null });
    await done;

    const restart = u.restartNow();
    u.closeUpdateDialog();
    expect([u.updateStore.get().kind, await dialog()]).toEqual(["restarting", "update"]);
    deliver({ t: "r", id: held.find((c) => c.cmd === "restart_app")!.id, ok: false, v: "izin yok" });
    await restart;
    expect(u.updateStore.get()).toEqual({ kind: "error", message: "Uygulama yeniden başlatılamadı: izin yok. Uygulamayı kapatıp yeniden açın." });
  });
});
