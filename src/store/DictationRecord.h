#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/Installation.h"

// The store operations behind the dictation commands. They work in the given user's folders
// and run on the main thread.
namespace store {

// Takes the next number from user.dat, advances it and writes the new info file (name
// "Dictation NNN", number, date). No audio or notes file is created. Numbers whose files are
// already on disk (a user.dat that lost its counter) are passed over, so nothing is
// overwritten. Returns 0 when user.dat or the info file cannot be written.
int32_t CreateDictation(const CurrentUserRecord& user);
// The default name of a new dictation: "Dictation %.3ld" of the number modulo 1000.
std::string DefaultDictationName(int32_t number);
// The next free number: the counter of user.dat, passing over numbers whose files are on
// disk; 0 when the numbers have run out.
int32_t PeekDictationNumber(const CurrentUserRecord& user);
// The next free number with the counter advanced past it; 0 when user.dat cannot be written.
int32_t TakeDictationNumber(const CurrentUserRecord& user);

[[nodiscard]] bool RenameDictation(const CurrentUserRecord& user, int32_t number,
                                   std::string_view name);
// `priority` is one of kPriorityHigh, kPriorityNormal, kPriorityLow.
[[nodiscard]] bool SetPriority(const CurrentUserRecord& user, int32_t number,
                               std::string_view priority);
// Deletes the audio, info and notes files; missing ones are fine.
void DeleteDictation(const CurrentUserRecord& user, int32_t number);

// The notes up to their terminating zero byte; empty when there is no readable notes file.
std::string LoadNotes(const CurrentUserRecord& user, int32_t number);
// Replaces the notes file atomically with the text and one zero byte.
[[nodiscard]] bool SaveNotes(const CurrentUserRecord& user, int32_t number, std::string_view text);

}  // namespace store
