#pragma once

#include <string_view>

// The product's name, version and credits as the splash screen and the About box show them.
namespace app {

inline constexpr std::string_view kProductName = "Orvane Digital Dictation";
inline constexpr std::string_view kVersionLine = "Orvane v 3.00";
inline constexpr std::string_view kCreditsLine =
    "Written by the Orvane developers, with thanks to the authors and typists who tried it.";

}  // namespace app
