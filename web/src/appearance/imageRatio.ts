// The share of a signature field given to the image band, in whole per cent.
export const kMinImageRatio = 10;
export const kMaxImageRatio = 70;

export function clampImageRatio(value: number): number {
  return Math.min(kMaxImageRatio, Math.max(kMinImageRatio, Math.round(value)));
}
