#pragma once

#include <array>
#include <string_view>

namespace app {

// The tips the main window's info line shows in turn, one every five seconds; after the last
// it shows the user's name and starts again. Each fits the 210-unit line in one row.
inline constexpr std::array<std::string_view, 11> kInfoTexts = {
    "Press F5 to record, F9 to play, Escape to stop.",
    "Ctrl+N starts a new dictation; Ctrl+S sends it.",
    "Hold F7 or F8 to rewind or fast forward while listening.",
    "Press Ins to record into a dictation instead of over it.",
    "F10, F11 and F12 play at normal, slow and fast speed.",
    "Notes are saved seven seconds after you stop typing.",
    "Press F2 to give the selected dictation a name of its own.",
    "Right-click a dictation to set its priority.",
    "Ctrl+W shows how far the typist has got with sent work.",
    "Ctrl+D transfers dictations from a portable recorder.",
    "Click here for help and news on the web.",
};

}  // namespace app
