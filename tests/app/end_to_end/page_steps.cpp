/*
 * Turns user actions on the page into WebDriver calls: locators built from visible or accessible
 * names, clicks that outwait passing obstacles, and waits on page state. The larger steps are made
 * of these and assume an order: start overlays closed, user signed in, document open, field drawn,
 * certificate chosen, then the PIN and the signed output. No state is kept here between calls;
 * what a step depends on is read from the page each time. The names are Turkish interface texts,
 * so a reworded label breaks the step that looks for it.
 */
#include "tests/app/end_to_end/page_steps.hpp"

#include <thread>

namespace kalvex::testing::steps {

namespace {

using namespace std::chrono_literals;

constexpr auto kShort = 10s;
// Token listing, signing and network round trips on a loaded machine.
constexpr auto kLong = 60s;

// XPath 1.0 literals have no escape character, so the text must not contain an apostrophe.
std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

// The comparison is with the whole text after trimming and collapsing spaces: "İmzala" does not
// match the button "İmzalamak için giriş yapın".
By button(std::string_view text) {
  return By::xpath("//button[normalize-space()=" + quoted(text) +
                   " or @aria-label=" + quoted(text) + "]");
}

// A prefix is enough for a label, so hint text after the name does no harm; the aria-label has to
// match in full.
By input(std::string_view label) {
  return By::xpath("//label[starts-with(normalize-space(), " + quoted(label) +
                   ")]//input | //input[@aria-label=" + quoted(label) + "]");
}

// Whether a click may succeed a moment later: a dialog that is closing still
// covers the element, or the element is not enabled yet.
static bool passing_obstacle(const WebDriverError& e) {
  // Both phrases are error codes of the WebDriver standard, looked for in the message. Any other
  // error counts as final.
  const std::string_view what = e.what();
  return what.find("element click intercepted") != std::string_view::npos ||
         what.find("element not interactable") != std::string_view::npos;
}

// Finds the element anew on each attempt, since the page may have replaced it meanwhile. The
// deadline is looked at after a failed attempt and find has its own wait, so a call can last
// longer than `within`.
void click(WebDriver& page, const By& by, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (true) {
    try {
      return page.click(page.find(by, within));
    } catch (const WebDriverError& e) {
      // Thrown again with the locator in front, as the driver's message alone may not say which
      // step failed.
      if (!passing_obstacle(e) || std::chrono::steady_clock::now() > deadline)
        throw WebDriverError("clicking " + by.value + ": " + e.what());
    }
    std::this_thread::sleep_for(100ms);
  }
}

// Makes a single attempt: unlike click, it does not wait for a covering dialog to go away.
void fill(WebDriver& page, const By& by, std::string_view text) {
  try {
    page.type(page.find(by, kShort), text);
  } catch (const WebDriverError& e) {
    throw WebDriverError("typing into " + by.value + ": " + e.what());
  }
}

// innerText leaves out text hidden by CSS, which textContent would include. The text travels as an
// argument, so quotes in it cannot break the script.
void wait_for_text(WebDriver& page, std::string_view text, std::chrono::milliseconds within) {
  page.wait_until("return document.body.innerText.includes(arguments[0]);", within,
                  std::string(text), WebDriver::Json::array({text}));
}

// The entry is searched for after the first click, and click's own wait gives the dropdown time to
// appear.
void choose_menu_item(WebDriver& page, std::string_view menu, std::string_view item) {
  click(page, By::xpath("//button[contains(@class,'menubar__title') and normalize-space()=" +
                        quoted(menu) + "]"));
  click(page, By::xpath("//button[@role='menuitem' and normalize-space()=" + quoted(item) + "]"));
}

// Clicks the "not now" of a start overlay when one is shown (the tour's
// "Atla", the driver set-up's close button named "Kapat", the error-report
// question's "Şimdilik Kapalı Kalsın"); says whether it did.
constexpr char kAnswerStartDialog[] = R"(
  const answer = [...document.querySelectorAll(".dialog button, .onboarding button")].find((b) =>
      ["Şimdilik Kapalı Kalsın", "Kapat", "Atla"].includes(b.textContent.trim()) ||
      b.getAttribute("aria-label") === "Kapat");
  if (answer) answer.click();
  return !!answer;)";

void close_start_overlays(WebDriver& page) {
  // Before the page is drawn there are no overlays either, and that would pass for quiet; hence
  // the wait for the side panel first.
  page.wait_until("return document.querySelector('.side-panel') !== null;", 30s, "the side panel");
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  // Each answered overlay restarts the 2 s: one answered 5 s into the loop means no return before
  // 7 s. The 60 s deadline ends the loop when overlays keep coming.
  auto quiet_since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - quiet_since < 2s) {
    if (std::chrono::steady_clock::now() > deadline)
      throw WebDriverError("a start dialog stays open");
    const bool answered = page.execute(kAnswerStartDialog).get<bool>();
    if (answered) quiet_since = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(200ms);
  }
}

void fill_sign_in(WebDriver& page, std::string_view email, std::string_view password) {
  // The longer wait is for the button that opens the dialog; the fields after it use the short
  // one.
  click(page, button("İmzalamak için giriş yapın"), kLong);
  fill(page, input("E-posta"), email);
  fill(page, input("Şifre"), password);
}

bool remember_me_ticked(WebDriver& page) {
  const std::string box = page.find(input("Beni hatırla"), kShort);
  // Reads the checked property, which follows the user's clicks; the HTML attribute of that name
  // gives just the initial state.
  return page
      .execute("return arguments[0].checked;", WebDriver::Json::array({WebDriver::reference(box)}))
      .get<bool>();
}

void submit_sign_in(WebDriver& page) {
  click(page, By::xpath("//form[@aria-label='Giriş formu']//button[@type='submit']"));
}

void sign_in(WebDriver& page, std::string_view email, std::string_view password) {
  fill_sign_in(page, email, password);
  submit_sign_in(page);
}

void wait_for_two_factor_form(WebDriver& page) {
  page.find(By::css("form[aria-label='İki adımlı doğrulama']"), kLong);
}

void enter_two_factor_code(WebDriver& page, std::string_view code) {
  fill(page,
       By::xpath("//form[@aria-label='İki adımlı doğrulama']"
                 "//label[starts-with(normalize-space(), 'Doğrulama kodu')]//input"),
       code);
  click(page, By::xpath("//form[@aria-label='İki adımlı doğrulama']//button[@type='submit']"));
}

void wait_until_signed_in(WebDriver& page) {
  // The three conditions have to hold together. A missing sign-in button alone would also be true
  // of a token panel that is not drawn yet, so the certificate list must be there too.
  page.wait_until(
      "return !document.querySelector('.dialog') &&"
      " !!document.querySelector(\"select[aria-label='Sertifika']\") &&"
      " ![...document.querySelectorAll('button')].some((b) => b.textContent.trim() ==="
      " 'İmzalamak için giriş yapın');",
      kLong, "the signed-in page");
}

void open_document_from_menu(WebDriver& page, int pages) {
  choose_menu_item(page, "Dosya", "Aç…");
  // Labels count from 1: for pages = 2 both "Sayfa 1" and "Sayfa 2" must appear, each with its own
  // wait. With 0 nothing is waited for.
  for (int i = 1; i <= pages; ++i)
    page.find(By::css("canvas[aria-label='Sayfa " + std::to_string(i) + "']"), kLong);
}

// Index 0 is the canvas labelled "Sayfa 1". It is scrolled to the middle first so that the drag's
// end points lie within the view; the drag spans 200 by 60.
void draw_field(WebDriver& page, int page_index) {
  const std::string canvas = page.find(
      By::css("canvas[aria-label='Sayfa " + std::to_string(page_index + 1) + "']"), kShort);
  page.execute("arguments[0].scrollIntoView({block: 'center'});",
               WebDriver::Json::array({WebDriver::reference(canvas)}));
  page.drag(canvas, -150, 60, 50, 120);
}

void choose_certificate(WebDriver& page, std::string_view thumbprint) {
  page.find(By::css("select[aria-label='Sertifika']"), kLong);
  // Options may arrive after the list itself, so the search is repeated until one matches. Case is
  // ignored because thumbprints are written in either case; no match becomes null, which keeps the
  // wait going.
  const auto option = page.wait_until(
      "return [...document.querySelectorAll(\"select[aria-label='Sertifika'] option\")]"
      ".find((o) => o.value.toLowerCase() === arguments[0].toLowerCase()) ?? null;",
      kLong, "the certificate in the token panel", WebDriver::Json::array({thumbprint}));
  page.click(WebDriver::element_of(option));
}

void choose_level(WebDriver& page, std::string_view label) {
  click(page, By::xpath("//*[@aria-label='İmza seviyesi']//label[normalize-space()=" +
                        quoted(label) + "]//input"));
}

void sign_with_pin(WebDriver& page, std::string_view pin) {
  // The dialog may still be open from an earlier PIN, and then the toolbar is left alone. Toolbar
  // and dialog each have a button named İmzala, so both searches are tied to their container.
  if (!page.exists(By::css(".pin-modal")))
    click(page, By::xpath("//*[@aria-label='Araç çubuğu']//button[@aria-label='İmzala']"));
  fill(page, By::css(".pin-modal__field input"), pin);
  click(page,
        By::xpath("//*[contains(@class,'dialog__actions')]//button[normalize-space()='İmzala']"));
}

// Takes whichever notice shows, an alert or a status; the caller has to judge by the text.
std::string pin_notice(WebDriver& page) {
  return page.text(
      page.find(By::css(".pin-modal [role='alert'], .pin-modal [role='status']"), kLong));
}

// Waits for one of two endings, so a refused PIN is reported at once instead of after the full
// wait. A refusal gives {refused: text}, success gives {refused: null}, and a bare null means
// neither has happened yet.
std::string open_signed_output(WebDriver& page) {
  // The signed panel, or the refusal the PIN dialog shows instead.
  const auto outcome = page.wait_until(
      "const refusal = document.querySelector('.pin-modal [role=\\'alert\\']');"
      "if (refusal) return {refused: refusal.textContent};"
      "return [...document.querySelectorAll('button')].some("
      "(b) => b.textContent.trim() === 'İmzalı Çıktıyı Aç') ? {refused: null} : null;",
      kLong, "the signed panel");
  // The type decides: a string is a refusal, even an empty one, while null means the signed panel
  // is there.
  if (outcome.at("refused").is_string())
    throw WebDriverError("signing refused: " + outcome.at("refused").get<std::string>());
  click(page, button("İmzalı Çıktıyı Aç"));
  // The source document's tab can still be active just after the click, so the title must contain
  // "_imzali": "sozlesme.pdf" is passed over, "sozlesme_imzali.pdf" is returned.
  return page
      .wait_until(
          "const tab = document.querySelector('.tabbar__tab--active .tabbar__title');"
          "return tab && tab.textContent.includes('_imzali') ? tab.textContent : null;",
          kLong, "the signed output's tab")
      .get<std::string>();
}

}  // namespace kalvex::testing::steps
