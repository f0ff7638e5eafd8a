// Holds a sign-worker session the way the application does, until it is
// killed: for tests that the token is logged out when the application dies.
// Usage: session-holder MODULE CKAID_HEX, the PIN on standard input; prints
// "begun" once logged in, or the error and exits with 1.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "base/hex.hpp"
#include "core/worker/held_session.hpp"

int main(int argc, char** argv) {
  using namespace kalvex;
  if (argc != 3) return 2;
  std::string pin_text;
  std::getline(std::cin, pin_text);
  const SecretBuffer pin = SecretBuffer::take(std::move(pin_text));
  const auto ckaid = hex::decode(argv[2]);
  if (!ckaid) return 2;
  auto session = worker::HeldSession::begin(argv[1], *ckaid, pin);
  if (!session) {
    std::printf("%s\n", pkcs11::display(session.error()).c_str());
    return 1;
  }
  std::printf("begun\n");
  std::fflush(stdout);
  for (;;) ::pause();
}
