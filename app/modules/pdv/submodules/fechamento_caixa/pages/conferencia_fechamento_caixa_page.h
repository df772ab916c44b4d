#pragma once

#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"

class ConferenciaFechamentoCaixaController;
class FechamentoCaixaStore;
class QListView;
class QToolButton;

// The operations of one form of payment of a session, oldest first, with "Compartilhar" (PDF)
// and "Imprimir".
class ConferenciaFechamentoCaixaPage : public QWidget {
public:
    ConferenciaFechamentoCaixaPage(std::shared_ptr<ConferenciaFechamentoCaixaController> controller,
                                   std::shared_ptr<FechamentoCaixaStore> fechamentoCaixa, EnumFormaPagamento formaPagamento,
                                   const QString& nomeDispositivo, QWidget* parent = nullptr);

    ConferenciaFechamentoCaixaController& controller() const { return *c_; }
    // "Imprimir": inside the progress dialog, a failure told after it closed.
    QCoro::Task<void> imprimirConferencia();
    QToolButton* compartilhar = nullptr;
    QToolButton* imprimir = nullptr;
    // The operations, one row each, drawn as they scroll into view; absent when there are none.
    QListView* lista = nullptr;
    // Roles of the rows besides the description (Qt::DisplayRole).
    enum Papel { hora = 0x0101, valor, cartao, negativo };

private:
    QCoro::Task<void> rodar(QCoro::Task<void> acao);
    std::shared_ptr<ConferenciaFechamentoCaixaController> c_;
};
