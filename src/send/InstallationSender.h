#pragma once

#include <memory>

#include "send/RecipientSender.h"
#include "store/Installation.h"

namespace send {

// The sender the program and orvane-tool use: every delivery method this build has, set up
// from the installation's settings. The installation must outlive it.
std::unique_ptr<RecipientSender> CreateInstallationSender(const store::Installation& installation);

}  // namespace send
