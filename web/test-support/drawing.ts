// Pointer gestures on the first page's placement or slot layer, in page fractions.
import type { AppPage } from "./browser";

export async function layerOrigin(app: AppPage, layer = "Alan yerleştirme katmanı") {
  const box = (await app.page.getByRole("application", { name: layer }).first().boundingBox())!;
  return { x: box.x, y: box.y, width: box.width, height: box.height };
}

export async function drag(app: AppPage, from: [number, number], to: [number, number], layer?: string) {
  const o = await layerOrigin(app, layer);
  await app.page.mouse.move(o.x + from[0] * o.width, o.y + from[1] * o.height);
  await app.page.mouse.down();
  await app.page.mouse.move(o.x + to[0] * o.width, o.y + to[1] * o.height, { steps: 4 });
  await app.page.mouse.up();
}
