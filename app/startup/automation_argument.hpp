#pragma once

#include <optional>

#include "app/context/application_context.hpp"
#include "platform/shell/shell.hpp"

namespace kalvex::startup {

// "--automation" among the arguments of a build with the test hooks: the
// shell then lets WebKitWebDriver drive the main window, telling it the
// product's name and version. Without the hooks the argument does nothing.
std::optional<shell::ShellSettings::Automation> automation_requested(
    int argc, char** argv, const context::ApplicationContext& context);

}  // namespace kalvex::startup
