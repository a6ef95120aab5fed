#pragma once

namespace platform {

// Scheduling priorities, best effort: raising one usually needs privileges, and a refusal is
// ignored.

// The calling thread's kernel id.
int CurrentThreadId();
// Gives a thread a priority relative to the process's normal one (−2 lowest … +2 highest).
void SetThreadPriority(int threadId, int relative);
// Raises the whole process above normal, as the dictation program asks for at start-up.
void RaiseProcessPriority();

}  // namespace platform
