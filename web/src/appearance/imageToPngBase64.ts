// A chosen picture reduced to a small PNG in the page before it is stored.
export const kLogoLongestSide = 256;

export function scaledSize(width: number, height: number, longest: number): { width: number; height: number } {
  const s = Math.max(width, height);
  const scale = s > longest ? longest / s : 1;
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

export async function imageToPngBase64(file: Blob, longest = kLogoLongestSide): Promise<string> {
  const bitmap = await createImageBitmap(file);
  try {
    const size = scaledSize(bitmap.width, bitmap.height, longest);
    const canvas = document.createElement("canvas");
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext("2d");
    if (!context) throw new Error("2D çizim bağlamı oluşturulamadı");
    context.drawImage(bitmap, 0, 0, size.width, size.height);
    const url = canvas.toDataURL("image/png");
    const comma = url.indexOf(",");
    if (comma < 0) throw new Error("Görsel PNG'ye kodlanamadı");
    return url.slice(comma + 1);
  } finally {
    bitmap.close();
  }
}
