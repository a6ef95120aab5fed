#include "store/StorageError.h"

#include <cerrno>
#include <cstring>

namespace store {

std::string StorageErrorText(int error, std::string_view folder) {
    const std::string the = "The " + std::string(folder);
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "The disk is full.";
        case EROFS:
        case EACCES:
        case EPERM:
            return the + " is read-only.";
        case ENOENT:
        case ENOTDIR:
            return the + " is missing.";
        case EOVERFLOW:
            return "No dictation number is free: the dictation counter is at its limit.";
        case 0:
            return "The file could not be written.";
        default:
            return "The file could not be written: " + std::string(std::strerror(error)) + ".";
    }
}

}  // namespace store
