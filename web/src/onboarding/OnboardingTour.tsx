// The first-start tour: five slides; "Atla", Escape and the last slide's
// button all finish it. A click on the backdrop does nothing.
import { useRef, useState } from "react";
import { useDialogFocusTrap } from "../lib/dialogFocusTrap";
import { Illustration } from "./illustrations";
import { finishOnboarding } from "./onboardingStore";

const kSlides = [
  {
    key: "welcome",
    title: "Kalvex Masaüstü'ne hoş geldiniz",
    body: "Belgelerinizi bu bilgisayarda, güvenle nitelikli dijital imzayla imzalayın ve doğrulayın. Kısa bir tanıtımla başlayalım.",
  },
  {
    key: "token",
    title: "USB token ile nitelikli imza",
    body: "E-imza kartınızı (USB token / akıllı kart) takın, sertifikanızı seçin ve belgenizi PAdES standardında imzalayın. PIN'iniz bu cihazdan dışarı çıkmaz.",
  },
  {
    key: "bulk",
    title: "Toplu imza ve şablonlar",
    body: "Çok sayıda belgeyi tek akışta imzalayın. İmza alanı ve rol şablonları hazırlayıp tekrar tekrar kullanın; PIN'i bir kez girin, sıra sizde tamamlansın.",
  },
  {
    key: "verify",
    title: "Çevrimdışı belge doğrulama",
    body: "İmzalı bir belgenin geçerliliğini, sertifika zincirini ve zaman damgasını internetsiz doğrulayın. Belgeleriniz bilgisayarınızdan hiçbir yere gönderilmez.",
  },
  {
    key: "security",
    title: "Tasarımdan gelen güvenlik",
    body: "Belge içeriği ve PIN yerelde kalır; uygulama yalnızca imzalı, doğrulanmış güncellemeleri kurar. Gizliliğiniz varsayılan olarak korunur.",
  },
];

export function OnboardingTour() {
  const [index, setIndex] = useState(0);
  const box = useRef<HTMLDivElement>(null);
  useDialogFocusTrap(box, finishOnboarding);
  const slide = kSlides[index]!;
  const last = index === kSlides.length - 1;
  return (
    <div className="onboarding__backdrop">
      <div ref={box} className="onboarding" role="dialog" aria-modal="true" aria-label="Kalvex Masaüstü tanıtımı">
        <button type="button" className="onboarding__skip" onClick={finishOnboarding}>
          Atla
        </button>
        <div className="onboarding__stage">
          <div className="onboarding__slide" key={slide.key}>
            <Illustration name={slide.key} />
            <h2 className="onboarding__title">{slide.title}</h2>
            <p className="onboarding__body">{slide.body}</p>
          </div>
        </div>
        <div className="onboarding__nav">
          <button
            type="button"
            className="onboarding__btn onboarding__btn--ghost"
            disabled={index === 0}
            onClick={() => setIndex((i) => Math.max(0, i - 1))}
          >
            Geri
          </button>
          <div className="onboarding__dots" aria-hidden="true">
            {kSlides.map((s, i) => (
              <span key={s.key} className={`onboarding__dot${i === index ? " onboarding__dot--active" : ""}`} />
            ))}
          </div>
          <span className="onboarding__stepcount">
            Adım {index + 1} / {kSlides.length}
          </span>
          <button
            type="button"
            className="onboarding__btn"
            onClick={last ? finishOnboarding : () => setIndex((i) => Math.min(kSlides.length - 1, i + 1))}
          >
            {last ? "Başlayalım" : "İleri"}
          </button>
        </div>
      </div>
    </div>
  );
}
