// A file or folder name on one line, cut with an ellipsis, whole in its tooltip.
export function FileNameLine({ name, title }: { name: string | null; title?: string }) {
  if (name === null) return null;
  return (
    <p className="file-name-line" title={title ?? name}>
      {name}
    </p>
  );
}
