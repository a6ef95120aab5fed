#pragma once

#include <cstdint>

#include "TestFolder.h"
#include "platform/Registry.h"
#include "store/Installation.h"

namespace testing_support {

// An installation whose data folder is `folder`, with the settings file and the three
// registry files in it, used by user `user`.
inline store::Installation InstallationIn(const TestFolder& folder, uint32_t user = 1) {
    return store::Installation{
        folder.Path(), folder.Path("settings.ini"),
        platform::Registry(
            {folder.Path("machine.ini"), folder.Path("fallback.ini"), folder.Path("account.ini")}),
        store::UserRecordFor(folder.Path(), user)};
}

}  // namespace testing_support
