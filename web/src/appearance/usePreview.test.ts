import { act, renderHook } from "@testing-library/react";
import { expect, test } from "vitest";
import { recordCalls, Rejection } from "../../test-support/wire";
import type { AppearancePolicy } from "../viewer/workspaceStore";
import { usePreview } from "./usePreview";

const policy: AppearancePolicy = { text_lines: [], layout: "image-left", image_ratio: 40, border: true };
const size = { widthPt: 200, heightPt: 80 };

// Only a base64 text becomes the preview's picture; whatever else the native
// side answers leaves no picture and shows the failed state.
test.each([
  ["a PNG in base64", "iVBORw0KGgo=", ["data:image/png;base64,iVBORw0KGgo="], false],
  ["null", null, [], true],
  ["an empty text", "", [], true],
  ["a text that is not base64", "<img src=x>", [], true],
  ["an object", { png: "iVBORw0KGgo=" }, [], true],
  ["a refusal", new Rejection("Önizleme oluşturulamadı"), [], true],
] as [string, unknown, string[], boolean][])("%s", async (_, answer, delivered, failed) => {
  recordCalls(() => answer);
  const shown: string[] = [];
  const onPreviewPng = (png: string) => shown.push(png);
  const { result } = renderHook(() => usePreview(policy, size, onPreviewPng));
  await act(() => result.current.run());
  expect(shown).toEqual(delivered);
  expect(result.current.failed).toBe(failed);
  expect(result.current.busy).toBe(false);
});
