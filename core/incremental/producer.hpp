#pragma once

#include <optional>
#include <string>

namespace kalvex::incremental {

// The program that writes signature dictionaries, named in their /Prop_Build.
struct Producer {
  std::string name;
  std::string version;
};

// Sets the process-wide producer once, at start-up before any signing; later
// calls change nothing and answer false.
bool set_producer(Producer producer);
// The producer, or none when start-up never set it.
const std::optional<Producer>& producer();

}  // namespace kalvex::incremental
