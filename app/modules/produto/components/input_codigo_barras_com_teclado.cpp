/*
 * Stacks a hint, the caller's text field and a numeric keypad; each keypad press goes through
 * tecla(), which rewrites the field's text and announces the change.
 */
#include "modules/produto/components/input_codigo_barras_com_teclado.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "shared/components/form/form_fields.h"
#include "shared/components/keyboard/numeric_keyboard_widget.h"

InputCodigoBarrasComTeclado::InputCodigoBarrasComTeclado(TextFormField* campo, QWidget* parent) : QWidget(parent), campo_(campo)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* dica = new QLabel(QStringLiteral("Digite/Escaneie o código de barras."));
    QFont f = dica->font();
    f.setPixelSize(12);
    dica->setFont(f);
    col->addWidget(dica);
    col->addSpacing(15);
    // The layout reparents the caller's field to this widget, which destroys it from then on.
    col->addWidget(campo_);
    col->addSpacing(15);
    NumericKeyboardOptions o;
    o.keySize = 25;
    o.doubleZero = true;
    o.requestFocus = true;
    teclado_ = new NumericKeyboardWidget([this](const std::optional<QString>& k) { tecla(k); }, o);
    teclado_->setObjectName(QStringLiteral("Teclado codigo barras"));
    col->addWidget(teclado_);
}

void InputCodigoBarrasComTeclado::tecla(const std::optional<QString>& k)
{
    QLineEdit* e = campo_->edit();
    QString t = e->text();
    // No key value means backspace: "789" becomes "78" and "7" becomes empty.
    if (k) t += *k;
    else t = t.size() < 2 ? QString() : t.left(t.size() - 1);
    e->setText(t);
    // setText() does not emit textEdited as typing does, so the field's own change signal is
    // raised by hand.
    emit campo_->changed();
    teclado_->redraw();
}
