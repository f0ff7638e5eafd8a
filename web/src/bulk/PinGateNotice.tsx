import type { PinGate } from "./bulkState";

export function PinGateNotice({ gate }: { gate: PinGate | null }) {
  if (gate === null || gate === "ok") return null;
  if (gate === "warn_low")
    return (
      <p className="bulk-warning" role="status">
        PIN deneme hakkınız azalıyor. İmzalamadan önce PIN'inizden emin olun.
      </p>
    );
  if (gate === "hard_stop_final_try")
    return (
      <p className="bulk-warning" role="alert">
        Son deneme hakkınız kaldı. Yanlış PIN token'ınızı kilitler.
      </p>
    );
  return (
    <p className="bulk-error" role="alert">
      Token kilitli. ESHS'nizden aldığınız PUK ile açmanız gerekiyor. Bu durumda imzalama yapılamaz.
    </p>
  );
}
