#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/webdriver.hpp"

// What a user does on the page, step by step, through WebDriver: each step
// waits for what it acts on and throws WebDriverError when it never comes.
namespace kalvex::testing::steps {

// A button by its visible text or its accessible label.
By button(std::string_view text);
// An input inside the <label> whose text begins with `label`, or one
// carrying that accessible label.
By input(std::string_view label);

void click(WebDriver& page, const By& by,
           std::chrono::milliseconds within = std::chrono::seconds(10));
void fill(WebDriver& page, const By& by, std::string_view text);

// Waits until the page shows `text` where the user can see it.
void wait_for_text(WebDriver& page, std::string_view text,
                   std::chrono::milliseconds within = std::chrono::seconds(20));
// Opens `menu` of the page's menu bar and clicks its `item`.
void choose_menu_item(WebDriver& page, std::string_view menu, std::string_view item);

// A first start shows the introduction tour, then the driver set-up when it
// finds no card software; a later start may ask about error reports. Each is
// answered "not now" until none has shown for two seconds.
void close_start_overlays(WebDriver& page);
// Opens the login dialog from the PIN panel and types the credentials.
void fill_sign_in(WebDriver& page, std::string_view email, std::string_view password);
// Whether the login dialog's "Beni hatırla" is ticked.
bool remember_me_ticked(WebDriver& page);
void submit_sign_in(WebDriver& page);
// Both of the above: a sign-in with the dialog's defaults.
void sign_in(WebDriver& page, std::string_view email, std::string_view password);
// Waits for the login dialog to ask for the second factor.
void wait_for_two_factor_form(WebDriver& page);
// Types the second factor's code into the login dialog and confirms it.
void enter_two_factor_code(WebDriver& page, std::string_view code);
// Waits until the page shows a signed-in user: the login dialog gone and
// the token panel without its sign-in button.
void wait_until_signed_in(WebDriver& page);
// "Dosya > Aç…", the native dialog answered by the test's hook; waits for
// the document's pages.
void open_document_from_menu(WebDriver& page, int pages);
// Draws a signature field on the page (0-based) by dragging across it.
void draw_field(WebDriver& page, int page_index);
// Picks the certificate with this SHA-256 thumbprint in the token panel.
void choose_certificate(WebDriver& page, std::string_view thumbprint);
// Picks the signature level by its label ("Yalnız imza", ...).
void choose_level(WebDriver& page, std::string_view label);
// Opens the PIN dialog from the toolbar, types the PIN and presses İmzala.
void sign_with_pin(WebDriver& page, std::string_view pin);
// The text of the PIN dialog's notice once one shows.
std::string pin_notice(WebDriver& page);
// Waits for the signed panel and opens the output as the user does; gives
// the active tab's title.
std::string open_signed_output(WebDriver& page);

}  // namespace kalvex::testing::steps
