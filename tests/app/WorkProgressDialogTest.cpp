#include "app/WorkProgressDialog.h"

#include <QAbstractButton>
#include <QListWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio/WaveFile.h"
#include "platform/Dispatcher.h"
#include "platform/audio/virtual/VirtualAudioBackend.h"
#include "send/RecipientRecord.h"
#include "send/StatusPoller.h"
#include "store/DictationFiles.h"
#include "store/ProfileValues.h"
#include "support/TestFolder.h"
#include "ui/DialogMessages.h"
#include "ui/ScopedDialogHost.h"
#include "ui/ScriptedDialogHost.h"

// The sent-work window on its real widgets: the list the poller refills with the typists'
// answers, playing a sent dictation, and recovering one.
namespace {

using Dialog = app::WorkProgressDialog;
using ModalRun = ui::ScriptedDialogHost::ModalRun;
using testing_support::TestFolder;
using testing_support::WriteFile;

constexpr platform::Stamp kMarch7 = 1709812800;  // 2024-03-07 12:00

class WorkProgressDialogTest : public ::testing::Test {
  protected:
    WorkProgressDialogTest()
        : m_installation{m_folder.Path("data/"),
                         m_folder.Path("data/settings.ini"),
                         platform::Registry({m_folder.Path("m.ini"), m_folder.Path("f.ini"),
                                             m_folder.Path("a.ini")}),
                         {}} {
        store::SelectUser(m_installation, 1);
        EXPECT_TRUE(store::CreateUserFolders(m_installation.user));
        AddSent(3, "Ward round", kMarch7, "Sent");
        AddSent(4, "Clinic", kMarch7 + 86400, "Sent");
        // A folder recipient whose typist has answered for dictation 3.
        m_pool = m_folder.Path("pool/");
        std::filesystem::create_directories(m_pool);
        send::RecipientRecord pool;
        pool.name = "Pool";
        pool.method = static_cast<uint32_t>(send::SendMethod::kFolder);
        pool.folder = m_pool;
        EXPECT_TRUE(
            send::SaveRecipient(pool, send::RecipientFilePath(m_installation.dataFolder, 1, 0)));
        EXPECT_TRUE(store::WriteInt(m_installation.user.userFile, "settings", "sendcount", 1));
        std::string status(4, '\0');
        status += std::string("\3\0\0\0Typed", 9) + std::string(11, '\0');
        WriteFile(m_pool + "0000001.sta", status);
    }
    ~WorkProgressDialogTest() override { m_poller.Stop(5000); }

    void AddSent(int32_t number, const std::string& name, platform::Stamp date,
                 const std::string& status) {
        const store::DictationPaths paths =
            store::DictationPathsIn(m_installation.user.sentFolder, number);
        WriteFile(paths.info, "[file]\nnumber=" + std::to_string(number) + "\nname=" + name +
                                  "\nsenddate=" + std::to_string(date) +
                                  "\nrecipient=Pool\nsendstatus=" + status + "\n");
        WriteFile(paths.notes, std::string("notes\0", 6));
        auto sink = audio::CreateWaveSink(paths.audio, 8000, 0, 16, 1);
        std::vector<audio::Sample> block(8000, 0);
        sink->Write(block.data(), 8000);
    }
    // Runs the window in `mode` with `driver`; whether it ended with OK.
    bool Run(Dialog::Mode mode, const std::function<void(Dialog&)>& driver) {
        m_host.AnswerModalRun([&](ModalRun& run) { driver(*static_cast<Dialog*>(run.dialog)); });
        Dialog dialog(m_installation, mode, m_poller, m_backend, platform::MainDispatcher());
        return dialog.Run(nullptr);
    }
    static std::vector<std::string> Lines(Dialog& dialog) {
        std::vector<std::string> lines;
        if (auto* list = qobject_cast<QListWidget*>(dialog.Control(Dialog::kListId)))
            for (int row = 0; row < list->count(); ++row)
                lines.push_back(list->item(row)->text().toStdString());
        return lines;
    }
    // Delivers posted messages until the poller's pass has ended and its notice is handled.
    void WaitForPoller() {
        for (int i = 0; i < 200 && m_poller.IsRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        platform::MainDispatcher().Pump();
    }
    static void Click(Dialog& dialog, int id) {
        auto* button = qobject_cast<QAbstractButton*>(dialog.Control(id));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        button->click();
    }
    static std::string Caption(Dialog& dialog, int id) { return dialog.GetControlText(id); }

    TestFolder m_folder;
    store::Installation m_installation;
    std::string m_pool;
    send::StatusPoller m_poller;
    platform::audio::VirtualAudioBackend m_backend;
    ui::ScriptedDialogHost m_host;
    ui::ScopedDialogHost m_scopedHost{m_host};
};

TEST_F(WorkProgressDialogTest, ViewingShowsTheTypistsAnswersAndPlays) {
    bool driven = false;
    const bool ok = Run(Dialog::Mode::kWorkProgress, [&](Dialog& dialog) {
        driven = true;
        EXPECT_EQ(dialog.Window()->windowTitle().toStdString(), "Work Progress");
        EXPECT_TRUE(dialog.Control(Dialog::kRecoverId)->isHidden());
        EXPECT_EQ(Caption(dialog, ui::kIdCancel), "Close");
        EXPECT_FALSE(dialog.Control(Dialog::kPlayId)->isEnabled());  // nothing selected

        WaitForPoller();
        EXPECT_EQ(Lines(dialog),
                  (std::vector<std::string>{"2024-03-07 Ward round: Sent to [Pool] status [Typed]",
                                            "2024-03-08 Clinic: Sent to [Pool] status [Sent]"}));
        EXPECT_FALSE(std::filesystem::exists(m_pool + "0000001.sta"));

        // The selection keeps its place when a line comes in above it.
        dialog.SetSelection(Dialog::kListId, 1);
        AddSent(5, "Letter", kMarch7 - 86400, "Sending");
        dialog.SendMessage(Dialog::kRefillMessage, 0, 0);
        ASSERT_EQ(Lines(dialog).size(), 3u);
        EXPECT_EQ(Lines(dialog)[0], "2024-03-06 Letter: Sent to [Pool] status [Sending]");
        EXPECT_EQ(dialog.Selection(Dialog::kListId), 1);

        Click(dialog, Dialog::kPlayId);  // "Ward round", now on line 1
        EXPECT_TRUE(dialog.IsPlaying());
        EXPECT_EQ(Caption(dialog, Dialog::kPlayId), "&Stop");
        ASSERT_NE(m_backend.Playback(0), nullptr);
        Click(dialog, Dialog::kPlayId);
        EXPECT_FALSE(dialog.IsPlaying());
        EXPECT_EQ(Caption(dialog, Dialog::kPlayId), "&Play");

        // Enter recovers nothing while viewing.
        dialog.SendMessage(ui::kCommandMessage, ui::MakeCommand(ui::kIdOk, ui::kButtonClicked), 0);
        EXPECT_NE(dialog.Window(), nullptr);
        Click(dialog, ui::kIdCancel);
    });
    EXPECT_TRUE(driven);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(
        std::filesystem::exists(store::DictationPathsIn(m_installation.user.sentFolder, 3).audio));
}

TEST_F(WorkProgressDialogTest, RecoverBringsTheSelectedDictationBack) {
    const bool ok = Run(Dialog::Mode::kRecover, [&](Dialog& dialog) {
        EXPECT_EQ(dialog.Window()->windowTitle().toStdString(), "Recover Sent Dictations");
        EXPECT_EQ(Caption(dialog, ui::kIdCancel), "Cancel");
        WaitForPoller();
        EXPECT_FALSE(dialog.Control(Dialog::kRecoverId)->isEnabled());
        dialog.SetSelection(Dialog::kListId, 1);  // "Clinic"
        dialog.UpdateControls();
        Click(dialog, Dialog::kRecoverId);
        EXPECT_EQ(dialog.Window(), nullptr);
    });
    EXPECT_TRUE(ok);
    const store::DictationPaths current =
        store::DictationPathsIn(m_installation.user.currentFolder, 4);
    for (const std::string& file : {current.info, current.audio, current.notes})
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_FALSE(
        std::filesystem::exists(store::DictationPathsIn(m_installation.user.sentFolder, 4).info));
    EXPECT_TRUE(
        std::filesystem::exists(store::DictationPathsIn(m_installation.user.sentFolder, 3).info));
    // The info file keeps its send keys.
    EXPECT_EQ(store::ReadText(current.info, "file", "sendstatus"), "Sent");
}

}  // namespace
