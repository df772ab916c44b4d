#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QSet>

#include "modules/conta_pagar_receber/repositories/conta_pagar_receber_repository_local.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "modules/pdv/submodules/venda/repositories/venda_filhos_repository_local.h"
#include "modules/pdv/submodules/venda/repositories/venda_regras.h"
#include "shared/repositories/parent_table_repository_local.h"

// Filters of the full sale query. Conditions on the sale alone (deleted, finished, customer,
// limit) apply to whole sales; `where` applies to the joined rows.
struct VendaConsulta {
    bool deleted = false;
    std::optional<QString> id;
    std::optional<QString> idCliente;
    std::optional<int> limit;
    std::optional<int> offset;
    bool orderByDesc = false;
    bool somenteVendasFinalizadas = false;
    Transaction* txn = nullptr;
    QString where;  // code's own text; values go in whereArgs
    QVariantList whereArgs;
    // Conditions on the sale row alone, applied where the sales are read (so an index can serve
    // them); code's own text, values in whereVendaArgs.
    QString whereVenda;
    QVariantList whereVendaArgs;
    // The index the sales are read through, when the planner's statistics could mislead it.
    QString indiceVenda;
    // The order (newest sale first, each sale's items oldest first) made after folding instead of
    // by the statement: sorting the wide joined rows costs more than the whole read.
    bool ordenarAoDobrar = false;
};

// One row of the sales list.
struct VendaSimpleDto {
    BaseDtoFields base;
    std::optional<int> codigoVenda;
    std::optional<int> codigoDispositivo;
    std::optional<QDateTime> dataHoraFinalizada;
    double valorTotalLiquido = 0;
    double valorTotalLiquidoRecebimentos = 0;
    double valorTotal = 0;
    std::optional<QString> cpfCliente, cnpjCliente, nomeCliente, observacao;
    std::optional<EnumTipoVenda> tipoVenda;
    std::optional<EnumDeliveryPedidoStatus> deliveryStatus;
    std::optional<QString> idIFood;
    QString formasPagamento, valoresPagamento;
    bool canceladaPeloUsuario = false;
    int nfceSerie = 0, nfceNumero = 0;
    std::optional<QString> nfceModelo;
    int nfeSerie = 0, nfeNumero = 0;
    std::optional<QString> nfeModelo;
    std::optional<QString> identificador, idMesa, idComanda;
};

struct VendaSimpleFiltro {
    QSet<QString> ids;
    std::optional<QDateTime> inicio, fim;
    std::optional<QString> idCliente;
    std::optional<EnumVendaSituacao> situacao;
    std::optional<QString> idDispositivo;
    std::optional<QString> idOperador;
    std::optional<QString> identificador;
    bool somenteNegociacaoQueContemItens = false;
    std::optional<EnumTipoVenda> tipoVendaFiltro;
};

struct EvolucaoVendaDto {
    int agrupador = 0;
    double valorTotal = 0;
};

struct VendaPorProdutoDto {
    QString descricao, unidade;
    int casasDecimais = 0;
    double qtdTotal = 0, custoTotal = 0, valorTotalOperacao = 0, qtdEstoque = 0;
};

struct VendasFiltroRelatorio {
    std::optional<QDateTime> inicio, fim;
    std::optional<QString> idGrupo, idSubgrupo, idCliente, idDispositivo, idOperador;
};

extern template class BaseRepositoryLocal<VendaDto>;
extern template class EntityRepositoryLocal<VendaDto>;
extern template class ParentTableRepositoryLocal<VendaDto>;

// The sales of the local database: the sale row with its child rows, its rules, the device's
// running number, the targeted updates and the read queries. Never calls the network.
class VendaRepositoryLocal : public ParentTableRepositoryLocal<VendaDto>, public IFechamentoCaixaOperacao {
public:
    ~VendaRepositoryLocal() override;
    // `codigoDispositivo` gives this device's code, read on the given connection (by default the
    // centralised-base row's, 1 when there is none).
    explicit VendaRepositoryLocal(VendaRegras::Ambiente ambiente = {},
                                  std::function<int(Database&)> codigoDispositivo = {},
                                  std::shared_ptr<IContaPagarReceberRepositoryLocal> contas = nullptr);

    QString getTableName() const override { return QStringLiteral("venda"); }
    void create(Batch& batch) const override;
    static void createTrigger(Batch& batch);
    ColumnValues toMap(const VendaDto& venda) const override;
    VendaDto fromMap(const Row& row) const override;
    void validate(const VendaDto& venda, bool sincronizacao) const override;

    // Numbered inside the caller's transaction and inserted with every child there.
    QString saveInTransaction(VendaDto& venda, Transaction& txn, bool sincronizacao = false) override;
    // Numbered, inserted with its children and its receivables in one transaction of its own.
    QString save(VendaDto& venda, bool sincronizacao = false);
    // Outside a centralised base only a deleted sale may be written here.
    int update(VendaDto& venda, bool sincronizacao = false);
    int updateInTransaction(VendaDto& venda, Transaction& txn, bool sincronizacao = false) override;
    int deleteInTransaction(const VendaDto& venda, Transaction& txn) override;
    void deleteAll() override;

    // One more than the highest number of the device (this one unless given; deleted sales
    // count), or 1.
    int getProximoCodigoVenda(Transaction* txn = nullptr, std::optional<int> dispositivo = std::nullopt) const;
    int codigoDispositivo(Transaction* txn = nullptr) const;
    static void incrementarVersao(VendaDto* venda);

    // ---- reads ----
    std::vector<VendaDto> getFull(const QueryOptions& options = {}, const std::function<bool(const VendaDto&)>& test = {}) const override;
    std::vector<VendaDto> getFullVenda(const VendaConsulta& consulta, const std::function<bool(const VendaDto&)>& test = {}) const;
    std::vector<VendaDto> getVendasDelivery() const;
    std::vector<VendaDto> getVendasPorCliente(const QString& idCliente) const;
    std::optional<VendaDto> getByIdIFood(const QString& idIFood) const;
    std::optional<VendaDto> getAtendimentoEmAbertoByIdentificador(const QString& identificador) const;
    std::vector<VendaDto> getVendasById(const QStringList& ids) const;
    std::vector<VendaSimpleDto> getVendasSimple(const VendaSimpleFiltro& filtro) const;
    std::vector<VendaSimpleDto> getVendasSimpleByIdList(const QSet<QString>& ids) const;
    // `agrupamento` and `tipoIntervalo` index the fixed formats (hour, day, weekday, month).
    std::vector<EvolucaoVendaDto> getEvolucaoVendas(const VendasFiltroRelatorio& filtro, int agrupamento, int tipoIntervalo,
                                                    int intervaloInicio, int intervaloFim) const;
    std::vector<VendaPorProdutoDto> getVendasPorProduto(const VendasFiltroRelatorio& filtro, bool custoDaVenda) const;
    std::pair<int, double> getTotalVendasHoje() const;
    // The sales' operations of a cash period (from `inicio`, up to but not including `fim`):
    // live payments of live sales created in it (of the device when given), then the change of
    // each sale as a negative cash item.
    std::vector<FechamentoCaixaOperacaoItem> getOperacoesByPeriod(const QDateTime& fim, const QDateTime& inicio,
                                                                  const std::optional<QString>& idDispositivo) const override;
    int getCountDeliveryAguardandoConfirmacao() const;
    int getQtdVendasPorCliente(const QString& idCliente) const;
    bool existsPedidoCatalogoOnlineImportado(const QString& idPedido) const;
    bool existsPedidoMenuDigitalImportado(const QString& idPedido) const;

    // ---- targeted updates ----
    void updateStatusPedidoDelivery(const VendaDto& venda);
    void deletePedidoIFood(const VendaDto& venda, bool canceladoPeloIFood, const std::optional<QString>& motivo);
    // The customer's open cancellation request on the marketplace order is no longer open.
    void limparSolicitacaoCancelamentoIFood(const QString& idVenda);
    void deletePedidoIFood(const VendaDto& venda, bool canceladoPeloIFood, const std::optional<QString>& motivo, Transaction& txn);
    VendaDto restorePedidoIFood(VendaDto venda);
    void updateIdNotaFiscal(const VendaDto& venda, Transaction& txn);
    void atualizarVendaOrdemPagamento(const VendaOrdemPagamentoDto& ordem);
    // Each receivable the sale carries: updated when its row exists (deleted ones included),
    // else inserted; inside the given transaction.
    void saveOrUpdateContaPagarReceber(VendaDto& venda, Transaction& txn, bool sincronizacao);

    VendaItemRepositoryLocal& itens() { return *itens_; }
    VendaAtendimentoChildRepositoryLocal& atendimentos() { return *atendimento_; }

private:
    VendaRegras::Ambiente ambiente_;
    std::function<int(Database&)> codigoDispositivo_;
    std::shared_ptr<IContaPagarReceberRepositoryLocal> contas_;
    std::shared_ptr<VendaFormaPagamentoRepositoryLocal> formas_;
    std::shared_ptr<VendaItemComposicaoRepositoryLocal> composicoes_;
    std::shared_ptr<VendaItemRepositoryLocal> itens_;
    std::shared_ptr<VendaAtendimentoChildRepositoryLocal> atendimento_;
    std::shared_ptr<VendaTaxaServicoRepositoryLocal> taxas_;
};
