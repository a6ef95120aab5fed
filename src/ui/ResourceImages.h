#pragma once

#include <QPixmap>
#include <QString>

class QIcon;
class QSize;

// The program's pictures by resource number: bitmaps (button images, the welcome picture) and
// icons. Each is a file "<root>/bitmaps/<n>.svg" or "<root>/icons/<n>.svg" (a ".png" of the
// same name is taken when there is no SVG). The root is ":/orvane" (the program's compiled-in
// resources) unless set otherwise. Main thread only.
namespace ui {

void SetImageResourceRoot(const QString& root);
QString ImageResourceRoot();

// The picture drawn at `size` (device-independent pixels); a null pixmap when there is no
// such resource.
QPixmap LoadBitmapResource(int id, const QSize& size);
QPixmap LoadIconResource(int id, const QSize& size);

// The sizes desktops ask a program's icon for, from a title bar's to a task switcher's.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// The icon drawn at each of those sizes; empty when there is no such resource.
QIcon LoadIconSet(int id);

}  // namespace ui
