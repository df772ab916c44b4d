#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "shared/components/dialogs/default_dialog.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class ResumoItemWidget;

// A quantity above 999 confirmed, and maybe corrected, in a field of its own; Enter only beeps.
class ConfirmarQuantidadeDialog : public DefaultDialog {
public:
    ConfirmarQuantidadeDialog(QWidget* context, int casasDecimais, double quantidade);
    static QCoro::Task<std::optional<double>> show(QWidget* context, int casasDecimais, double quantidade);
    QLineEdit* campo() const { return campo_; }
    void confirmar();

private:
    void onKey(QKeyEvent* event);
    void formatar(const QString& texto);
    int casas_;
    QLineEdit* campo_;
    QLabel* erro_;
    bool validar_ = false;
};

// The unit price of an item whose product has none, typed on the keypad as cents; the item's
// line shows the result at every key.
class InformarPrecoVendaDialog : public DefaultDialog {
public:
    // The bound a typed price may not pass: 9.999.999.999,99.
    static constexpr double kValorMaximo = 9'999'999'999.99;

    InformarPrecoVendaDialog(QWidget* context, VendaItemPtr item);
    static QCoro::Task<std::optional<double>> show(QWidget* context, VendaItemPtr item);

    // A keypad key: a digit, "00", or nothing for backspace; refused keys throw.
    void tecla(const std::optional<QString>& key);
    void confirmar();
    const QString& digitos() const { return digitos_; }

private:
    void teclaMostrandoErro(const std::optional<QString>& key);
    void onKey(QKeyEvent* event);
    void atualizar();
    QCoro::Task<void> mostrarErro(QString mensagem);
    VendaItemPtr item_;
    QString digitos_;
    bool erroAberto_ = false;
    QLabel* valor_ = nullptr;
    ResumoItemWidget* linha_ = nullptr;
};

// A free-text note of the sale or of one item; the text goes back only on "CONFIRMAR".
class ObservacaoVendaDialog : public DefaultDialog {
public:
    ObservacaoVendaDialog(QWidget* context, const QString& titulo, const std::optional<QString>& observacao);
    // The confirmed text (maybe empty), or nothing when cancelled.
    static QCoro::Task<std::optional<QString>> show(QWidget* context, const QString& titulo, const std::optional<QString>& observacao);
    QPlainTextEdit* campo() const { return campo_; }

private:
    QPlainTextEdit* campo_;
};
