#pragma once

#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"

class ConferenciaFechamentoCaixaController;
class FechamentoCaixaStore;
class QToolButton;

// The operations of one form of payment of a session, oldest first, with "Compartilhar" (PDF)
// and "Imprimir".
class ConferenciaFechamentoCaixaPage : public QWidget {
public:
    ConferenciaFechamentoCaixaPage(std::shared_ptr<ConferenciaFechamentoCaixaController> controller,
                                   std::shared_ptr<FechamentoCaixaStore> fechamentoCaixa, EnumFormaPagamento formaPagamento,
                                   const QString& nomeDispositivo, QWidget* parent = nullptr);

    ConferenciaFechamentoCaixaController& controller() const { return *c_; }
    QToolButton* compartilhar = nullptr;
    QToolButton* imprimir = nullptr;

private:
    QCoro::Task<void> rodar(QCoro::Task<void> acao, bool comProgresso);
    std::shared_ptr<ConferenciaFechamentoCaixaController> c_;
};
