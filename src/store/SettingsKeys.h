#pragma once

#include <cstdint>
#include <string_view>

// Every key of settings.ini (one per installation, in the data folder) and user.dat (one per
// user, in the user's folder) with its default, in one place.
namespace store {

struct IntKey {
    std::string_view section;
    std::string_view key;
    int32_t fallback;
};
struct BoolKey {
    std::string_view section;
    std::string_view key;
    bool fallback;
};
struct LevelKey {
    std::string_view section;
    std::string_view key;
    int8_t fallback;  // dB, −127 = off
};
struct TextKey {
    std::string_view section;
    std::string_view key;
};
// A counted list: "<list>count" and entry keys "<prefix><index><suffix>".
struct ListKey {
    std::string_view section;
    std::string_view list;
};

// Mixer input line values of "soundinchan" and "docksoundinchan".
inline constexpr int32_t kDeviceDefaultLine = -1;
inline constexpr int32_t kLineNotChosen = -2;

namespace settings_ini {
inline constexpr IntKey kCurrentUser{"settings", "currentuser", 0};
inline constexpr IntKey kSoundIn{"settings", "soundin", 0};
inline constexpr IntKey kSoundInChannel{"settings", "soundinchan", kLineNotChosen};
inline constexpr LevelKey kRecordVolume{"settings", "recordvolume", 0};
inline constexpr LevelKey kVoiceActivate{"settings", "voiceactivate", -15};
inline constexpr IntKey kSoundOutDevice{"settings", "soundoutdevice", 0};
inline constexpr LevelKey kSoundOutVolume{"settings", "soundoutvolume", 0};
inline constexpr IntKey kPlaySpeed{"settings", "playspeed", 1};  // 0 slow, 1 normal, 2 fast
inline constexpr TextKey kLoadFolder{"settings", "loadfolder"};
inline constexpr IntKey kDockSoundIn{"settings", "docksoundin", 0};
inline constexpr IntKey kDockSoundInChannel{"settings", "docksoundinchan", kLineNotChosen};
inline constexpr LevelKey kDockRecordVolume{"settings", "dockrecordvolume", 0};
inline constexpr LevelKey kDockActivate{"settings", "dockactivate", -15};
inline constexpr BoolKey kDockAutoSend{"settings", "dockautosend", false};

inline constexpr IntKey kControlPort{"control", "port", 0};
// "control1" … "control4": control command index for button or pedal 1 … 4.
inline constexpr std::string_view kControlSection = "control";
inline constexpr std::string_view kControlButtonPrefix = "control";
inline constexpr int32_t kControlButtons = 4;

// System-wide hot keys: "keycount", then "key<N>", "key<N>mod" and "command<N>".
inline constexpr ListKey kHotKeys{"keys", "key"};
inline constexpr std::string_view kHotKeyPrefix = "key";
inline constexpr std::string_view kHotKeyModifierSuffix = "mod";
inline constexpr std::string_view kHotKeyCommandPrefix = "command";

inline constexpr BoolKey kUseMapi{"email", "usemapi", true};
inline constexpr TextKey kMailHost{"email", "mailhost"};
// The secure connection and the login to the mail host; the password lives in a file of its
// own, readable by the account only.
inline constexpr BoolKey kMailUseTls{"email", "usetls", false};
inline constexpr TextKey kMailUser{"email", "mailuser"};

// The installation's users: "count" (an absent list is one entry, user 0) and "user<N>".
inline constexpr IntKey kUserCount{"users", "count", 1};
inline constexpr std::string_view kUsersSection = "users";
inline constexpr std::string_view kUserPrefix = "user";
}  // namespace settings_ini

namespace user_dat {
inline constexpr TextKey kName{"user", "name"};
inline constexpr TextKey kEmail{"user", "email"};
inline constexpr TextKey kCompany{"user", "company"};
inline constexpr TextKey kPhone{"user", "phone"};
inline constexpr TextKey kCell{"user", "cell"};
inline constexpr TextKey kFax{"user", "fax"};
inline constexpr TextKey kAddress1{"user", "address1"};
inline constexpr TextKey kAddress2{"user", "address2"};
inline constexpr TextKey kAddress3{"user", "address3"};
inline constexpr TextKey kAddress4{"user", "address4"};

inline constexpr IntKey kNextNumber{"settings", "number", 1};
inline constexpr IntKey kSampleRate{"settings", "samplerate", 8000};
inline constexpr IntKey kSendCount{"settings", "sendcount", 0};
inline constexpr IntKey kSendDefault{"settings", "senddefault", 0};
}  // namespace user_dat

// Registry values: the machine's folders and this account's current user.
namespace registry_keys {
inline constexpr std::string_view kFolders = "Software\\Brellum\\Orvane\\CurrentVersion\\Folders";
inline constexpr std::string_view kDataFiles = "DataFiles";
inline constexpr std::string_view kProgramFiles = "ProgramFiles";
inline constexpr std::string_view kCurrentVersion = "Software\\Brellum\\Orvane\\CurrentVersion";
inline constexpr std::string_view kCurrentUser = "CurrentUser";
// Where the account's main window was and how large (account scope, kCurrentVersion): the
// window system's own description of it, as text.
inline constexpr std::string_view kWindowPlacement = "WindowPlacement";
}  // namespace registry_keys

}  // namespace store
