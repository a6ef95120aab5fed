#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/Installation.h"

// The store operations behind the dictation commands. They work in the given user's folders
// and run on the main thread. Rename, priority, delete and notes take an optional `error`,
// which receives the errno of a failure (ENOSPC, EROFS, ...; 0 when the cause is unknown) for
// the author's message (StorageErrorText); it is left alone on success.
namespace store {

// Dictation numbers are 1 … this (the counter then holds the next one).
inline constexpr int32_t kMaxDictationNumber = INT32_MAX - 1;

// Why a new dictation got no number. Plain values, so it can travel between processes.
struct NumberProblem {
    enum Kind {
        kNone,
        kUsedUp,      // the counter is at its limit, or every number up to it is claimed
        kUnreadable,  // a Current or Sent folder could not be read: its claims are unknown
        kNotStored,   // user.dat or the new info file could not be written
    };
    enum Place { kNowhere, kCurrentFolder, kSentFolder, kUserFile, kInfoFile };
    Kind kind = kNone;
    Place place = kNowhere;  // the folder or file concerned
    int error = 0;           // errno, for kUnreadable and kNotStored
};
// What the author is told.
std::string DescribeNumberProblem(const NumberProblem& problem);

// The default name of a new dictation: "Dictation %.3ld" of the number modulo 1000.
std::string DefaultDictationName(int32_t number);
// Takes the next number from user.dat, advances it and writes the new info file (name
// `nameFor(number)`, number, date). No audio or notes file is created. Numbers already claimed
// are passed over (see PeekDictationNumber), so nothing is overwritten or hidden. Returns 0,
// and says why in `problem` when given, when no number can be had or a file not written.
int32_t CreateDictation(const CurrentUserRecord& user, NumberProblem* problem = nullptr,
                        std::string (*nameFor)(int32_t number) = DefaultDictationName);
// The next free number: the counter of user.dat, passing over every number that a file in
// the Current or Sent folder claims by its name ("NNNNNNNN.*") or, for an info file, by its
// "number" key. 0 (and why, in `problem`) when the numbers have run out or a folder cannot
// be read, since a number its files claim could then be given again.
int32_t PeekDictationNumber(const CurrentUserRecord& user, NumberProblem* problem = nullptr);
// The next free number with the counter advanced past it; 0 as above, or when user.dat
// cannot be written.
int32_t TakeDictationNumber(const CurrentUserRecord& user, NumberProblem* problem = nullptr);

[[nodiscard]] bool RenameDictation(const CurrentUserRecord& user, int32_t number,
                                   std::string_view name, int* error = nullptr);
// `priority` is one of kPriorityHigh, kPriorityNormal, kPriorityLow.
[[nodiscard]] bool SetPriority(const CurrentUserRecord& user, int32_t number,
                               std::string_view priority, int* error = nullptr);
// Deletes the audio, info and notes files; missing ones are fine. False when a file is still
// there: the folder would not let it go. The info file goes last, so a dictation that could
// not be deleted whole stays listed.
[[nodiscard]] bool DeleteDictation(const CurrentUserRecord& user, int32_t number,
                                   int* error = nullptr);

// The notes up to their terminating zero byte; empty when there is no readable notes file.
std::string LoadNotes(const CurrentUserRecord& user, int32_t number);
// Replaces the notes file atomically with the text and one zero byte.
[[nodiscard]] bool SaveNotes(const CurrentUserRecord& user, int32_t number, std::string_view text,
                             int* error = nullptr);

}  // namespace store
