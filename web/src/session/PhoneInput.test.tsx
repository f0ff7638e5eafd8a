import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, test } from "vitest";
import { PhoneInput } from "./PhoneInput";

function Harness() {
  const [country, setCountry] = useState("TR");
  const [value, setValue] = useState("");
  return <PhoneInput country={country} onCountryChange={setCountry} value={value} onChange={setValue} />;
}

describe("PhoneInput", () => {
  test("options read flag, Turkish name and prefix; a country change regroups the typed digits", () => {
    render(<Harness />);
    const options = screen.getAllByRole("option").map((o) => o.textContent);
    expect(options).toHaveLength(35);
    expect(options.slice(0, 4)).toEqual(["🇹🇷 Türkiye +90", "🇺🇸 Amerika Birleşik Devletleri +1", "🇬🇧 Birleşik Krallık +44", "🇩🇪 Almanya +49"]);

    const field = screen.getByLabelText("Telefon numarası (+90)");
    expect(field.getAttribute("placeholder")).toBe("555 123 45 67");
    fireEvent.change(field, { target: { value: "0" } });
    expect(field).toHaveProperty("value", "");
    fireEvent.change(field, { target: { value: "5551234567" } });
    expect(field).toHaveProperty("value", "555 123 45 67");

    fireEvent.change(screen.getByLabelText("Ülke kodu"), { target: { value: "US" } });
    const us = screen.getByLabelText("Telefon numarası (+1)");
    expect(us).toHaveProperty("value", "555 123 456 7");
    expect(us.getAttribute("placeholder")).toBe("123 456 789");
  });
});
