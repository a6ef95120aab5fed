#pragma once

#include <QPixmap>
#include <QString>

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

}  // namespace ui
