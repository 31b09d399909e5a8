#include "desktop/calls/form3.h"

namespace kolvex {

Form3::Form3(QWidget *parent) : QDialog(parent) {}
Form3::~Form3() = default;
void Form3::Form_Load() {}
void Form3::Prikazi(MDIForma *) {}
Form3 *Form3::Prikazi_so_Broj(MDIForma *, const QString &) { return nullptr; }

} // namespace kolvex
