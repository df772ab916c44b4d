#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"

class FormGroup;
class MesaComandaStore;
class TextFormField;

// Asks for the identifier of a walk-in attendance: a new one (a free four-digit number is
// proposed, all selected) or the one being edited. Whether it is in use is the caller's check.
class AtendimentoAvulsoDialog : public DefaultDialog {
    Q_OBJECT
public:
    static constexpr int kTamanhoMaximo = 15;

    AtendimentoAvulsoDialog(QWidget* context, const std::vector<std::shared_ptr<MesaComandaStore>>& mesasComandas,
                            const std::optional<QString>& identificador);

    // "#" and the trimmed text, or "" when left without an answer.
    static QCoro::Task<QString> show(QWidget* context, const std::vector<std::shared_ptr<MesaComandaStore>>& mesasComandas,
                                     const std::optional<QString>& identificador = std::nullopt);

    TextFormField* campo() const { return campo_; }
    // Closes with the text when the field is valid; otherwise shows why and stays open.
    void confirmar();
    // The numbers the grid's cards show ("#1234" and "1234" alike), above zero.
    static QList<qint64> numerosEmUso(const std::vector<std::shared_ptr<MesaComandaStore>>& mesasComandas);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void proporNumero();

    QList<qint64> emUso_;
    bool novo_;
    bool proposto_ = false;
    FormGroup* form_ = nullptr;
    TextFormField* campo_ = nullptr;
    QString resposta_;
};
