#pragma once

#include <string>

#include "ui/LPropertyPage.h"

namespace ui {
struct DialogTemplate;
}

namespace app {

// The "Keys" page of the Settings sheet (template 1): the system-wide hot keys, one line each
// (key text, two spaces, the command), with Add..., Remove and Change.... Every change is
// written to the settings file at once by the dialogs it opens; the sheet's OK and Cancel
// write nothing. Where hot keys cannot work in this session a line says why.
class KeysPage : public ui::LPropertyPage {
  public:
    static constexpr int kTemplateId = 1;
    static constexpr int kListId = 101;
    static constexpr int kAddId = 102;
    static constexpr int kRemoveId = 103;
    static constexpr int kChangeId = 104;
    static constexpr int kUnavailableId = 105;

    static constexpr const char* kUnavailableText =
        "Hot keys need an X server (or XWayland): they are not active in this session.";

    explicit KeysPage(std::string settingsFile);

    static const ui::DialogTemplate& Template();

    void OnInitDialog() override;
    void UpdateControls() override;
    void OnCommand(int id, int code) override;
    void OnHelp() override;

  protected:
    // The two dialogs the page opens for entry `entry`; tests answer them.
    virtual void RunPressKey(int32_t entry);
    virtual bool RunSelectCommand(int32_t entry);
    virtual bool HotKeysAvailable() const;

  private:
    void Refresh();
    void Add();
    void Remove();
    void Change();

    std::string m_settingsFile;
};

}  // namespace app
