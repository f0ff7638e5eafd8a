#pragma once

#include <string_view>
#include <utility>

#include "core/pades/error.hpp"
#include "platform/asn1/der.hpp"

namespace kalvex::pades {

// A DER result, or PadesError::Cms "<step>: <codec text>".
template <class T>
Result<T> der_step(std::string_view step, asn1::Result<T> result) {
  if (!result)
    return std::unexpected(PadesError::cms(std::string(step) + ": " + result.error().text));
  return std::move(*result);
}

}  // namespace kalvex::pades
