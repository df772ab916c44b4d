#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

class VendaOrdemPagamentoRepositoryLocal;

// A payment order as the payment-order service returns it; the answer is kept whole for the
// payment page, which turns its payments into payments of the sale.
struct OrdemPagamentoDto {
    std::optional<int> id;
    // Set once the order was paid in full ("dataHoraFinalizada", empty until then).
    std::optional<QDateTime> dataHoraFinalizada;
    std::optional<QString> serialPOS;
    QByteArray json;
};

class VendaOrdemPagamentoService {
public:
    // The time-out is the client's own unless a caller (a test) gives a shorter one.
    explicit VendaOrdemPagamentoService(std::shared_ptr<VendaOrdemPagamentoRepositoryLocal> repository,
                                        int timeoutMs = kTimeoutPadraoMs);
    static constexpr int kTimeoutPadraoMs = 15000;
    bool ordemPagamentoPendenteByIdVenda(const QString& idVenda) const;
    // GET "ordemPagamento/<id>"; failures of the client reach the caller unchanged.
    OrdemPagamentoDto buscarOrdensPagamentoApi(int idOrdemPagamento) const;
    // DELETE "ordemPagamento/<id>".
    void removerOrdemPagamentoApi(int idOrdemPagamento) const;

private:
    std::shared_ptr<VendaOrdemPagamentoRepositoryLocal> repository_;
    int timeoutMs_;
};
