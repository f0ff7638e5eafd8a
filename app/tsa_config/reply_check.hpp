#pragma once

#include "base/bytes.hpp"

namespace kalvex::tsa_config {

inline constexpr const char* kReplyNotBinding =
    "Zaman damgası yanıtı doğrulanamadı: gönderilen özete ait değil veya imzası geçersiz.";

// Whether the token of a TimeStampResp (PKIStatus 0 or 1) binds `digest`, the
// SHA-256 that was sent, under a signature of its own authority: the check
// the signing engine applies before embedding a timestamp. Anyone on the path
// to a plain-HTTP authority could otherwise plant a token over other data.
bool reply_binds(ByteView tsr, ByteView digest);

}  // namespace kalvex::tsa_config
