#include "desktop/calls/form2.h"

namespace kolvex {

Form2::Form2(QWidget *parent) : QWidget(parent) {}
Form2::~Form2() = default;
void Form2::Prikazi(MDIForma *) {}
void Form2::Form_Unload() { deleteLater(); }
QString Form2::Uslov_za_Presmetka() const { return QString(); }
bool Form2::Zafaten() const { return false; }

} // namespace kolvex
