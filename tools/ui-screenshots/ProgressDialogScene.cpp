#include <QPixmap>
#include <QWidget>

#include "Scenes.h"
#include "ui/LProgressDialog.h"

namespace screenshots {
namespace {

// Stops half way through inserting a recording and takes the picture.
class InsertJob final : public ui::LProgressDialog {
  public:
    InsertJob() : LProgressDialog("Please Wait") {}

    uint32_t DoWork() override {
        SetText("Inserting recording into dictation...", 0);
        SetText("00000012.wav", 1);
        SetProgress(0.62);
        PumpMessages();
        picture = Window()->grab();
        return 1;
    }

    QPixmap picture;
};

}  // namespace

QPixmap ProgressDialogScene() {
    InsertJob job;
    job.Run(nullptr);
    return job.picture;
}

}  // namespace screenshots
