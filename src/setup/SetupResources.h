#pragma once

// The setup's compiled-in files (the licence terms, the welcome pages' texts and picture),
// registered once before the first use. Main thread.
namespace setup {

void InitSetupResources();

}  // namespace setup
