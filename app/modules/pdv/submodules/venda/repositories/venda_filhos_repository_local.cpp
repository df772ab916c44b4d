/*
 * Maps the child records of a sale to and from database rows. In each repository toMap lists the
 * values to write under the table's own column names, while fromMap rebuilds the record from a row
 * whose columns mostly carry the table name as a prefix, so a new column has to be added on both
 * sides. The small readers at the top decide whether a NULL is refused or becomes an empty
 * optional. filhos hands out pointers into the sale itself, so what is changed through them
 * changes the sale. Items also write their add-on entries, once their own id is known.
 */
#include "modules/pdv/submodules/venda/repositories/venda_filhos_repository_local.h"

#include <array>

#include <QHash>

#include "modules/pdv/submodules/venda/repositories/venda_forma_pagamento_schema.h"
#include "modules/pdv/submodules/venda/repositories/venda_item_complemento_item_schema.h"
#include "modules/pdv/submodules/venda/repositories/venda_item_composicao_schema.h"
#include "modules/pdv/submodules/venda/repositories/venda_item_schema.h"
#include "modules/pdv/submodules/venda/repositories/venda_regras.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/repositories/venda_atendimento_schema.h"
#include "modules/pdv/submodules/venda/submodules/taxa/repositories/venda_taxa_servico_schema.h"
#include "modules/pdv/submodules/venda/submodules/venda_item_transferencia/repositories/venda_item_transferencia_schema.h"
#include "shared/exceptions/shared_exceptions.h"

namespace {

// An empty optional becomes a null QVariant, while a present zero stays zero, so the two remain
// distinct in the row. The overloads let the toMap methods treat text, decimals and integers
// alike.
QVariant vfOpt(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant vfOpt(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant vfOpt(const std::optional<int>& v) { return v ? QVariant(*v) : QVariant(); }
// Flags are stored as the integers 1 and 0, the form vfLerBool expects when it reads them.
QVariant vfBool(bool v) { return v ? 1 : 0; }

// A column read as required: NULL or missing is a fault of the row.
double vfReal(const Row& row, const QString& coluna)
{
    // The pointer is null when the row has no such column, so it must be tested before the value.
    // Only absence throws: text that is not a number converts to 0 without an error.
    const QVariant* v = row.find(coluna);
    if (!v || v->isNull()) throw AppException(QStringLiteral("Valor nulo na coluna ") + coluna + QLatin1Char('.'));
    return v->toDouble();
}
std::optional<double> vfOptReal(const Row& row, const QString& coluna)
{
    // Treats a missing column like a NULL one, and leaves it to the caller to keep the empty value
    // or choose a default with value_or.
    const QVariant* v = row.find(coluna);
    if (!v || v->isNull()) return std::nullopt;
    return v->toDouble();
}
std::optional<int> vfOptInt(const Row& row, const QString& coluna)
{
    const QVariant* v = row.find(coluna);
    if (!v || v->isNull()) return std::nullopt;
    // The value is read as 64 bits and then narrowed, so only numbers within the range of int come
    // through unchanged.
    return static_cast<int>(v->toLongLong());
}
std::optional<QString> vfOptText(const Row& row, const QString& coluna)
{
    const QVariant* v = row.find(coluna);
    if (!v || v->isNull()) return std::nullopt;
    return v->toString();
}
// Only a stored 1 is true. NULL, a missing column, 0 and any other number such as 2 all read as
// false, because an empty optional never equals 1.
bool vfLerBool(const Row& row, const QString& coluna) { return vfOptInt(row, coluna) == 1; }

// Reads the fields shared by all records: the id under its full column name, the times under the
// prefix. With "venda_item_" the creation time comes from "venda_item_data_hora_criado".
BaseDtoFields vfBase(const Row& row, const QString& idColuna, const QString& prefixo)
{
    // The three time columns of a prefix, named once per thread instead of per row.
    thread_local QHash<QString, std::array<QString, 3>> nomes;
    // The hash belongs to the thread, so looking up and inserting need no lock. The iterator stays
    // usable below because nothing is inserted after it is obtained.
    auto it = nomes.constFind(prefixo);
    if (it == nomes.cend())
        it = nomes.insert(prefixo, {prefixo + QStringLiteral("data_hora_criado"), prefixo + QStringLiteral("data_hora_deletado"),
                                    prefixo + QStringLiteral("data_hora_ultima_alteracao")});
    BaseDtoFields b;
    // A missing id does not throw here; the record simply comes back without one.
    b.id = vfOptText(row, idColuna);
    b.dataHoraCriado = DbTime::fromVariant(row.value((*it)[0]));
    b.dataHoraDeletado = DbTime::fromVariant(row.value((*it)[1]));
    b.dataHoraUltimaAlteracao = DbTime::fromVariant(row.value((*it)[2]));
    return b;
}

}  // namespace

// ---- add-ons ----

void VendaItemComplementoItemRepositoryLocal::create(Batch& batch) const { vendaItemComplementoItemTable().create(batch); }

// idComplemento is stored as id_prod_complemento; the names differ, so a search for one does not
// find the other. The same pairing is used in fromMap.
ColumnValues VendaItemComplementoItemRepositoryLocal::toMap(const VendaItemComplementoItemDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("id_venda_item"), vfOpt(r.idVendaItem)});
    m.push_back({QStringLiteral("id_prod_complemento"), vfOpt(r.idComplemento)});
    m.push_back({QStringLiteral("descricao"), vfOpt(r.descricao)});
    m.push_back({QStringLiteral("preco"), r.preco});
    m.push_back({QStringLiteral("descricao_complemento"), vfOpt(r.descricaoComplemento)});
    m.push_back({QStringLiteral("limite_minimo_complemento"), vfOpt(r.limiteMinimoComplemento)});
    m.push_back({QStringLiteral("limite_maximo_complemento"), vfOpt(r.limiteMaximoComplemento)});
    return m;
}

VendaItemComplementoItemDto VendaItemComplementoItemRepositoryLocal::fromMap(const Row& row) const
{
    VendaItemComplementoItemDto r;
    // Only the time columns carry the prefix for this table; the other columns below are read
    // under their bare names, so a query that joins other tables must keep those names
    // unambiguous.
    r.base = vfBase(row, getIdColumnName(), QStringLiteral("venda_item_complemento_item_"));
    r.idVendaItem = vfOptText(row, QStringLiteral("id_venda_item"));
    r.idComplemento = vfOptText(row, QStringLiteral("id_prod_complemento"));
    r.descricao = vfOptText(row, QStringLiteral("descricao"));
    // The price is the one required column here: a NULL makes the whole read fail instead of
    // passing as a free add-on.
    r.preco = vfReal(row, QStringLiteral("preco"));
    r.descricaoComplemento = vfOptText(row, QStringLiteral("descricao_complemento"));
    r.limiteMinimoComplemento = vfOptReal(row, QStringLiteral("limite_minimo_complemento"));
    r.limiteMaximoComplemento = vfOptReal(row, QStringLiteral("limite_maximo_complemento"));
    return r;
}

void VendaItemComplementoItemRepositoryLocal::saveOrUpdateInTransaction(VendaItemComplementoItemDto& r, Transaction& txn,
                                                                        bool sincronizacao)
{
    // Three outcomes: a known entry marked as deleted is deleted, another known entry is updated,
    // and an entry without an id or with an id the table does not have is inserted. The lookup
    // takes the transaction so that it works within the same unit of work.
    if (r.base.id && dataExists(r.base.id, &txn)) {
        if (r.base.isDeleted()) {
            deleteInTransaction(r, txn);
            return;
        }
        // The copy has to be taken before the change time moves, because it is what goes back into
        // the record in memory if the transaction is rolled back. Otherwise the record would claim
        // a change that was never stored.
        const BaseDtoFields before = r.base;
        r.base.changeDataHoraUltimaAlteracao();
        repo_detail::restoreOnRollback(txn, r.base, before);
        updateRow(r, txn.db());
        return;
    }
    // The id returned by the insert is kept in the caller's record, so a later save finds the row
    // and updates it.
    r.base.id = insertNew(r, txn.db(), sincronizacao, &txn);
}

// ---- items ----

void VendaItemRepositoryLocal::create(Batch& batch) const { vendaItemTable().create(batch); }

ColumnValues VendaItemRepositoryLocal::toMap(const VendaItemDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    // Makes room for the 32 columns added below plus those from baseToMap, so that the list does
    // not grow repeatedly for each item.
    m.reserve(40);
    m.push_back({QStringLiteral("id_venda"), vfOpt(r.idVenda)});
    m.push_back({QStringLiteral("id_venda_item_composicao"), vfOpt(r.idVendaItemComposicao)});
    m.push_back({QStringLiteral("id_produto"), vfOpt(r.idProduto)});
    m.push_back({QStringLiteral("descricao"), vfOpt(r.descricao)});
    m.push_back({QStringLiteral("unidade"), vfOpt(r.unidade)});
    m.push_back({QStringLiteral("casas_decimais_unidade"), r.casasDecimaisUnidade});
    // Costs, margin and the other optional amounts are written as 0 when empty. The difference is
    // lost in the table: an empty margin comes back as 0, not as an empty optional.
    m.push_back({QStringLiteral("preco_custo_unitario"), r.precoCustoUnitario.value_or(0)});
    m.push_back({QStringLiteral("outros_custos_unitario"), r.outrosCustosUnitario.value_or(0)});
    m.push_back({QStringLiteral("margem"), r.margem.value_or(0)});
    m.push_back({QStringLiteral("valor_unitario"), r.valorUnitario});
    m.push_back({QStringLiteral("qtd"), r.qtd});
    m.push_back({QStringLiteral("valor_total_bruto"), r.valorTotalBruto});
    m.push_back({QStringLiteral("valor_total_complementos"), r.valorTotalComplementos.value_or(0)});
    m.push_back({QStringLiteral("desconto_percentual"), r.descontoPercentual});
    m.push_back({QStringLiteral("desconto_reais"), r.descontoReais});
    m.push_back({QStringLiteral("informado_desconto_percentual_ou_reais"), vfBool(r.informadoDescontoPercentualOuReais.value_or(false))});
    m.push_back({QStringLiteral("valor_total_liquido"), r.valorTotalLiquido});
    m.push_back({QStringLiteral("desconto_reais_operacao"), r.descontoReaisOperacao.value_or(0)});
    m.push_back({QStringLiteral("taxa_entrega_reais_operacao"), r.taxaEntregaReaisOperacao.value_or(0)});
    m.push_back({QStringLiteral("taxa_servico_reais_operacao"), r.taxaServicoReaisOperacao.value_or(0)});
    m.push_back({QStringLiteral("valor_total_operacao"), r.valorTotalOperacao});
    m.push_back({QStringLiteral("cancelado"), vfBool(r.cancelado)});
    m.push_back({QStringLiteral("observacao"), vfOpt(r.observacao)});
    // Only the operator's id belongs to this table. A changed name in the record is therefore not
    // written with the item.
    m.push_back({QStringLiteral("id_operador"), r.operador ? QVariant(r.operador->id) : QVariant()});
    m.push_back({QStringLiteral("comissao_reais"), r.comissaoReais});
    m.push_back({QStringLiteral("comissao_percentual"), r.comissaoPercentual});
    m.push_back({QStringLiteral("id_pedido_menu_digital"), vfOpt(r.idPedidoMenuDigital)});
    m.push_back({QStringLiteral("codigo_pedido_menu_digital"), vfOpt(r.codigoPedidoMenuDigital)});
    m.push_back({QStringLiteral("id_config_ponto_impressao"), vfOpt(r.idPontoImpressaoConfig)});
    m.push_back({QStringLiteral("codigo_pedido"), vfOpt(r.codigoPedido)});
    m.push_back({QStringLiteral("data_hora_finalizado_kds"), DbTime::toVariant(r.dataHoraFinalizadoPreparoKds)});
    m.push_back({QStringLiteral("status_producao_kds"), vfOpt(r.statusProducaoKds)});
    return m;
}

VendaItemDto VendaItemRepositoryLocal::fromMap(const Row& row) const
{
    // Whole names as literals: a name built per column and row costs more than reading it.
    static const QString p = QStringLiteral("venda_item_");
    VendaItemDto r;
    // The add-on entries and the transfer are not part of this row: vendaItemComplementoItems
    // stays empty and vendaItemTransferencia unset in the record returned.
    r.base = vfBase(row, getIdColumnName(), p);
    // The sale's id is read without the prefix, unlike the other item columns, so the query must
    // supply it under exactly this name.
    r.idVenda = vfOptText(row, QStringLiteral("id_venda"));
    r.idVendaItemComposicao = vfOptText(row, QStringLiteral("venda_item_id_venda_item_composicao"));
    r.idProduto = vfOptText(row, QStringLiteral("venda_item_id_produto"));
    r.descricao = vfOptText(row, QStringLiteral("venda_item_descricao"));
    r.unidade = vfOptText(row, QStringLiteral("venda_item_unidade"));
    // vfReal is used for its refusal of NULL; the cast then brings the value back to a whole
    // number, 3.0 to 3.
    r.casasDecimaisUnidade = static_cast<int>(vfReal(row, QStringLiteral("venda_item_casas_decimais_unidade")));
    r.precoCustoUnitario = vfOptReal(row, QStringLiteral("venda_item_preco_custo_unitario"));
    r.outrosCustosUnitario = vfOptReal(row, QStringLiteral("venda_item_outros_custos_unitario"));
    r.margem = vfOptReal(row, QStringLiteral("venda_item_margem"));
    r.valorUnitario = vfReal(row, QStringLiteral("venda_item_valor_unitario"));
    r.qtd = vfReal(row, QStringLiteral("venda_item_qtd"));
    r.valorTotalBruto = vfReal(row, QStringLiteral("venda_item_valor_total_bruto"));
    r.valorTotalComplementos = vfOptReal(row, QStringLiteral("venda_item_valor_total_complementos"));
    r.descontoPercentual = vfReal(row, QStringLiteral("venda_item_desconto_percentual"));
    r.descontoReais = vfReal(row, QStringLiteral("venda_item_desconto_reais"));
    // This always fills the optional, so an item read from the table never has it empty: NULL and
    // 0 both give false.
    r.informadoDescontoPercentualOuReais = vfLerBool(row, QStringLiteral("venda_item_informado_desconto_percentual_ou_reais"));
    r.valorTotalLiquido = vfReal(row, QStringLiteral("venda_item_valor_total_liquido"));
    r.descontoReaisOperacao = vfOptReal(row, QStringLiteral("venda_item_desconto_reais_operacao"));
    r.taxaEntregaReaisOperacao = vfOptReal(row, QStringLiteral("venda_item_taxa_entrega_reais_operacao"));
    r.taxaServicoReaisOperacao = vfOptReal(row, QStringLiteral("venda_item_taxa_servico_reais_operacao"));
    r.valorTotalOperacao = vfReal(row, QStringLiteral("venda_item_valor_total_operacao"));
    r.cancelado = vfLerBool(row, QStringLiteral("venda_item_cancelado"));
    r.observacao = vfOptText(row, QStringLiteral("venda_item_observacao"));
    // An item without an operator is normal, but an id without a name is refused. A query that
    // selects the id must therefore also bring the operator's name into the row.
    if (auto op = vfOptText(row, QStringLiteral("venda_item_id_operador"))) {
        const auto nome = vfOptText(row, QStringLiteral("venda_item_nome_operador"));
        if (!nome) throw AppException(QStringLiteral("Valor nulo na coluna venda_item_nome_operador."));
        r.operador = VendaOperador{*op, *nome};
    }
    r.comissaoReais = vfReal(row, QStringLiteral("venda_item_comissao_reais"));
    r.comissaoPercentual = vfReal(row, QStringLiteral("venda_item_comissao_percentual"));
    r.idPedidoMenuDigital = vfOptText(row, QStringLiteral("venda_item_id_pedido_menu_digital"));
    r.codigoPedidoMenuDigital = vfOptText(row, QStringLiteral("venda_item_codigo_pedido_menu_digital"));
    r.idPontoImpressaoConfig = vfOptText(row, QStringLiteral("venda_item_id_config_ponto_impressao"));
    r.codigoPedido = vfOptText(row, QStringLiteral("venda_item_codigo_pedido"));
    r.dataHoraFinalizadoPreparoKds = DbTime::fromVariant(row.value(QStringLiteral("venda_item_data_hora_finalizado_kds")));
    r.statusProducaoKds = vfOptInt(row, QStringLiteral("venda_item_status_producao_kds"));
    return r;
}

// The flag is ignored, so an item meets the same rules whatever kind of write asks for the check.
void VendaItemRepositoryLocal::validate(const VendaItemDto& r, bool) const { VendaRegras::validarItem(r); }

// The pointers refer to the elements of the sale's own list, so ids and times set while saving
// stay in the sale. They hold only while that list is not resized or replaced.
std::vector<VendaItemDto*> VendaItemRepositoryLocal::filhos(VendaDto& v) const
{
    std::vector<VendaItemDto*> out;
    out.reserve(static_cast<size_t>(v.vendaItens.size()));
    for (auto& i : v.vendaItens) out.push_back(&i);
    return out;
}

ColumnValues VendaItemRepositoryLocal::deleteMap(const VendaItemDto& r) const
{
    // A deletion writes only a few columns instead of the full toMap, so the cancelled flag has to
    // be added here or its latest value would not reach the row.
    ColumnValues m = generateDeleteMap(r);
    m.push_back({QStringLiteral("cancelado"), vfBool(r.cancelado)});
    return m;
}

// Runs once the item has been written, because a new item may get its id only then. The add-ons
// are saved in the same transaction, so they are committed or rolled back together with the item.
void VendaItemRepositoryLocal::aposGravar(VendaItemDto& item, Transaction& txn, bool sincronizacao)
{
    const QString id = item.base.id.value_or(QString());
    for (auto& c : item.vendaItemComplementoItems) {
        // Must come before the save, since toMap takes id_venda_item from this field.
        c.setParentId(id);
        complementos.saveOrUpdateInTransaction(c, txn, sincronizacao);
    }
}

void VendaItemRepositoryLocal::aposBatch(VendaItemDto& item, Batch& batch)
{
    // A batch collects its statements, so no id can be awaited from an insert: the item must
    // already have one, or its add-ons would have no owner to name.
    if (!item.base.id) throw AppException(QStringLiteral("Item da venda sem identificador."));
    for (auto& c : item.vendaItemComplementoItems) {
        c.setParentId(*item.base.id);
        complementos.appendBatch(c, batch);
    }
}

// ---- composition lines ----

void VendaItemComposicaoRepositoryLocal::create(Batch& batch) const { vendaItemComposicaoTable().create(batch); }

ColumnValues VendaItemComposicaoRepositoryLocal::toMap(const VendaItemComposicaoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("id_venda"), vfOpt(r.idVenda)});
    m.push_back({QStringLiteral("id_produto"), vfOpt(r.idProduto)});
    m.push_back({QStringLiteral("descricao"), vfOpt(r.descricao)});
    m.push_back({QStringLiteral("unidade"), vfOpt(r.unidade)});
    m.push_back({QStringLiteral("casas_decimais_unidade"), r.casasDecimaisUnidade});
    // Stored as the enum's number, so renumbering its values would change the meaning of rows
    // already written.
    m.push_back({QStringLiteral("tipo_produto_composicao"), static_cast<int>(r.tipoProdutoComposicao)});
    m.push_back({QStringLiteral("qtd"), r.qtd});
    m.push_back({QStringLiteral("valor_unitario"), r.valorUnitario});
    m.push_back({QStringLiteral("valor_total_bruto"), r.valorTotalBruto});
    m.push_back({QStringLiteral("desconto_percentual"), r.descontoPercentual});
    m.push_back({QStringLiteral("desconto_reais"), r.descontoReais});
    m.push_back({QStringLiteral("valor_total_liquido"), r.valorTotalLiquido});
    m.push_back({QStringLiteral("cancelado"), vfBool(r.cancelado)});
    m.push_back({QStringLiteral("observacao"), vfOpt(r.observacao)});
    m.push_back({QStringLiteral("id_config_ponto_impressao"), vfOpt(r.idPontoImpressaoConfig)});
    return m;
}

VendaItemComposicaoDto VendaItemComposicaoRepositoryLocal::fromMap(const Row& row) const
{
    static const QString p = QStringLiteral("venda_item_composicao_");
    // The items of the line are not read here: itens stays empty until the caller assigns those
    // whose idVendaItemComposicao is this line's id.
    VendaItemComposicaoDto r;
    r.base = vfBase(row, getIdColumnName(), p);
    r.idVenda = vfOptText(row, QStringLiteral("id_venda"));
    r.idProduto = vfOptText(row, QStringLiteral("venda_item_composicao_id_produto"));
    r.descricao = vfOptText(row, QStringLiteral("venda_item_composicao_descricao"));
    r.unidade = vfOptText(row, QStringLiteral("venda_item_composicao_unidade"));
    r.casasDecimaisUnidade = static_cast<int>(vfReal(row, QStringLiteral("venda_item_composicao_casas_decimais_unidade")));
    // Each accepted number is compared explicitly, as a plain cast would let unknown values in. An
    // empty optional equals neither, so NULL also reaches the exception, with "null" in place of
    // the number, and the struct's default type is not used.
    const auto tipo = vfOptInt(row, QStringLiteral("venda_item_composicao_tipo_produto_composicao"));
    if (tipo == static_cast<int>(EnumTipoProdutoComposicao::normal)) r.tipoProdutoComposicao = EnumTipoProdutoComposicao::normal;
    else if (tipo == static_cast<int>(EnumTipoProdutoComposicao::multissabor))
        r.tipoProdutoComposicao = EnumTipoProdutoComposicao::multissabor;
    else throw ErroEnumException(QStringLiteral("EnumTipoProdutoComposicao"), tipo ? QString::number(*tipo) : QStringLiteral("null"));
    r.qtd = vfReal(row, QStringLiteral("venda_item_composicao_qtd"));
    r.valorUnitario = vfReal(row, QStringLiteral("venda_item_composicao_valor_unitario"));
    r.valorTotalBruto = vfReal(row, QStringLiteral("venda_item_composicao_valor_total_bruto"));
    r.descontoPercentual = vfReal(row, QStringLiteral("venda_item_composicao_desconto_percentual"));
    r.descontoReais = vfReal(row, QStringLiteral("venda_item_composicao_desconto_reais"));
    r.valorTotalLiquido = vfReal(row, QStringLiteral("venda_item_composicao_valor_total_liquido"));
    r.cancelado = vfLerBool(row, QStringLiteral("venda_item_composicao_cancelado"));
    r.observacao = vfOptText(row, QStringLiteral("venda_item_composicao_observacao"));
    r.idPontoImpressaoConfig = vfOptText(row, QStringLiteral("venda_item_composicao_id_config_ponto_impressao"));
    return r;
}

// As with items, the flag has no influence on which rules apply.
void VendaItemComposicaoRepositoryLocal::validate(const VendaItemComposicaoDto& r, bool) const { VendaRegras::validarComposicao(r); }

// Gives only the composition lines; the items nested in them are not included.
std::vector<VendaItemComposicaoDto*> VendaItemComposicaoRepositoryLocal::filhos(VendaDto& v) const
{
    std::vector<VendaItemComposicaoDto*> out;
    for (auto& c : v.composicoes) out.push_back(&c);
    return out;
}

// ---- payments ----

void VendaFormaPagamentoRepositoryLocal::create(Batch& batch) const { vendaFormaPagamentoTable().create(batch); }

ColumnValues VendaFormaPagamentoRepositoryLocal::toMap(const VendaFormaPagamentoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("id_venda"), vfOpt(r.idVenda)});
    m.push_back({QStringLiteral("id_dispositivo"), vfOpt(r.idDispositivo)});
    // An unset payment method is stored as NULL, which keeps it apart from a method whose number
    // is 0. The card brand below follows the same rule.
    m.push_back({QStringLiteral("forma_pagamento"), r.formaPagamento ? QVariant(static_cast<int>(*r.formaPagamento)) : QVariant()});
    m.push_back({QStringLiteral("pagamento_cancelado_pelo_usuario"), vfBool(r.pagamentoCanceladoPeloUsuario)});
    m.push_back({QStringLiteral("valor"), r.valor});
    m.push_back({QStringLiteral("valor_recebimento"), r.valorRecebimento});
    m.push_back({QStringLiteral("valor_venda"), r.valorVenda});
    m.push_back({QStringLiteral("vencimento"), DbTime::toVariant(r.vencimento)});
    m.push_back({QStringLiteral("bandeira_cartao"), r.bandeiraCartao ? QVariant(static_cast<int>(*r.bandeiraCartao)) : QVariant()});
    m.push_back({QStringLiteral("nome_instituicao"), vfOpt(r.nomeInstituicaoFinanceira)});
    m.push_back({QStringLiteral("cnpj_instituicao"), vfOpt(r.cnpjInstituicaoFinanceira)});
    m.push_back({QStringLiteral("serial_ordem_pagamento_aplicativo"), vfOpt(r.serialOrdemPagamentoAplicativo)});
    m.push_back({QStringLiteral("nome_ordem_pagamento_aplicativo"), vfOpt(r.nomeOrdemPagamentoAplicativo)});
    return m;
}

VendaFormaPagamentoDto VendaFormaPagamentoRepositoryLocal::fromMap(const Row& row) const
{
    static const QString p = QStringLiteral("venda_forma_pagamento_");
    // The transaction is not read here, so methods such as transacaoAtiva answer false until the
    // caller attaches it.
    VendaFormaPagamentoDto r;
    r.base = vfBase(row, getIdColumnName(), p);
    r.idVenda = vfOptText(row, QStringLiteral("id_venda"));
    r.idDispositivo = vfOptText(row, QStringLiteral("venda_forma_pagamento_id_dispositivo"));
    // NULL leaves the method unset; a number is handed to the lookup. For the card brand the
    // optional itself is passed on, so there the lookup also deals with NULL.
    if (const auto f = vfOptInt(row, QStringLiteral("venda_forma_pagamento_forma_pagamento"))) r.formaPagamento = FormaPagamento::getByValue(*f);
    r.pagamentoCanceladoPeloUsuario = vfLerBool(row, QStringLiteral("venda_forma_pagamento_pagamento_cancelado_pelo_usuario"));
    r.valor = vfReal(row, QStringLiteral("venda_forma_pagamento_valor"));
    r.valorRecebimento = vfReal(row, QStringLiteral("venda_forma_pagamento_valor_recebimento"));
    r.valorVenda = vfReal(row, QStringLiteral("venda_forma_pagamento_valor_venda"));
    r.vencimento = DbTime::fromVariant(row.value(QStringLiteral("venda_forma_pagamento_vencimento")));
    r.bandeiraCartao = EnumBandeiraCartaoHelper::getByValue(vfOptInt(row, QStringLiteral("venda_forma_pagamento_bandeira_cartao")));
    r.nomeInstituicaoFinanceira = vfOptText(row, QStringLiteral("venda_forma_pagamento_nome_instituicao"));
    r.cnpjInstituicaoFinanceira = vfOptText(row, QStringLiteral("venda_forma_pagamento_cnpj_instituicao"));
    r.serialOrdemPagamentoAplicativo = vfOptText(row, QStringLiteral("venda_forma_pagamento_serial_ordem_pagamento_aplicativo"));
    r.nomeOrdemPagamentoAplicativo = vfOptText(row, QStringLiteral("venda_forma_pagamento_nome_ordem_pagamento_aplicativo"));
    // This flag is read-only from here: toMap does not list it, so changing it in the record does
    // not change the stored payment.
    r.fechadoEmCaixa = vfLerBool(row, QStringLiteral("venda_forma_pagamento_fechado_em_caixa"));
    return r;
}

void VendaFormaPagamentoRepositoryLocal::validate(const VendaFormaPagamentoDto& r, bool) const
{
    VendaRegras::validarFormaPagamento(r);
}

std::vector<VendaFormaPagamentoDto*> VendaFormaPagamentoRepositoryLocal::filhos(VendaDto& v) const
{
    std::vector<VendaFormaPagamentoDto*> out;
    // Iterating by non-const reference first detaches a QList shared with another copy of the
    // sale, so the pointers reach this sale's elements and no other copy. Adding or removing
    // payments afterwards makes them invalid.
    for (auto& f : v.pagamento.formasPagamento) out.push_back(&f);
    return out;
}

ColumnValues VendaFormaPagamentoRepositoryLocal::deleteMap(const VendaFormaPagamentoDto& r) const
{
    // Keeps the mark of a payment cancelled by the user with the deletion, because the delete
    // columns alone would not carry it.
    ColumnValues m = generateDeleteMap(r);
    m.push_back({QStringLiteral("pagamento_cancelado_pelo_usuario"), vfBool(r.pagamentoCanceladoPeloUsuario)});
    return m;
}

// ---- attendance ----

void VendaAtendimentoChildRepositoryLocal::create(Batch& batch) const { vendaAtendimentoTable().create(batch); }

ColumnValues VendaAtendimentoChildRepositoryLocal::toMap(const VendaAtendimentoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("id_venda"), vfOpt(r.idVenda)});
    m.push_back({QStringLiteral("id_mesa_config"), vfOpt(r.idMesa)});
    m.push_back({QStringLiteral("id_comanda_config"), vfOpt(r.idComanda)});
    m.push_back({QStringLiteral("identificador"), r.identificador});
    // The version goes out with each full save as well, so the value in the record replaces the
    // stored one; updateVersao is the way to write it alone.
    m.push_back({QStringLiteral("em_fechamento"), vfBool(r.emFechamento)});
    m.push_back({QStringLiteral("versao"), r.versao});
    return m;
}

VendaAtendimentoDto VendaAtendimentoChildRepositoryLocal::fromMap(const Row& row) const
{
    static const QString p = QStringLiteral("venda_atendimento_");
    VendaAtendimentoDto r;
    r.base = vfBase(row, getIdColumnName(), p);
    // Here the sale's id is read with the table prefix, while items, composition lines and
    // payments read it as plain id_venda. Mixing the two up gives an empty idVenda, not an error.
    r.idVenda = vfOptText(row, QStringLiteral("venda_atendimento_id_venda"));
    r.idMesa = vfOptText(row, QStringLiteral("venda_atendimento_id_mesa_config"));
    r.idComanda = vfOptText(row, QStringLiteral("venda_atendimento_id_comanda_config"));
    r.identificador = vfOptText(row, QStringLiteral("venda_atendimento_identificador")).value_or(QString());
    r.emFechamento = vfLerBool(row, QStringLiteral("venda_atendimento_em_fechamento"));
    // A row without a version counts as version 1. The other fields are lenient too: a missing
    // identifier becomes empty text, and nothing here throws for NULL.
    r.versao = vfOptInt(row, QStringLiteral("venda_atendimento_versao")).value_or(1);
    return r;
}

std::vector<VendaAtendimentoDto*> VendaAtendimentoChildRepositoryLocal::filhos(VendaDto& v) const
{
    // A sale has at most one attendance, so the list holds one pointer or none. It points inside
    // the optional and becomes invalid when that is reset.
    if (!v.atendimento) return {};
    return {&*v.atendimento};
}

// Writes the version and no other column, so the change time and the remaining fields of the row
// stay as they are. It runs on the caller's transaction and does not commit.
void VendaAtendimentoChildRepositoryLocal::updateVersao(const VendaAtendimentoDto& r, Transaction& txn)
{
    // Starts at zero so that the check at the end also holds if the update gave no count.
    int n = 0;
    try {
        n = txn.db().execute(QStringLiteral("UPDATE venda_atendimento SET versao = ? WHERE id_venda_atendimento = ?"),
                             {r.versao, vfOpt(r.base.id)});
    } catch (const SqliteException& e) {
        // Adds the table, the record's id and the kind of operation to the database error, so that
        // the failure can be traced to its row.
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), r.base.id, Operacao::Update);
    }
    // An UPDATE that matches nothing is not an error to SQLite, so the count is what reveals a
    // missing attendance. A record without an id ends here as well, because a comparison with NULL
    // matches no row.
    if (n == 0) throw AppException(QStringLiteral("Nenhum registro atualizado."));
}

// ---- service fees ----

void VendaTaxaServicoRepositoryLocal::create(Batch& batch) const { vendaTaxaServicoTable().create(batch); }

ColumnValues VendaTaxaServicoRepositoryLocal::toMap(const VendaTaxaServicoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("id_venda"), vfOpt(r.idVenda)});
    // The fee's name, type and value are stored beside its id, so the sale keeps the terms it was
    // made with even if they are changed elsewhere.
    m.push_back({QStringLiteral("id_taxa_servico"), vfOpt(r.idTaxaServico)});
    m.push_back({QStringLiteral("nome"), r.nome});
    m.push_back({QStringLiteral("tipo"), static_cast<int>(r.tipo)});
    m.push_back({QStringLiteral("valor"), r.valor});
    m.push_back({QStringLiteral("valor_total"), r.valorTotal});
    m.push_back({QStringLiteral("obrigatoria"), vfBool(r.obrigatoria)});
    m.push_back({QStringLiteral("gorjeta"), vfBool(r.gorjeta)});
    m.push_back({QStringLiteral("selecionada"), vfBool(r.selecionada)});
    return m;
}

VendaTaxaServicoDto VendaTaxaServicoRepositoryLocal::fromMap(const Row& row) const
{
    static const QString p = QStringLiteral("venda_taxa_servico_");
    VendaTaxaServicoDto r;
    r.base = vfBase(row, getIdColumnName(), p);
    r.idVenda = vfOptText(row, QStringLiteral("venda_taxa_servico_id_venda"));
    r.idTaxaServico = vfOptText(row, QStringLiteral("venda_taxa_servico_id_taxa_servico"));
    r.nome = vfOptText(row, QStringLiteral("venda_taxa_servico_nome")).value_or(QString());
    const std::optional<int> tipoLido = vfOptInt(row, QStringLiteral("venda_taxa_servico_tipo"));
    // When the lookup yields no type, the row is refused rather than given a default one, because
    // the type tells how valor is to be understood.
    const auto tipo = EnumTipoTaxaServicoUtil::getByValue(tipoLido ? std::optional<qint64>(*tipoLido) : std::nullopt);
    if (!tipo) throw AppException(QStringLiteral("Tipo de taxa de serviço inválida"));
    r.tipo = *tipo;
    // Amounts are read leniently here: NULL becomes 0, whereas the amounts of items and payments
    // throw.
    r.valor = vfOptReal(row, QStringLiteral("venda_taxa_servico_valor")).value_or(0);
    r.valorTotal = vfOptReal(row, QStringLiteral("venda_taxa_servico_valor_total")).value_or(0);
    r.obrigatoria = vfLerBool(row, QStringLiteral("venda_taxa_servico_obrigatoria"));
    r.gorjeta = vfLerBool(row, QStringLiteral("venda_taxa_servico_gorjeta"));
    r.selecionada = vfLerBool(row, QStringLiteral("venda_taxa_servico_selecionada"));
    return r;
}

// Every fee of the sale is returned, including those not selected; selecionada is not looked at
// here.
std::vector<VendaTaxaServicoDto*> VendaTaxaServicoRepositoryLocal::filhos(VendaDto& v) const
{
    std::vector<VendaTaxaServicoDto*> out;
    for (auto& t : v.taxasServico) out.push_back(&t);
    return out;
}

// ---- item transfers ----

void VendaItemTransferenciaRepositoryLocal::create(Batch& batch) const { vendaItemTransferenciaTable().create(batch); }

ColumnValues VendaItemTransferenciaRepositoryLocal::toMap(const VendaItemTransferenciaDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("id_venda_original"), vfOpt(r.idVendaOriginal)});
    m.push_back({QStringLiteral("id_venda_item"), vfOpt(r.idVendaItem)});
    // Set a valid opening time before saving: an invalid one is written as NULL, and fromMap
    // refuses a row without it.
    m.push_back({QStringLiteral("data_hora_abertura_venda_original"),
                 r.dataHoraAberturaVendaOriginal.isValid() ? QVariant(DbTime::toText(r.dataHoraAberturaVendaOriginal)) : QVariant()});
    m.push_back({QStringLiteral("qtd"), r.qtd});
    m.push_back({QStringLiteral("operacao"), static_cast<int>(r.operacao)});
    return m;
}

void VendaItemTransferenciaRepositoryLocal::validate(const VendaItemTransferenciaDto& r, bool) const
{
    // Written as a negation so that NaN is refused too: any comparison with NaN is false, so a
    // test for zero or less would let it pass. 0 and -1 throw, 0.5 is accepted.
    if (!(r.qtd > 0)) throw AppException(QStringLiteral("A quantidade deve ser maior que zero."));
}

VendaItemTransferenciaDto VendaItemTransferenciaRepositoryLocal::fromMap(const Row& row) const
{
    static const QString p = QStringLiteral("venda_item_transferencia_");
    VendaItemTransferenciaDto r;
    r.base = vfBase(row, getIdColumnName(), p);
    r.idVendaOriginal = vfOptText(row, QStringLiteral("venda_item_transferencia_id_venda_original"));
    r.idVendaItem = vfOptText(row, QStringLiteral("venda_item_transferencia_id_venda_item"));
    // Stored with an offset by another device, it still reads in this machine's time.
    const std::optional<QDateTime> abertura = DbTime::fromVariant(row.value(QStringLiteral("venda_item_transferencia_data_hora_abertura_venda_original")));
    // The original sale, the item and the opening time are what identify a transfer, so the record
    // is refused when one is missing. The check must precede the use of abertura, which may be
    // empty.
    if (!abertura || !r.idVendaOriginal || !r.idVendaItem)
        throw AppException(QStringLiteral("Registro de transferência de itens incompleto."));
    // The instant stays the same, only its expression changes: 12:00 UTC becomes 09:00 on a
    // machine three hours behind UTC.
    r.dataHoraAberturaVendaOriginal = abertura->toLocalTime();
    // A NULL quantity reads as 0, which does not stop the read, but validate would refuse that
    // record if it were saved again.
    r.qtd = vfOptReal(row, QStringLiteral("venda_item_transferencia_qtd")).value_or(0);
    const std::optional<int> operacaoLida = vfOptInt(row, QStringLiteral("venda_item_transferencia_operacao"));
    const auto operacao = enumOperacaoTransferenciaGetByValue(operacaoLida ? std::optional<qint64>(*operacaoLida) : std::nullopt);
    // An operation that cannot be recognised stops the read, as there is no default that would
    // describe the transfer correctly.
    if (!operacao) throw AppException(QStringLiteral("Operação de transferência inválida"));
    r.operacao = *operacao;
    return r;
}

// The constructors and destructors are defaulted here and not in their classes, so code that
// creates or destroys a repository links to these definitions instead of generating its own.
VendaItemComplementoItemRepositoryLocal::VendaItemComplementoItemRepositoryLocal() = default;
VendaItemComplementoItemRepositoryLocal::~VendaItemComplementoItemRepositoryLocal() = default;

VendaItemRepositoryLocal::VendaItemRepositoryLocal() = default;
VendaItemRepositoryLocal::~VendaItemRepositoryLocal() = default;

VendaItemComposicaoRepositoryLocal::VendaItemComposicaoRepositoryLocal() = default;
VendaItemComposicaoRepositoryLocal::~VendaItemComposicaoRepositoryLocal() = default;

VendaFormaPagamentoRepositoryLocal::VendaFormaPagamentoRepositoryLocal() = default;
VendaFormaPagamentoRepositoryLocal::~VendaFormaPagamentoRepositoryLocal() = default;

VendaAtendimentoChildRepositoryLocal::VendaAtendimentoChildRepositoryLocal() = default;
VendaAtendimentoChildRepositoryLocal::~VendaAtendimentoChildRepositoryLocal() = default;

VendaTaxaServicoRepositoryLocal::VendaTaxaServicoRepositoryLocal() = default;
VendaTaxaServicoRepositoryLocal::~VendaTaxaServicoRepositoryLocal() = default;

VendaItemTransferenciaRepositoryLocal::VendaItemTransferenciaRepositoryLocal() = default;
VendaItemTransferenciaRepositoryLocal::~VendaItemTransferenciaRepositoryLocal() = default;

// Explicit instantiation compiles the template's members for each record type in this unit,
// including those nobody calls here. A change to the template must therefore compile for all seven
// types.
template class BaseRepositoryLocal<VendaAtendimentoDto>;
template class BaseRepositoryLocal<VendaFormaPagamentoDto>;
template class BaseRepositoryLocal<VendaItemComplementoItemDto>;
template class BaseRepositoryLocal<VendaItemComposicaoDto>;
template class BaseRepositoryLocal<VendaItemDto>;
template class BaseRepositoryLocal<VendaItemTransferenciaDto>;
template class BaseRepositoryLocal<VendaTaxaServicoDto>;
// Only the five types whose repositories define filhos appear here. Add-on entries and transfers
// belong to an item and not directly to the sale, so they have only the base instantiation.
template class VendaFilhoRepositoryLocal<VendaAtendimentoDto>;
template class VendaFilhoRepositoryLocal<VendaFormaPagamentoDto>;
template class VendaFilhoRepositoryLocal<VendaItemComposicaoDto>;
template class VendaFilhoRepositoryLocal<VendaItemDto>;
template class VendaFilhoRepositoryLocal<VendaTaxaServicoDto>;
