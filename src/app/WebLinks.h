#pragma once

#include <array>
#include <string_view>

namespace app {

// The web pages behind the help menu's "Internet Resources" submenu (commands 9010 … 9022),
// in menu order. A link that starts a group is preceded by a separator.
struct WebLink {
    int id;
    std::string_view text;
    std::string_view address;
    bool startsGroup;
};

inline constexpr std::array<WebLink, 13> kWebLinks = {{
    {9010, "Orvane Home Page", "https://orvane.example/", false},
    {9011, "Support and Questions", "https://orvane.example/support", false},
    {9012, "Check for Updates", "https://orvane.example/download", false},
    {9013, "Tips for Clear Dictation", "https://orvane.example/tips", false},
    {9014, "Contact Us", "https://orvane.example/contact", false},
    {9015, "Foot Pedals", "https://orvane.example/hardware/pedals", true},
    {9016, "Hand Units", "https://orvane.example/hardware/hand-units", false},
    {9017, "Headsets and Microphones", "https://orvane.example/hardware/headsets", false},
    {9018, "Portable Recorders", "https://orvane.example/hardware/portables", false},
    {9019, "Find a Typist", "https://orvane.example/typists/find", true},
    {9020, "Become a Typist", "https://orvane.example/typists/join", false},
    {9021, "Transcription Software", "https://orvane.example/typists/software", false},
    {9022, "Secure Sending Explained", "https://orvane.example/typists/security", false},
}};

}  // namespace app
