#include "app/AudioFileChooser.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QListView>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestFolder.h"

namespace {

// The chooser shows WAV and MP3 files whatever the case of their extension, and only those,
// under the filter's plain name.
TEST(AudioFileChooser, OffersWaveAndMp3FilesOfAnyCase) {
    testing_support::TestFolder folder;
    for (const char* name : {"a.wav", "B.WAV", "c.Wav", "d.mP3", "e.txt", "f.wave", "g.mp4"})
        testing_support::WriteFile(folder.Path(name), "x");
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    app::SetUpAudioFileChooser(dialog, "Load File(s)", QString::fromStdString(folder.Path()));
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Load File(s)");
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->currentText().toStdString(), "Wave or MP3 Files");

    auto* view = dialog.findChild<QListView*>("listView");
    ASSERT_NE(view, nullptr);
    const auto shownNames = [view] {
        std::vector<std::string> names;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            names.push_back(view->model()->index(row, 0, root).data().toString().toStdString());
        std::sort(names.begin(), names.end());
        return names;
    };
    // The folder is read in the background; a little longer shows whether more would come.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownNames().size() >= 4; }, 5000));
    QTest::qWait(200);
    const std::vector<std::string> shown = shownNames();
    EXPECT_EQ(shown, (std::vector<std::string>{"B.WAV", "a.wav", "c.Wav", "d.mP3"}));
}

}  // namespace
