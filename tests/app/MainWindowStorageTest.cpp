// What the main window tells the author when the data folder is read-only or the disk is full,
// and that nothing already stored is lost.
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/MainWindowGround.h"
#include "app/MainWindowIds.h"
#include "store/DictationFiles.h"
#include "store/DictationRecord.h"
#include "support/RampWave.h"
#include "support/StorageFaults.h"
#include "support/TestFolder.h"
#include "ui/DialogMessages.h"

namespace {

using testing_support::ReadFile;
using testing_support::TestFolder;

class StorageWindow final : public app::MainWindow {
  public:
    using MainWindow::MainWindow;
    std::vector<std::string> chosenFiles;

  protected:
    void ShowPopupMenu(const ui::MenuTemplate&, QPoint) override {}
    void OpenWebAddress(std::string_view) override {}
    std::vector<std::string> ChooseAudioFiles(const std::string&, const std::string&) override {
        return chosenFiles;
    }
};

class MainWindowStorageTest
    : public testing_support::MainWindowGround<StorageWindow, app::SendProgressSource> {
  protected:
    // A fresh user with two dictations, "Alpha" with sound and notes and "Beta" without
    // either; Beta is current once the window opens.
    void OpenWithTwoDictations() {
        installation.user = store::UserRecordFor(m_userFolder->Path(), 1);
        ASSERT_TRUE(store::CreateUserFolders(installation.user));
        const int32_t alpha = store::CreateDictation(installation.user);
        ASSERT_TRUE(store::RenameDictation(installation.user, alpha, "Alpha"));
        ASSERT_TRUE(store::SaveNotes(installation.user, alpha, "alpha notes"));
        testing_support::WriteRampWave(
            store::DictationPathsIn(installation.user.currentFolder, alpha).audio, 8000, 8000);
        const int32_t beta = store::CreateDictation(installation.user);
        ASSERT_TRUE(store::RenameDictation(installation.user, beta, "Beta"));
        Open();
        ASSERT_EQ(window->CurrentNumber(), beta);
    }
    // Every file of the Current folder with its content.
    std::map<std::string, std::string> CurrentFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry :
             std::filesystem::directory_iterator(installation.user.currentFolder))
            files[entry.path().filename().string()] = ReadFile(entry.path().string());
        return files;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int row = 0; row < List()->topLevelItemCount(); ++row)
            names.push_back(List()->topLevelItem(row)->text(0).toStdString());
        return names;
    }
    QPlainTextEdit* Notes() const {
        return qobject_cast<QPlainTextEdit*>(window->Control(app::kNotesEditId));
    }

    std::unique_ptr<TestFolder> m_userFolder = std::make_unique<TestFolder>();
};

enum class Fault { kReadOnlyFolder, kFullDisk };

TEST_F(MainWindowStorageTest, EveryStorageFailureNamesItsCauseAndKeepsWhatWasStored) {
    TestFolder source;
    testing_support::WriteRampWave(source.Path("Talk.wav"), 8000, 16000);
    const char* const readOnly = "The dictation folder is read-only.";
    const char* const full = "The disk is full.";
    struct Case {
        const char* name;
        Fault fault;
        std::function<void()> act;
        const char* title;
        std::string text;
    };
    const auto rename = [this] {
        window->OnCommand(app::kCmdRename, ui::kButtonClicked);
        auto* editor = List()->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText("Gamma");
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    const auto typeNotes = [this] {
        // Typed, saved seven seconds later, typed and saved again: one message for both.
        Notes()->insertPlainText("typed");
        ASSERT_TRUE(window->ElapseTimer(app::kNotesTimerId));
        Notes()->insertPlainText(" more");
        ASSERT_TRUE(window->ElapseTimer(app::kNotesTimerId));
    };
    const Case cases[] = {
        {"New, read-only", Fault::kReadOnlyFolder,
         [this] { window->OnCommand(app::kCmdNew, ui::kButtonClicked); }, "New Dictation",
         "The new dictation's info file cannot be written (its folder is read-only)."},
        {"New, disk full", Fault::kFullDisk,
         [this] { window->OnCommand(app::kCmdNew, ui::kButtonClicked); }, "New Dictation",
         "Your user file (user.dat) cannot be written (the disk is full)."},
        {"Record, read-only", Fault::kReadOnlyFolder,
         [this] { window->OnCommand(app::kCmdRecord, ui::kButtonClicked); }, "Sound Recorder Error",
         std::string("Nothing can be recorded into this dictation.\n\n") + readOnly},
        {"Rename, read-only", Fault::kReadOnlyFolder, rename, "Rename Dictation",
         std::string("The dictation could not be renamed.\n\n") + readOnly},
        {"Rename, disk full", Fault::kFullDisk, rename, "Rename Dictation",
         std::string("The dictation could not be renamed.\n\n") + full},
        {"Delete, read-only", Fault::kReadOnlyFolder,
         [this] {
             host.AnswerMessageBox(ui::kResultYes);
             window->OnCommand(app::kCmdDelete, ui::kButtonClicked);
         },
         "Delete Dictation", std::string("The dictation could not be deleted.\n\n") + readOnly},
        {"Priority, disk full", Fault::kFullDisk,
         [this] { window->OnCommand(app::kCmdHighPriority, ui::kButtonClicked); }, "Set Priority",
         std::string("The priority could not be changed.\n\n") + full},
        {"Notes, disk full", Fault::kFullDisk, typeNotes, "Dictation Notes",
         std::string("The notes of this dictation could not be saved.\n\n") + full},
        {"Notes, read-only", Fault::kReadOnlyFolder, typeNotes, "Dictation Notes",
         std::string("The notes of this dictation could not be saved.\n\n") + readOnly},
        {"Load, disk full", Fault::kFullDisk,
         [this, &source] {
             window->chosenFiles = {source.Path("Talk.wav")};
             window->OnCommand(app::kCmdLoadAudio, ui::kButtonClicked);
         },
         "Load File", std::string("Unable to load \"Talk.wav\".\n\n") + full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_userFolder = std::make_unique<TestFolder>();
        OpenWithTwoDictations();
        const std::map<std::string, std::string> before = CurrentFiles();
        const std::vector<std::string> names = Names();
        const size_t boxes = host.MessageBoxes().size();
        if (c.fault == Fault::kFullDisk) {
            testing_support::FullDisk disk;
            c.act();
        } else {
            testing_support::ReadOnlyFolder locked(installation.user.currentFolder);
            if (!locked.Locked()) GTEST_SKIP() << "cannot make a folder read-only here";
            c.act();
        }
        ASSERT_FALSE(host.MessageBoxes().empty());
        const ui::ScriptedDialogHost::MessageBoxCall& told = host.MessageBoxes().back();
        EXPECT_EQ(told.title, c.title);
        EXPECT_EQ(told.text, c.text);
        EXPECT_EQ(told.style, ui::kMbOk | ui::kMbIconExclamation);
        const size_t asked = std::string(c.name).starts_with("Delete") ? 1 : 0;
        EXPECT_EQ(host.MessageBoxes().size(), boxes + asked + 1);
        EXPECT_EQ(CurrentFiles(), before);
        EXPECT_EQ(Names(), names);
        window->DestroyWindow();
        window.reset();
    }
}

// Notes that cannot be saved when the window closes make the author choose: No keeps the
// window and the typing, Yes closes without them.
TEST_F(MainWindowStorageTest, ClosingWithNotesTheDiskCannotTakeAsksFirst) {
    OpenWithTwoDictations();
    Notes()->insertPlainText("last words");
    {
        testing_support::FullDisk disk;
        host.AnswerMessageBox(ui::kResultNo);
        window->SendMessage(ui::kCloseMessage, 0, 0);
        ASSERT_NE(window->Window(), nullptr);
        EXPECT_EQ(Notes()->toPlainText().toStdString(), "last words");
        ASSERT_EQ(host.MessageBoxes().size(), 1u);
        EXPECT_EQ(host.MessageBoxes()[0].title, "Dictation Notes");
        EXPECT_EQ(host.MessageBoxes()[0].text,
                  "The notes of this dictation could not be saved.\n\nThe disk is full.\n\nClose "
                  "Orvane all the same? The notes typed since they were last saved will be lost.");
        EXPECT_EQ(host.MessageBoxes()[0].style, ui::kMbYesNo | ui::kMbIconExclamation);

        host.AnswerMessageBox(ui::kResultYes);
        window->SendMessage(ui::kCloseMessage, 0, 0);
        EXPECT_EQ(window->Window(), nullptr);
        EXPECT_EQ(host.MessageBoxes().size(), 2u);
    }
}

TEST_F(MainWindowStorageTest, ClosingSavesTheNotesWhenTheDiskTakesThem) {
    OpenWithTwoDictations();
    const int32_t beta = window->CurrentNumber();
    Notes()->insertPlainText("last words");
    window->SendMessage(ui::kCloseMessage, 0, 0);
    EXPECT_EQ(window->Window(), nullptr);
    EXPECT_TRUE(host.MessageBoxes().empty());
    EXPECT_EQ(store::LoadNotes(installation.user, beta), "last words");
}

}  // namespace
