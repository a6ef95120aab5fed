#pragma once

#include <QTreeWidget>

#include <memory>

#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/MainWindowIds.h"
#include "app/MainWindowTemplate.h"
#include "audio/ClockPlaybackWait.h"
#include "audio/SoundPlayer.h"
#include "audio/SoundRecorder.h"
#include "platform/Dispatcher.h"
#include "platform/audio/virtual/VirtualAudioBackend.h"
#include "send/SendQueue.h"
#include "store/Installation.h"
#include "support/TestFolder.h"
#include "support/TestInstallation.h"
#include "ui/LDBDisplay.h"
#include "ui/ModalDialogs.h"
#include "ui/ScopedDialogHost.h"
#include "ui/ScriptedDialogHost.h"

namespace testing_support {

// What a main window under test stands on: user 1 of an installation in a temporary folder, a
// virtual sound card whose clock the test advances (the player's worker waits on it too), the
// player and recorder on it, the send queue, and a dialog host that answers message boxes and
// dialogs. `Window` is the test's MainWindow class and `SendSource` its send worker stand-in.
template <class Window, class SendSource>
class MainWindowGround : public ::testing::Test {
  protected:
    MainWindowGround() {
        EXPECT_TRUE(store::CreateUserFolders(installation.user));
        ui::LDBDisplay::Register();
    }
    ~MainWindowGround() override {
        if (window) window->DestroyWindow();
    }

    void Open() {
        window = std::make_unique<Window>(installation, player, recorder, send, sendQueue);
        ASSERT_TRUE(ui::CreateModeless(*window, nullptr, app::MainWindowTemplate()));
    }
    QTreeWidget* List() const {
        return qobject_cast<QTreeWidget*>(window->Control(app::kDictationListId));
    }

    TestFolder folder;
    store::Installation installation = testing_support::InstallationIn(folder);
    platform::audio::VirtualAudioBackend backend;
    ClockPlaybackWait playbackWait{backend.Clock()};
    audio::SoundPlayer player{backend, platform::MainDispatcher(), playbackWait};
    audio::SoundRecorder recorder{backend, platform::MainDispatcher()};
    SendSource send;
    send::SendQueue sendQueue{installation};
    ui::ScriptedDialogHost host;
    ui::ScopedDialogHost scopedHost{host};
    std::unique_ptr<Window> window;
};

}  // namespace testing_support
