#pragma once

#include <string>
#include <string_view>

namespace store {

// Why a file of the store could not be written, created or removed, as a sentence for the
// author: "The disk is full.", "The dictation folder is read-only.", ... `error` is the errno
// of the failure (0 when unknown: then a sentence that names no cause); `folder` names the
// folder the file lives in, as the sentence should call it.
std::string StorageErrorText(int error, std::string_view folder = "dictation folder");

}  // namespace store
