import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, test } from "vitest";
import { docTimestamp, indeterminate, report, signature } from "../../test-support/verificationFixtures";
import { SignatureDetailDialog } from "./SignatureDetailDialog";
import { adoptVerification, resetVerification, showSignatureDetail, type DetailTarget } from "./verificationStore";
import type { VerifyReport } from "./report";

afterEach(() => resetVerification());

function show(body: VerifyReport, target: DetailTarget) {
  adoptVerification("/ev/belge.pdf", body);
  showSignatureDetail(target);
  render(<SignatureDetailDialog />);
}

// The blocks shown at once, and those behind the disclosure.
function blocks() {
  const titles = (selector: string) => [...document.querySelectorAll(selector)].map((b) => b.getAttribute("aria-label"));
  return { primary: titles(".sig-detail > .sig-block"), others: titles(".sig-detail__others .sig-block") };
}

describe("signature detail window", () => {
  const mixed = report([signature({ signer_cn: "Ayşe" }), docTimestamp({ signer_cn: "Damga" }), indeterminate({ signer_cn: "Ali" })]);

  test.each([
    ["all: the signatures, the rest behind the disclosure", mixed, "all" as const, "Belgedeki imzalar", ["Ayşe", "Ali"], ["Damga"]],
    ["one: that entry, all the rest behind the disclosure", mixed, 1, "İmza Ayrıntıları", ["Damga"], ["Ayşe", "Ali"]],
    ["all with timestamps only: no block outside the disclosure", report([docTimestamp({ signer_cn: "D1" }), docTimestamp({ signer_cn: "D2" })]), "all" as const, "Belgedeki imzalar", [], ["D1", "D2"]],
    ["one signature alone: no disclosure", report([signature({ signer_cn: "Tek" })]), 0, "İmza Ayrıntıları", ["Tek"], []],
  ])("%s", (_, body, target, title, primary, others) => {
    show(body, target);
    expect(screen.getByRole("dialog", { name: title })).toBeTruthy();
    expect(blocks()).toEqual({ primary, others });
    const summary = document.querySelector("summary")?.textContent ?? null;
    expect(summary).toBe(others.length > 0 ? `Belgedeki diğer kayıtlar (${others.length}) — zaman damgası, mühür ve diğer imzalar` : null);
    expect(document.activeElement?.textContent).toBe("Kapat");
    expect(screen.queryAllByText(/^Tıkladığınız imza alanının/).length).toBe(target === "all" ? 1 : 0);
  });

  test.each([
    ["an index past the report", report([signature()]), 3],
    ["a report without entries", report([]), "all" as const],
  ])("nothing for %s", (_, body, target) => {
    show(body, target);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  test("the window goes when the store closes the detail", () => {
    show(mixed, 0);
    act(() => resetVerification());
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
