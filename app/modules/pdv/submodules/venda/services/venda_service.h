#pragma once

#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_nota_fiscal.h"
#include "shared/repositories/base_service.h"

// The centralised base's side of sales that are shared at once (attendances and deliveries):
// the sale synchronisation service stands behind it.
class IVendaSincService {
public:
    virtual ~IVendaSincService() = default;
    // POST / PUT "vendas": the sale as the centralised base stored it.
    virtual VendaDto post(const VendaDto& venda) = 0;
    virtual VendaDto put(const VendaDto& venda) = 0;
    // PATCH "vendas": the sales of the answer.
    virtual std::vector<VendaDto> updatePatch(const JsonPatchDocument& document) = 0;
    // POST "finalizarAtendimentos" with "venda" and "vendasADeletar".
    virtual void finalizarAtendimentos(const VendaDto& venda, const std::vector<VendaDto>& vendasADeletar) = 0;
};

// What cancelling a sale needs of its fiscal note.
class IVendaNotaFiscal {
public:
    virtual ~IVendaNotaFiscal() = default;
    virtual bool existe(const QString& idNotaFiscal) = 0;
    // Cancels the note at the tax authority; true when the answer carries a cancellation protocol.
    virtual bool cancelar(const QString& idNotaFiscal) = 0;
};

// Orders of the online catalogue.
class IPedidoCatalogoOnline {
public:
    virtual ~IPedidoCatalogoOnline() = default;
    virtual void cancelarPedido(const QString& idCatalogoOnline) = 0;
};

// Reports to the maker's analytics: identifiers, amounts and the texts of the sale maps the
// service reads (the customer's name among them); no document, address, phone or e-mail.
class IVendaAnalytics {
public:
    virtual ~IVendaAnalytics() = default;
    virtual void validacaoVenda(const VendaDto& venda, const QString& mensagem) = 0;
    virtual void vendaComFormasPagamentoIndevidas(const VendaDto& salva, const VendaDto& enviada) = 0;
};

// The analytics events through the process's error collector.
class VendaAnalyticsColetaErros final : public IVendaAnalytics {
public:
    void validacaoVenda(const VendaDto& venda, const QString& mensagem) override;
    void vendaComFormasPagamentoIndevidas(const VendaDto& salva, const VendaDto& enviada) override;
};

// What the sale screen and the other modules call to save, check, cancel and delete sales.
class IVendaService {
public:
    virtual ~IVendaService() = default;
    // Saves the sale with its children and receivables; returns it as stored. The record passed
    // in is not changed: on failure it is still what it was (a new sale stays new).
    virtual VendaDto saveOrUpdate(const VendaDto& venda, const std::vector<VendaDto>& vendasFinalizadas = {}) = 0;
    // As saveOrUpdate; `naTransacao` runs inside the sale's own transaction once its rows are
    // written, so what it writes commits or rolls back with the sale.
    virtual VendaDto saveOrUpdateComTransacao(const VendaDto& venda, const std::function<void(Transaction&)>& naTransacao) = 0;
    // The live sale of the marketplace order, or none.
    virtual std::optional<VendaDto> getByIdIFood(const QString& idIFood) = 0;
    // The checks a sale must pass before it is finished; raises the first failure.
    virtual void validarVenda(const VendaDto& venda) = 0;
    virtual void cancelar(const VendaDto& venda) = 0;
    // As `cancelar`, with `naTransacao` written in the sale's deletion transaction; false when the
    // note did not cancel, and then nothing was written.
    virtual bool cancelarComTransacao(const VendaDto& venda, const std::function<void(Transaction&)>& naTransacao);
    virtual void deleteVenda(const VendaDto& venda) = 0;
    // The sale's delivery status and time are set by the caller; the record gets its new version.
    virtual void updateStatusPedidoDelivery(VendaDto& venda) = 0;
    virtual void atualizarVendaOrdemPagamento(VendaDto& venda, const VendaOrdemPagamentoDto& ordem) = 0;
    virtual void cancelarPedidoCatalogoOnline(const VendaDto& venda) = 0;
    virtual std::optional<VendaDto> getById(const QString& id, bool deleted = false) = 0;
    virtual std::vector<VendaDto> getVendasById(const QStringList& ids) = 0;
    virtual std::vector<VendaSimpleDto> getVendasSimple(const VendaSimpleFiltro& filtro) = 0;
};

class VendaService final : public BaseService<VendaDto>, public IVendaService {
public:
    struct Dependencias {
        std::shared_ptr<VendaRepositoryLocal> repository;
        std::shared_ptr<IContaPagarReceberService> contas;
        std::shared_ptr<IVendaSincService> sinc;           // none: shared sales are refused with the base active
        std::shared_ptr<IVendaNotaFiscal> notas;           // none: a sale with a note cannot be cancelled
        std::shared_ptr<IPedidoCatalogoOnline> catalogo;   // none: nothing to cancel there
        std::shared_ptr<IVendaAnalytics> analytics;
        std::function<int()> diasContingencia;
        // What the fiscal document of a sale reads and who issues it; none: no note is issued.
        std::shared_ptr<VendaNotaFiscalDependencias> fiscal;
    };
    explicit VendaService(Dependencias d);

    VendaDto saveOrUpdate(const VendaDto& venda, const std::vector<VendaDto>& vendasFinalizadas = {}) override;
    VendaDto saveOrUpdateComTransacao(const VendaDto& venda, const std::function<void(Transaction&)>& naTransacao) override;
    std::optional<VendaDto> getByIdIFood(const QString& idIFood) override { return repo_->getByIdIFood(idIFood); }
    void validarVenda(const VendaDto& venda) override;
    void cancelar(const VendaDto& venda) override;
    bool cancelarComTransacao(const VendaDto& venda, const std::function<void(Transaction&)>& naTransacao) override;
    void deleteVenda(const VendaDto& venda) override;
    // Inside the caller's transaction; refused for a shared sale while the base is active.
    void deleteVendaInTransaction(const VendaDto& venda, Transaction& txn);
    // Several sales at once: with the base active each is deleted there first, then all of them
    // here in one transaction; a local failure after that is logged with the sales' ids.
    void deleteVendas(const std::vector<VendaDto>& vendas);
    void updateStatusPedidoDelivery(VendaDto& venda) override;
    void atualizarVendaOrdemPagamento(VendaDto& venda, const VendaOrdemPagamentoDto& ordem) override;
    void cancelarPedidoCatalogoOnline(const VendaDto& venda) override;
    std::optional<VendaDto> getById(const QString& id, bool deleted = false) override { return repo_->getById(id, deleted); }
    std::vector<VendaDto> getVendasById(const QStringList& ids) override { return repo_->getVendasById(ids); }
    std::vector<VendaSimpleDto> getVendasSimple(const VendaSimpleFiltro& filtro) override
    {
        VendaSimpleFiltro f = filtro;
        f.ids.clear();
        return repo_->getVendasSimple(f);
    }

    VendaDto onPostBaseCentralizada(const VendaDto& venda) override;
    VendaDto onPutBaseCentralizada(const VendaDto& venda, Transaction* txn) override;
    std::optional<VendaDto> onDeleteBaseCentralizada(const VendaDto& venda) override;

    // A sale number of this device no other save of this process holds: one more than the
    // highest stored or already given.
    int reservarCodigoVenda(int dispositivo, Transaction* txn = nullptr);
    void liberarCodigoVenda(int dispositivo, int codigo);

    VendaRepositoryLocal& repository() { return *repo_; }

    // ---- the fiscal document of a sale (blocking: callers on the UI thread go through Background::run) ----
    // The document of the sale, signed when it is built; nothing is stored and no number is kept.
    fiskaro::NFe montarNFe(const VendaDto& venda, EnumModelo modelo, bool offline, const MontarNFeOpcoes& opcoes = {});
    // The document of the sale that holds that note, built again from the sale's current data
    // around the note's own identification (model, number, series, key, time and emission type
    // kept); signed when built. Fails when no sale holds the note or the model is unknown.
    fiskaro::NFe montarNFeDaNota(const QString& idNotaFiscal, const fiskaro::Ide& ide);
    // The note record around the signed batch of that document; not stored.
    NotaFiscalDto montarNotaFiscal(const VendaDto& venda, EnumModelo modelo, bool offline, const std::optional<VendaClienteDto>& cliente,
                                   const std::optional<NotaFiscalDto>& notaFiscalReferenciada = std::nullopt);
    // Settles a note left pending, builds, checks and sends (or stores offline) the sale's note
    // and links it to the sale. `venda.idNotaFiscal` tells afterwards which note the sale holds:
    // the new one, the one a failed transmission left (for a retry), or none after a rejection.
    NotaFiscalDto emitirNotaFiscal(VendaDto& venda, const EmitirNotaFiscalOpcoes& opcoes = {});
    void validarEmissaoNotaFiscal(const NotaFiscalDto& nota);
    NotaFiscalDto transmitirNotaFiscal(const NotaFiscalDto& nota);
    NotaFiscalDto consultarLoteNFe(const NotaFiscalDto& nota);
    // The sale's note id and customer columns with its raised versions, in one transaction.
    void updateIdNotaFiscal(VendaDto& venda);

private:
    VendaNotaFiscalDependencias& fiscal() const;
    void escreverIdNotaFiscal(VendaDto& venda, Transaction& txn);
    static bool compartilhadaNaHora(const VendaDto& v);
    void exigirSinc(const VendaDto& v) const;
    VendaDto finalizarAtendimentos(VendaDto venda, std::vector<VendaDto> finalizadas);
    void escreverLocal(VendaDto& v, bool novo, bool ativa, Transaction& txn);
    VendaDto salvar(const VendaDto& venda, const std::vector<VendaDto>& vendasFinalizadas,
                    const std::function<void(Transaction&)>& naTransacao);
    void verificarExclusao(const VendaDto& v) const;
    void excluirNaTransacao(VendaDto& v, Transaction& txn);

    std::shared_ptr<VendaRepositoryLocal> repo_;
    std::shared_ptr<IContaPagarReceberService> contas_;
    std::shared_ptr<IVendaSincService> sinc_;
    std::shared_ptr<IVendaNotaFiscal> notas_;
    std::shared_ptr<IPedidoCatalogoOnline> catalogo_;
    std::shared_ptr<IVendaAnalytics> analytics_;
    std::function<int()> diasContingencia_;
    std::shared_ptr<VendaNotaFiscalDependencias> fiscal_;
    VendaItemTransferenciaRepositoryLocal transferencias_;
    std::mutex numeros_;
    // The last number handed out per device code: the code may change while the service lives.
    std::map<int, int> ultimoCodigoDado_;
};
