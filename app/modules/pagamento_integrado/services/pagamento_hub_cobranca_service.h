#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "modules/pagamento_integrado/dtos/pagamento_hub_dtos.h"
#include "modules/pagamento_integrado/dtos/pagamento_integrado_pos_dto.h"

#include "shared/exceptions/app_exception.h"

struct VendaDto;
struct VendaFormaPagamentoTransacaoDto;

// A charge whose outcome the terminal never gave (time-out, lost link, an abort unanswered):
// it may have been approved.
class CobrancaIncertaException : public AppException {
public:
    using AppException::AppException;
};

// What a charge needs of the progress dialog it runs behind (the screen adapts its own).
struct DialogoCobranca {
    std::function<void(const QString& texto)> setMessage;
    std::function<bool()> cancelando;
    std::function<void(bool)> setCancel;
    // The action "Cancelar" runs; empty clears it.
    std::function<void(std::function<void()>)> setOnCancel;
};
class PagamentoHub;

// The waits of a charge or a cancellation (tests shorten them).
struct TemposCobrancaHub {
    int janelaMs = 10000;        // renewed by each status message
    int cancelamentoMs = 18000;  // after "Cancelar"
};

// Charges one payment on a paired terminal over a hub of its own and gives the terminal's
// approved transaction. The hub is unsubscribed and disposed of exactly once, in every outcome.
class PagamentoHubCobrancaService {
public:
    using Aviso = std::function<void(const QString& mensagem, const QString& titulo)>;
    PagamentoHubCobrancaService(PagamentoHubDto pagamento, PagamentoIntegradoPOSDto pos, std::shared_ptr<PagamentoHub> hub,
                                TemposCobrancaHub tempos = {})
        : pagamento_(std::move(pagamento)), pos_(std::move(pos)), hub_(std::move(hub)), tempos_(tempos)
    {
    }
    QCoro::Task<TransacaoHubDto> cobrar(DialogoCobranca dialogo, Aviso aviso);

private:
    PagamentoHubDto pagamento_;
    PagamentoIntegradoPOSDto pos_;
    std::shared_ptr<PagamentoHub> hub_;
    TemposCobrancaHub tempos_;
};

// Asks the terminal to delete a transaction charged earlier; gives the transaction it reports.
class PagamentoHubCancelamentoTransacaoService {
public:
    explicit PagamentoHubCancelamentoTransacaoService(std::shared_ptr<PagamentoHub> hub, TemposCobrancaHub tempos = {})
        : hub_(std::move(hub)), tempos_(tempos)
    {
    }
    QCoro::Task<TransacaoHubDto> cancelarTransacao(const PagamentoIntegradoPOSDto& pos, TransacaoHubDto transacao);

private:
    std::shared_ptr<PagamentoHub> hub_;
    TemposCobrancaHub tempos_;
};

// The sale's card-transaction record of a received transaction (a fresh id); an acquirer name
// that is no known acquirer fails naming it.
VendaFormaPagamentoTransacaoDto transacaoHubParaVenda(const TransacaoHubDto& transacao, const PagamentoIntegradoPOSDto& pos);

// A charge an earlier run left without its sale stored: the sale as it stood, with the
// transaction once the terminal approved it.
struct CobrancaPendente {
    qint64 id = 0;
    QString idPagamento;
    std::shared_ptr<VendaDto> venda;
    double valor = 0;
    QString nomePos;
    std::optional<QString> autorizacao;  // approved
};

// The pending row of each charge in flight (the sale's contract JSON plus the terminal it went
// to). Written before the request, updated by the approval, removed by a decline, a confirmed
// cancellation or the sale's own save.
namespace CobrancasPendentes {
qint64 registrar(const VendaDto& venda, const QString& idPagamento, const PagamentoIntegradoPOSDto& pos);
// One UPDATE: the payment now holds its transaction, brand and acquirer's CNPJ.
void aprovar(qint64 id, const VendaDto& venda, const PagamentoIntegradoPOSDto& pos);
void remover(qint64 id);
std::vector<CobrancaPendente> todas();
// An earlier charge of this payment ended without an outcome.
bool incerta(const QString& idPagamento);
// The sale with the received transaction on that payment (a fresh transaction record).
void aplicarTransacao(VendaDto& venda, const QString& idPagamento, const TransacaoHubDto& transacao, const PagamentoIntegradoPOSDto& pos);
}  // namespace CobrancasPendentes
