#pragma once

#include "ui/DialogHost.h"

namespace ui {

// Installs a dialog host for the life of this object, then puts the previous one back.
class ScopedDialogHost {
  public:
    explicit ScopedDialogHost(DialogHost& host) : m_previous(InstallDialogHost(&host)) {}
    ~ScopedDialogHost() { InstallDialogHost(m_previous); }
    ScopedDialogHost(const ScopedDialogHost&) = delete;
    ScopedDialogHost& operator=(const ScopedDialogHost&) = delete;

  private:
    DialogHost* m_previous;
};

}  // namespace ui
