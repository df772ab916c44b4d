#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "shared/stores/observable.h"

class INotaFiscalPendenteService;

// One listed note of the pending-notes screens: its own copy of the row, its run state and the
// outcome of its last action.
class NotaFiscalStore : public std::enable_shared_from_this<NotaFiscalStore> {
public:
    enum class Status { Ativo, Erro, Ocioso };

    NotaFiscalStore(const NotaFiscalDto& nota, std::shared_ptr<INotaFiscalPendenteService> service);
    NotaFiscalStore(const NotaFiscalStore&) = delete;
    NotaFiscalStore& operator=(const NotaFiscalStore&) = delete;

    Observable<std::exception_ptr> exception;
    Observable<QString> descricaoProdutoErro;
    Observable<QString> msg;
    Observable<bool> selecionado{false};
    Observable<Status> status{Status::Ocioso};
    Observable<NotaFiscalDto> notaFiscalDto;
    // The authorisation exchange of the record last given to setDto.
    DadosEnvioNotaFiscal autorizacao;

    Computed<QString> msgDisplay;
    Computed<bool> executandoAcao;
    Computed<bool> isArquivada;
    Computed<bool> isOffline;
    Computed<int> numero;
    Computed<int> serie;
    Computed<QString> idDispositivo;
    Computed<std::optional<QDateTime>> dataHoraEmissao;
    Computed<std::optional<EnumSituacaoNotaFiscal>> situacao;
    Computed<bool> isSituacaoIndefinida;
    Computed<bool> isRejected;
    Computed<std::optional<QString>> getCodigoAutorizacaoRetornado;
    Computed<std::optional<QString>> getMotivoAutorizacaoRetornado;

    void setSelecionado(std::optional<bool> value);
    void setDto(const NotaFiscalDto& nota);
    void setDescricaoProdutoErro(const QString& value) { descricaoProdutoErro = value; }

    // Each captures a failure into `exception` (status Erro) instead of failing. An action asked
    // while another runs on this note does nothing.
    QCoro::Task<void> transmitir();
    QCoro::Task<void> atualizarSituacaoBySefaz();
    QCoro::Task<void> arquivarDesarquivar();
    QCoro::Task<void> tratarSituacaoIndefinida();

    // The captured failure's text; empty without one.
    QString textoErro() const;
    // The captured failure is an item's NCM missing from the NCM table.
    bool erroDeNcm() const;
    static QString textoDe(const std::exception_ptr& erro);
    QString toString() const;

private:
    using Chamada = std::function<std::optional<NotaFiscalDto>(INotaFiscalPendenteService&, NotaFiscalDto&)>;
    using Fim = std::function<void(NotaFiscalStore&, const std::optional<NotaFiscalDto>&)>;
    QCoro::Task<void> executar(Chamada chamada, Fim fim);

    std::shared_ptr<INotaFiscalPendenteService> service_;
};

namespace NotaFiscalStoreStoreFactory {
std::shared_ptr<NotaFiscalStore> fromDto(const NotaFiscalDto& nota, std::shared_ptr<INotaFiscalPendenteService> service);
}
