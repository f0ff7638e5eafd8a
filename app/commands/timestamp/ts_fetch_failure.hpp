#pragma once

#include <string>

#include "app/tsa_direct/direct_error.hpp"
#include "app/tsa_proxy/bt_fetch_error.hpp"

namespace kalvex::commands::timestamp {

// A signature timestamp that could not be fetched, as the sign command
// carries it to its audit entry and its refusal text.
struct TsFetchFailure {
  std::string code;
  std::string message_tr;

  static TsFetchFailure from_proxy(tsa_proxy::BtFetchError error) {
    return {std::string(error.code), std::move(error.message_tr)};
  }
  static TsFetchFailure from_direct(tsa_direct::DirectTsaError error) {
    return {std::string(error.code), std::move(error.message_tr)};
  }
};

}  // namespace kalvex::commands::timestamp
