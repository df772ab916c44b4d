/*
 * Reprints a chosen receipt of one sale. The sale, its note and its receivables are copies fixed
 * at construction, while the receipt settings are read at each call. The list of applicable kinds
 * and the printing are independent: imprimir does not check that the kind was offered. Each print
 * is awaited, so a failure reaches whoever awaits the task.
 */
#include "modules/pdv/services/reimpressao_comprovantes.h"

#include <QCoro/QCoroTask>

#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "shared/comprovante/i_comprovante_service.h"

ReimpressaoComprovantes::ReimpressaoComprovantes(std::shared_ptr<IComprovanteService> comprovantes,
                                                 std::shared_ptr<IConfigComprovantesService> config, VendaDto venda,
                                                 std::optional<NotaFiscalDto> nota, std::vector<ContaPagarReceberDto> contas)
    : comprovantes_(std::move(comprovantes)), config_(std::move(config)), venda_(std::move(venda)), nota_(std::move(nota)),
      contas_(std::move(contas))
{
}

std::vector<EnumTipoComprovante> ReimpressaoComprovantes::aplicaveis(bool temDadosEmpresa) const
{
    // Without a loaded note there is no model, and the NFC-e is then not offered even if the sale
    // carries a note id.
    const std::optional<EnumModelo> modelo = nota_ ? std::optional(nota_->modelo) : std::nullopt;
    return TipoComprovante::aplicaveis(&venda_, !contas_.empty(), modelo, temDadosEmpresa, config_->getConfig().habilitadoTicket);
}

QCoro::Task<void> ReimpressaoComprovantes::imprimir(EnumTipoComprovante tipo)
{
    // Read once per call, so the slips of one POS reprint share the same logo setting.
    const bool logo = config_->getConfig().habilitadoLogoEmpresa;
    switch (tipo) {
    case EnumTipoComprovante::carnePagamento: {
        // Copied into the list type the call is given; the member stays whole for another print.
        QList<ContaPagarReceberDto> contas(contas_.begin(), contas_.end());
        QCoro::Task<void> t = comprovantes_->imprimirCrediario(venda_, std::move(contas), logo);
        co_await std::move(t);
        break;
    }
    case EnumTipoComprovante::pix: {
        // The sale's full list of payment methods goes along, not just the Pix ones.
        QCoro::Task<void> t = comprovantes_->imprimirComprovantePix(venda_, venda_.pagamento.formasPagamento, logo);
        co_await std::move(t);
        break;
    }
    case EnumTipoComprovante::conferencia: {
        QCoro::Task<void> t = comprovantes_->imprimirConferencia(venda_, nota_, logo);
        co_await std::move(t);
        break;
    }
    case EnumTipoComprovante::nfce: {
        // The DANFE of the sale's note as stored now (a cancellation or a later answer included).
        std::optional<NotaFiscalDto> nota;
        // The note given at construction is the fallback, used when the sale has no id or a blank
        // one, or when the lookup finds nothing.
        if (venda_.idNotaFiscal && !venda_.idNotaFiscal->trimmed().isEmpty()) nota = NotaFiscalLeitura::getById(*venda_.idNotaFiscal);
        if (!nota) nota = nota_;
        if (!nota) throw AppException(QStringLiteral("Nota fiscal não encontrada."));
        QCoro::Task<void> t = comprovantes_->imprimirDANFE(*nota, logo, venda_.numeroAtendimento, venda_.observacao);
        co_await std::move(t);
        break;
    }
    case EnumTipoComprovante::recebimentoCrediario: {
        QCoro::Task<void> t = comprovantes_->imprimirRecebimento(venda_, logo);
        co_await std::move(t);
        break;
    }
    case EnumTipoComprovante::numeroAtendimento: {
        QCoro::Task<void> t = comprovantes_->imprimirNumeroAtendimento(venda_, logo);
        co_await std::move(t);
        break;
    }
    case EnumTipoComprovante::vendaNaoFiscal: {
        QCoro::Task<void> t = comprovantes_->imprimirVendaNaoFiscal(venda_, nota_, logo);
        co_await std::move(t);
        break;
    }
    // A sale can be paid in several ways: each payment with a transaction gets its own slip,
    // printed one after the other, and the first failure ends the loop. With no transaction
    // nothing is printed and no error is raised.
    case EnumTipoComprovante::transacaoPos:
        for (const auto& p : venda_.pagamento.formasPagamento) {
            if (!p.transacao) continue;
            QCoro::Task<void> t = comprovantes_->imprimirComprovanteTransacaoPOS(p, logo);
            co_await std::move(t);
        }
        break;
    case EnumTipoComprovante::ticket: {
        QCoro::Task<void> t = comprovantes_->imprimirTicket(venda_, logo);
        co_await std::move(t);
        break;
    }
    }
}
