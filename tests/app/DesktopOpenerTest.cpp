#include "app/DesktopOpener.h"

#include <sys/stat.h>

#include <QTest>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/HelpTopics.h"
#include "support/TestFolder.h"
#include "ui/DialogHost.h"
#include "ui/ScopedDialogHost.h"
#include "ui/ScriptedDialogHost.h"

namespace {

using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;

// PATH holds only a folder of the test's own programs while this object lives.
class ProgramsOnPath {
  public:
    ProgramsOnPath() {
        if (const char* path = std::getenv("PATH")) m_saved = path;
        ::setenv("PATH", m_folder.Path().c_str(), 1);
    }
    ~ProgramsOnPath() {
        if (m_saved)
            ::setenv("PATH", m_saved->c_str(), 1);
        else
            ::unsetenv("PATH");
    }
    // A desktop opener that runs `script` (sh) with the address as $1.
    void AddOpener(const std::string& script) const {
        const std::string path = m_folder.Path("xdg-open");
        WriteFile(path, "#!/bin/sh\n" + script + "\n");
        ::chmod(path.c_str(), 0755);
    }
    std::string Path(const std::string& name) const { return m_folder.Path(name); }

  private:
    TestFolder m_folder;
    std::optional<std::string> m_saved;
};

TEST(DesktopOpener, TellsOnlyWhenNothingCouldOpenTheAddress) {
    struct Case {
        const char* name;
        const char* opener;  // nullptr: none installed
        bool failed;
    };
    const Case cases[] = {
        {"no opener installed", nullptr, true},
        {"no browser to open it with", "exit 3", true},
        {"opened", "printf '%s' \"$1\" > \"$0.opened\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramsOnPath programs;
        if (c.opener) programs.AddOpener(c.opener);
        bool failed = false;
        app::OpenWithDesktop(QUrl("https://example.org/a b"), [&failed] { failed = true; });
        const std::string opened = programs.Path("xdg-open.opened");
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return failed || std::filesystem::exists(opened); }, 5000));
        QTest::qWait(100);  // the opener's end is heard
        EXPECT_EQ(failed, c.failed);
        if (!c.failed) {
            EXPECT_EQ(ReadFile(opened), "https://example.org/a%20b");
        }
    }
}

// F1 on a desktop without a browser says so, and where the manual is.
TEST(DesktopOpener, HelpWithoutABrowserSaysWhereTheManualIs) {
    const app::HelpOpener previous = app::SetHelpOpener({});
    ui::ScriptedDialogHost host;
    ui::ScopedDialogHost scoped(host);
    {
        ProgramsOnPath programs;
        app::OpenHelpTopic(app::kHelpLogOn, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !host.MessageBoxes().empty(); }, 5000));
    }
    app::SetHelpOpener(previous);
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_EQ(host.MessageBoxes()[0].title, "Orvane Help");
    EXPECT_EQ(host.MessageBoxes()[0].text, app::HelpNotOpenedText());
    EXPECT_NE(host.MessageBoxes()[0].text.find("/orvane.html, which any web browser"),
              std::string::npos);
}

}  // namespace
