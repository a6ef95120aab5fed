#pragma once

#include <QPixmap>

// Each scene opens a window of the program in a typical state and returns its picture.
namespace screenshots {

QPixmap ProgressDialogScene();
QPixmap DBControlsScene();
QPixmap MainWindowEmptyScene();
QPixmap MainWindowScene();
QPixmap MainWindowLargerScene();
QPixmap LogOnScene();
QPixmap UserSettingsScene();
QPixmap SendToRecipientScene();
QPixmap WorkProgressScene();
QPixmap LicenceTermsScene();
QPixmap WelcomeFirstPageScene();
QPixmap WelcomeLastPageScene();
QPixmap RecipientListScene();
QPixmap RecipientPropertiesScene();
QPixmap EmailSettingsScene();
QPixmap WaveFormatChooserScene();
QPixmap DockScene();

}  // namespace screenshots
