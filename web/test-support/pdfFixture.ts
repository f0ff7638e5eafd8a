// Small generated PDFs for the browser scenarios and the benchmark: pages of
// given sizes and rotations, each with its number written on it, and any
// signature fields given for it.
export interface FixturePage {
  width: number;
  height: number;
  rotate?: number;
  signatureFields?: { name: string; rect: [number, number, number, number] }[];
}

export interface PageInfo {
  wm: number;
  hm: number;
  rotate: number;
  llx: number;
  lly: number;
  base_width: number;
  base_height: number;
}

export function makePdf(pages: FixturePage[]): Uint8Array {
  const objects: string[] = [];
  const add = (body: string) => objects.push(body) + 2; // objects 1 and 2 are the catalog and page tree
  const font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  const kids = pages.map((page, i) => {
    const text = `BT /F1 36 Tf 60 ${page.height - 100} Td (Sayfa ${i + 1}) Tj ET 0 0 1 RG 4 w 40 40 ${page.width - 80} ${page.height - 80} re S`;
    const content = add(`<< /Length ${text.length} >>\nstream\n${text}\nendstream`);
    const annots = (page.signatureFields ?? []).map((f) =>
      add(`<< /Type /Annot /Subtype /Widget /FT /Sig /F 4 /T (${f.name}) /Rect [${f.rect.join(" ")}] >>`),
    );
    return add(
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${page.width} ${page.height}] /Rotate ${page.rotate ?? 0} ` +
        `/Resources << /Font << /F1 ${font} 0 R >> >> /Contents ${content} 0 R ` +
        (annots.length > 0 ? `/Annots [${annots.map((a) => `${a} 0 R`).join(" ")}] ` : "") +
        ">>",
    );
  });
  const all = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    `<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(" ")}] /Count ${pages.length} >>`,
    ...objects,
  ];
  let out = "%PDF-1.7\n";
  const offsets: number[] = [];
  all.forEach((body, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${all.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) out += `${String(offset).padStart(10, "0")} 00000 n \n`;
  out += `trailer\n<< /Size ${all.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return new TextEncoder().encode(out);
}

// The page records the native side's open_pdf would give for these pages.
export function pageInfos(pages: FixturePage[]): PageInfo[] {
  return pages.map((page) => {
    const rotate = page.rotate ?? 0;
    const turned = rotate === 90 || rotate === 270;
    return {
      wm: page.width,
      hm: page.height,
      rotate,
      llx: 0,
      lly: 0,
      base_width: turned ? page.height : page.width,
      base_height: turned ? page.width : page.height,
    };
  });
}

export function openPdfReply(path: string, pages: FixturePage[]) {
  return { path, bytes_base64: Buffer.from(makePdf(pages)).toString("base64"), pages: pageInfos(pages) };
}
