#pragma once

#include "base/bytes.hpp"

namespace kalvex::appearance {

// A fresh copy of the built-in emblem: a 1904 x 826 RGBA PNG on a transparent
// background (red seal with crescent and star, "e-imzalıdır" in red script
// with a flourish, a blue fountain pen), shown in the image band when the
// signer has no logo.
Bytes emblem_png();

// The same PNG as it is built into the program, without a copy.
ByteView emblem_png_view();

}  // namespace kalvex::appearance
