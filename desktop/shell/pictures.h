// The desktop application's artwork, drawn rather than shipped: the product
// picture of the splash and about windows, the login window's picture and the
// three pictures (normal, raised, pressed) of each tool button.
#pragma once

#include <QPixmap>
#include <array>

class QLabel;

namespace kolvex {

QPixmap ProductPicture(int width, int height);
QPixmap LoginPicture(int size);

enum class ToolPicture { NewSearch, Open, Print, NewFolder, DeleteFolder };
// Normal, raised, pressed, each width x height pixels.
std::array<QPixmap, 3> ToolPictures(ToolPicture kind, int width, int height);

// The product picture and the four notice labels of the splash and about
// windows: messages 1 to 7 in the language font (Label4 in its own face).
void FillNoticeLabels(QLabel *label1, QLabel *label2, QLabel *label3, QLabel *label4);

} // namespace kolvex
