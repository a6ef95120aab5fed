#include "setup/SetupResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitSetupQrc() {
    Q_INIT_RESOURCE(setup);
}

namespace setup {

void InitSetupResources() {
    static const bool done = (InitSetupQrc(), true);
    (void)done;
}

}  // namespace setup
