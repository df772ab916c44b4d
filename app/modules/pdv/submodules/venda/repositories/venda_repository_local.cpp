/*
 * Stores sales in the local SQLite table venda and maps each one between VendaDto and a flat row
 * of columns. toMap and fromMap are the two halves of that mapping, so a stored column normally
 * needs a line in both. Saves and updates run through the parent-table base class, which works
 * with the child repositories registered in the constructor; save and update open the transaction,
 * then write the sale first and its receivable or payable accounts after it. Deleting marks the
 * row instead of removing it, except in deleteAll. The later methods skip the mapping and update a
 * few columns directly with their own SQL.
 */
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"

#include "modules/conta_pagar_receber/repositories/recebimento_pagamento_repository_local.h"
#include "modules/pdv/submodules/venda/repositories/venda_item_schema.h"
#include "modules/pdv/submodules/venda/repositories/venda_schema.h"
#include "modules/pdv/submodules/venda/submodules/transacao/repositories/venda_forma_pagamento_transacao_repository_local.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/repositories/venda_ordem_pagamento_repository_local.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/utils/uf.h"

namespace {

// An empty optional becomes an invalid QVariant, which is bound as SQL NULL. That keeps "not
// informed" apart from an empty string or a zero when the row is read back by vrText or vrInt.
QVariant vrOpt(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant vrOptInt(const std::optional<int>& v) { return v ? QVariant(*v) : QVariant(); }
// Booleans are stored as the integers 1 and 0, the form vrLerBool expects.
QVariant vrBool(bool v) { return v ? 1 : 0; }
// Enums are stored by their underlying number, so renumbering an enumerator changes the meaning of
// rows already written.
template <typename E>
QVariant vrEnum(const std::optional<E>& v)
{
    return v ? QVariant(static_cast<int>(*v)) : QVariant();
}

// Names as UTF-16 literals: looked up without building a string per column and row.
std::optional<QString> vrText(const Row& r, QStringView c)
{
    // A column that is not in the row and a column holding NULL both give nullopt, so callers
    // cannot tell the two apart. The other readers below follow the same rule.
    const QVariant* v = r.find(c);
    if (!v || v->isNull()) return std::nullopt;
    return v->toString();
}
std::optional<int> vrInt(const Row& r, QStringView c)
{
    const QVariant* v = r.find(c);
    if (!v || v->isNull()) return std::nullopt;
    // Reads as 64 bits and narrows to int; a value outside the int range would not survive the
    // conversion.
    return static_cast<int>(v->toLongLong());
}
std::optional<double> vrRealOpt(const Row& r, QStringView c)
{
    const QVariant* v = r.find(c);
    if (!v || v->isNull()) return std::nullopt;
    return v->toDouble();
}
// For columns that must hold a number: a null or absent one raises an AppException naming the
// column instead of passing as 0, which would look like a real amount.
double vrReal(const Row& r, QStringView c)
{
    const auto v = vrRealOpt(r, c);
    if (!v) throw AppException(QStringLiteral("Valor nulo na coluna %1.").arg(c));
    return *v;
}
// True for exactly 1. NULL, an absent column, 0 and any other number are all false, because an
// empty optional never equals 1.
bool vrLerBool(const Row& r, QStringView c) { return vrInt(r, c) == 1; }
std::optional<QDateTime> vrTime(const Row& r, QStringView c) { return DbTime::fromVariant(r.value(c)); }

// Fallback source of the device code when the constructor receives no function for it. A null
// result counts as device 1.
int codigoDispositivoPadrao(Database& db)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT codigo_dispositivo FROM base_centralizada LIMIT 1"));
    return v.isNull() ? 1 : static_cast<int>(v.toLongLong());
}

}  // namespace

// Each collaborator may be left out: an empty codigoDispositivo falls back to the
// base_centralizada query and a null contas to a new local accounts repository. The child
// repositories are held both as members and in children_, where both pointers share the same
// object.
VendaRepositoryLocal::VendaRepositoryLocal(VendaRegras::Ambiente ambiente, std::function<int(Database&)> codigoDispositivo,
                                           std::shared_ptr<IContaPagarReceberRepositoryLocal> contas)
    : ambiente_(std::move(ambiente)),
      codigoDispositivo_(codigoDispositivo ? std::move(codigoDispositivo) : std::function<int(Database&)>(&codigoDispositivoPadrao)),
      contas_(contas ? std::move(contas) : std::make_shared<ContaPagarReceberRepositoryLocal>()),
      formas_(std::make_shared<VendaFormaPagamentoRepositoryLocal>()),
      composicoes_(std::make_shared<VendaItemComposicaoRepositoryLocal>()),
      itens_(std::make_shared<VendaItemRepositoryLocal>()),
      atendimento_(std::make_shared<VendaAtendimentoChildRepositoryLocal>()),
      taxas_(std::make_shared<VendaTaxaServicoRepositoryLocal>())
{
    // Has to test the member, since the parameter was moved from above. The default of -1 lets
    // validate call the function without checking whether one was supplied.
    if (!ambiente_.diasContingencia) ambiente_.diasContingencia = [] { return -1; };
    // Composition lines before items (items reference them), payments before their transactions.
    children_.push_back(formas_);
    children_.push_back(composicoes_);
    children_.push_back(itens_);
    children_.push_back(atendimento_);
    // The accessor returns a reference to the sale's own vector, not a copy, so whatever the
    // generic child repository loads or changes through it lands in the VendaDto itself.
    children_.push_back(std::make_shared<RecebimentoPagamentoRepositoryLocal<VendaDto>>(
        [](VendaDto& v) -> std::vector<RecebimentoPagamentoDto>& { return v.recebimentosPagamentos; }));
    children_.push_back(taxas_);
    children_.push_back(std::make_shared<VendaOrdemPagamentoRepositoryLocal>());
    // Must stay after formas_, which was registered first, because a transaction belongs to a
    // payment that has to be stored before it.
    children_.push_back(std::make_shared<VendaFormaPagamentoTransacaoRepositoryLocal>());
}

void VendaRepositoryLocal::create(Batch& batch) const { vendaTable().create(batch); }

void VendaRepositoryLocal::createTrigger(Batch& batch) { createVendaTriggers(batch); }

// Builds the full column list for a write: the base columns first, then the sale's own. Optional
// parts that are absent still produce their columns, as NULL, so an update clears values stored
// earlier instead of leaving them behind.
ColumnValues VendaRepositoryLocal::toMap(const VendaDto& v) const
{
    ColumnValues m = baseToMap(v.base);
    m.reserve(72);
    // Column names pass through fromLatin1, so they must be plain literals that match the schema
    // exactly; a misspelt name is not caught at compile time.
    auto add = [&](const char* c, QVariant value) { m.emplace_back(QString::fromLatin1(c), std::move(value)); };
    add("codigo_venda", vrOptInt(v.codigoVenda));
    add("codigo_dispositivo", vrOptInt(v.codigoDispositivo));
    add("id_dispositivo", vrOpt(v.idDispositivo));
    add("data_hora_finalizada", DbTime::toVariant(v.dataHoraFinalizada));
    // An unset flag is written as 0 rather than NULL, so "not informed" comes back as false from
    // fromMap. The same holds for informado_desconto_percentual_ou_reais below.
    add("cancelada_pelo_usuario", vrBool(v.vendaCancelada.value_or(false)));
    add("valor_total_bruto_itens", v.valorTotalBrutoItens);
    add("valor_total_complementos_itens", v.valorTotalComplementosItens ? QVariant(*v.valorTotalComplementosItens) : QVariant());
    add("valor_total_desconto_reais_itens", v.valorTotalDescontoReaisItens ? QVariant(*v.valorTotalDescontoReaisItens) : QVariant());
    add("valor_total_taxas_servico", v.valorTotalTaxasServico ? QVariant(*v.valorTotalTaxasServico) : QVariant());
    add("valor_total_liquido_itens", v.valorTotalLiquidoItens);
    add("desconto_percentual", v.descontoPercentual);
    add("desconto_reais", v.descontoReais);
    add("informado_desconto_percentual_ou_reais", vrBool(v.informadoDescontoPercentualOuReais.value_or(false)));
    add("valor_total_liquido", v.valorTotalLiquido);
    add("valor_total_liquido_recebimentos", v.valorTotalLiquidoRecebimentos);
    add("valor_total", v.valorTotal);
    add("valor_pago", v.valorPago);
    add("valor_troco", v.valorTroco);
    // Each pointer is null when the one before it is, so a sale without a customer writes NULL to
    // the customer, address and city columns alike, and a customer without an address still writes
    // the name and documents.
    const auto* c = v.cliente ? &*v.cliente : nullptr;
    const EnderecoDto* e = c && c->endereco ? &*c->endereco : nullptr;
    const CidadeDto* cid = e && e->cidade ? &*e->cidade : nullptr;
    add("id_cliente", c ? vrOpt(c->idCliente) : QVariant());
    add("cpf_cliente", c ? vrOpt(c->cpfCliente) : QVariant());
    add("cnpj_cliente", c ? vrOpt(c->cnpjCliente) : QVariant());
    add("inscricao_estadual_cliente", c ? vrOpt(c->inscricaoEstadualCliente) : QVariant());
    add("nome_cliente", c ? QVariant(c->nomeCliente) : QVariant());
    add("id_cliente_endereco_selecionado", c ? vrOpt(c->idClienteEndereco) : QVariant());
    add("logradouro_cliente", e ? vrOpt(e->logradouro) : QVariant());
    add("numero_cliente", e ? vrOpt(e->numero) : QVariant());
    add("cep_cliente", e ? vrOpt(e->cep) : QVariant());
    add("complemento_cliente", e ? vrOpt(e->complemento) : QVariant());
    add("bairro_cliente", e ? vrOpt(e->bairro) : QVariant());
    add("ponto_referencia_cliente", e ? vrOpt(e->pontoReferencia) : QVariant());
    add("id_cidade_cliente", cid ? vrOpt(cid->base.id) : QVariant());
    add("codigo_cidade_cliente", cid ? vrOptInt(cid->codigoCidade) : QVariant());
    add("descricao_cidade_cliente", cid ? vrOpt(cid->descricao) : QVariant());
    // The numeric state code is derived from the state abbreviation rather than taken from the
    // DTO; an abbreviation that the lookup does not find leaves the code NULL while the
    // abbreviation itself is still written. fromMap reads back just the abbreviation.
    const auto uf = cid ? utilvano::UF::getBySigla(cid->siglaEstado) : std::nullopt;
    add("codigo_estado_cidade_cliente", uf ? QVariant(uf->codigo()) : QVariant());
    add("sigla_estado_cidade_cliente", cid ? vrOpt(cid->siglaEstado) : QVariant());
    add("fone_cliente", c ? vrOpt(c->foneCliente) : QVariant());
    add("email_cliente", c ? vrOpt(c->emailCliente) : QVariant());
    add("cpf_nota_fiscal", vrOpt(v.cpfCnpjNotaFiscal));
    add("observacao", vrOpt(v.observacao));
    add("id_nota_fiscal", vrOpt(v.idNotaFiscal));
    add("tipo_venda", vrEnum(v.tipoVenda));
    // Without delivery data, d is null and the delivery columns below are written as NULL. dp and
    // f further down narrow it the same way for the payment and iFood parts.
    const VendaDelivery* d = v.delivery ? &*v.delivery : nullptr;
    // Name and value of the fee are written together or not at all. fromMap depends on this: it
    // takes a non-null name as proof of a fee and then requires the value.
    add("delivery_taxa_nome", d && d->taxaEntrega ? QVariant(d->taxaEntrega->nome) : QVariant());
    add("delivery_taxa_valor", d && d->taxaEntrega ? QVariant(d->taxaEntrega->valor) : QVariant());
    add("delivery_status", d ? vrEnum(d->status) : QVariant());
    add("delivery_status_data_hora", d ? DbTime::toVariant(d->statusDataHora) : QVariant());
    add("delivery_tipo_entrega", d ? vrEnum(d->tipoEntrega) : QVariant());
    const VendaDeliveryPagamento* dp = d && d->pagamento ? &*d->pagamento : nullptr;
    add("delivery_momento_cobranca", dp ? vrEnum(dp->momentoCobranca) : QVariant());
    add("delivery_forma_pagamento_entrega", dp ? vrEnum(dp->formaPagamentoEntrega) : QVariant());
    // Written whenever a delivery payment exists, even when it is 0, which lets fromMap recognise
    // a payment whose other fields are all empty.
    add("delivery_troco", dp ? QVariant(dp->troco) : QVariant());
    add("delivery_bandeira_cartao", dp ? vrOpt(dp->bandeiraCartao) : QVariant());
    const VendaDeliveryIFood* f = d && d->iFood ? &*d->iFood : nullptr;
    const bool ifood = v.isIFood();
    // For a sale that is not from iFood the flags stay NULL instead of 0, unlike the ordinary
    // booleans of the sale.
    add("delivery_ifood_cancelado_pelo_ifood", ifood ? vrBool(f->canceladoPeloIFood) : QVariant());
    add("delivery_ifood_id", f ? QVariant(f->id) : QVariant());
    add("delivery_ifood_codigo", f ? QVariant(f->codigo) : QVariant());
    add("delivery_ifood_motivo_cancelamento", f ? vrOpt(f->motivoCancelamento) : QVariant());
    add("delivery_ifood_consumidor_solicitou_cancelamento", ifood ? vrBool(f->consumidorSolicitouCancelamento) : QVariant());
    add("delivery_ifood_agendado", ifood ? vrBool(f->agendado) : QVariant());
    add("delivery_ifood_agendado_data_hora_inicio", f ? DbTime::toVariant(f->dataHoraInicioAgendamento) : QVariant());
    add("delivery_ifood_agendado_data_hora_final", f ? DbTime::toVariant(f->dataHoraFinalAgendamento) : QVariant());
    add("delivery_catalogo_online_id", d ? vrOpt(d->idCatalogoOnline) : QVariant());
    add("delivery_catalogo_online_codigo", d ? vrOpt(d->codigoCatalogoOnline) : QVariant());
    add("id_operador", vrOpt(v.idOperador));
    add("numero_atendimento", vrOptInt(v.numeroAtendimento));
    add("finalizacao_atendimentos", vrBool(v.finalizacaoAtendimentos));
    add("versao", v.versao);
    // A constant: the DTO's figures do not feed this column, and fromMap does not read it.
    add("valor_total_acrescimos", 0);
    return m;
}

// Rebuilds a sale from one row; the child lists are not filled here. Mandatory numbers go through
// vrReal and throw on NULL, while optional ones stay empty. Nested objects are created only when a
// marker column is non-null, so a sale without a customer gets no VendaClienteDto at all rather
// than a blank one.
VendaDto VendaRepositoryLocal::fromMap(const Row& r) const
{
    VendaDto v;
    v.base = baseFromMap(r);
    v.codigoVenda = vrInt(r, u"codigo_venda");
    v.codigoDispositivo = vrInt(r, u"codigo_dispositivo");
    v.idDispositivo = vrText(r, u"id_dispositivo");
    v.dataHoraFinalizada = vrTime(r, u"data_hora_finalizada");
    v.vendaCancelada = vrLerBool(r, u"cancelada_pelo_usuario");
    v.valorTotalBrutoItens = vrReal(r, u"valor_total_bruto_itens");
    v.valorTotalComplementosItens = vrRealOpt(r, u"valor_total_complementos_itens");
    v.valorTotalDescontoReaisItens = vrRealOpt(r, u"valor_total_desconto_reais_itens");
    v.valorTotalTaxasServico = vrRealOpt(r, u"valor_total_taxas_servico");
    v.valorTotalLiquidoItens = vrReal(r, u"valor_total_liquido_itens");
    v.descontoPercentual = vrReal(r, u"desconto_percentual");
    v.descontoReais = vrReal(r, u"desconto_reais");
    v.informadoDescontoPercentualOuReais = vrLerBool(r, u"informado_desconto_percentual_ou_reais");
    v.valorTotalLiquido = vrReal(r, u"valor_total_liquido");
    v.valorTotalLiquidoRecebimentos = vrReal(r, u"valor_total_liquido_recebimentos");
    v.valorTotal = vrReal(r, u"valor_total");
    v.valorPago = vrReal(r, u"valor_pago");
    v.valorTroco = vrReal(r, u"valor_troco");
    // The name decides whether there is a customer. It is the one customer field that toMap writes
    // from a non-optional member, so a stored customer has it even when the document, phone and
    // e-mail are NULL.
    if (const auto nome = vrText(r, u"nome_cliente")) {
        VendaClienteDto c;
        c.idCliente = vrText(r, u"id_cliente");
        c.cpfCliente = vrText(r, u"cpf_cliente");
        c.cnpjCliente = vrText(r, u"cnpj_cliente");
        c.inscricaoEstadualCliente = vrText(r, u"inscricao_estadual_cliente");
        c.nomeCliente = *nome;
        c.idClienteEndereco = vrText(r, u"id_cliente_endereco_selecionado");
        c.foneCliente = vrText(r, u"fone_cliente");
        c.emailCliente = vrText(r, u"email_cliente");
        // The city id decides whether an address is rebuilt. With that column NULL, endereco stays
        // empty even if street or postal code columns hold text.
        if (const auto idCidade = vrText(r, u"id_cidade_cliente")) {
            EnderecoDto e;
            e.logradouro = vrText(r, u"logradouro_cliente");
            e.numero = vrText(r, u"numero_cliente");
            e.cep = vrText(r, u"cep_cliente");
            e.complemento = vrText(r, u"complemento_cliente");
            e.bairro = vrText(r, u"bairro_cliente");
            e.pontoReferencia = vrText(r, u"ponto_referencia_cliente");
            CidadeDto cid;
            cid.base.id = idCidade;
            cid.codigoCidade = vrInt(r, u"codigo_cidade_cliente");
            cid.descricao = vrText(r, u"descricao_cidade_cliente");
            cid.siglaEstado = vrText(r, u"sigla_estado_cidade_cliente");
            e.cidade = cid;
            c.endereco = e;
        }
        v.cliente = c;
    }
    v.cpfCnpjNotaFiscal = vrText(r, u"cpf_nota_fiscal");
    v.observacao = vrText(r, u"observacao");
    v.idNotaFiscal = vrText(r, u"id_nota_fiscal");
    // Must be read before the delivery block, which depends on it.
    v.tipoVenda = EnumTipoVendaHelper::getByValue(vrInt(r, u"tipo_venda"));
    // Only a delivery sale reads its delivery columns back.
    if (v.tipoVenda == EnumTipoVenda::delivery) {
        VendaDelivery d;
        // A fee name with a NULL value throws from vrReal, since the two are expected to be stored
        // as a pair.
        if (const auto nome = vrText(r, u"delivery_taxa_nome")) d.taxaEntrega = VendaDeliveryTaxaEntrega{*nome, vrReal(r, u"delivery_taxa_valor")};
        d.status = EnumDeliveryHelper::getByValue<EnumDeliveryPedidoStatus>(vrInt(r, u"delivery_status"));
        d.statusDataHora = vrTime(r, u"delivery_status_data_hora");
        d.tipoEntrega = EnumDeliveryHelper::getByValue<EnumDeliveryTipoEntrega>(vrInt(r, u"delivery_tipo_entrega"));
        const auto momento = EnumDeliveryHelper::getByValue<EnumDeliveryMomentoCobranca>(vrInt(r, u"delivery_momento_cobranca"));
        const auto forma = EnumDeliveryHelper::getByValue<EnumDeliveryFormaPagamentoEntrega>(vrInt(r, u"delivery_forma_pagamento_entrega"));
        const auto bandeira = vrText(r, u"delivery_bandeira_cartao");
        // Any one of the four columns is enough. The change amount is tested for presence, not for
        // being non-zero: a payment with no moment, form or card brand but troco 0 was stored as
        // 0.0, gives an optional holding 0.0, and so is rebuilt. If another column triggered the
        // block and troco is NULL, it becomes 0.0.
        if (momento || forma || bandeira || vrRealOpt(r, u"delivery_troco"))
            d.pagamento = VendaDeliveryPagamento{momento, forma, vrRealOpt(r, u"delivery_troco").value_or(0.0), bandeira};
        // The iFood id marks the order as coming from iFood; once it is present the order code is
        // mandatory and a NULL there stops the read.
        if (const auto idIFood = vrText(r, u"delivery_ifood_id")) {
            VendaDeliveryIFood f;
            f.id = *idIFood;
            const auto codigo = vrText(r, u"delivery_ifood_codigo");
            if (!codigo) throw AppException(QStringLiteral("Valor nulo na coluna delivery_ifood_codigo."));
            f.codigo = *codigo;
            f.motivoCancelamento = vrText(r, u"delivery_ifood_motivo_cancelamento");
            f.canceladoPeloIFood = vrLerBool(r, u"delivery_ifood_cancelado_pelo_ifood");
            f.consumidorSolicitouCancelamento = vrLerBool(r, u"delivery_ifood_consumidor_solicitou_cancelamento");
            f.agendado = vrLerBool(r, u"delivery_ifood_agendado");
            f.dataHoraInicioAgendamento = vrTime(r, u"delivery_ifood_agendado_data_hora_inicio");
            f.dataHoraFinalAgendamento = vrTime(r, u"delivery_ifood_agendado_data_hora_final");
            d.iFood = f;
        }
        d.idCatalogoOnline = vrText(r, u"delivery_catalogo_online_id");
        d.codigoCatalogoOnline = vrText(r, u"delivery_catalogo_online_codigo");
        v.delivery = d;
    }
    v.idOperador = vrText(r, u"id_operador");
    v.numeroAtendimento = vrInt(r, u"numero_atendimento");
    v.finalizacaoAtendimentos = vrLerBool(r, u"finalizacao_atendimentos");
    const auto versao = vrInt(r, u"versao");
    // There is no default version: code that raises or compares versions would be misled by an
    // invented one, so a NULL is an error.
    if (!versao) throw AppException(QStringLiteral("Valor nulo na coluna versao."));
    v.versao = *versao;
    // toMap does not write this flag or the four after it, so they have to be supplied by the
    // query that produced the row. When a query leaves them out, they read as false.
    v.podeSerImpressa = vrLerBool(r, u"pode_ser_impressa");
    v.podeSerCompartilhada = vrLerBool(r, u"pode_ser_compartilhada");
    v.pertenceAoCaixaAberto = vrLerBool(r, u"pertence_ao_caixa_aberto");
    v.notaFiscalComSituacaoParaExcluirVenda = vrLerBool(r, u"nota_fiscal_com_situacao_para_excluir_venda");
    v.existeCrediarioLiquidado = vrLerBool(r, u"existe_crediario_liquidado");
    return v;
}

// Applies two levels of checks. The number checks sit outside the try and stop the write in both
// modes; a failure of the sale rules stops a normal write but is merely reported when the sale
// arrives through synchronisation.
void VendaRepositoryLocal::validate(const VendaDto& venda, bool sincronizacao) const
{
    VendaRegras::validarNumeros(venda);
    try {
        VendaRegras::validarVenda(venda, ambiente_.diasContingencia());
    } catch (const AppException& e) {
        if (!sincronizacao) throw;
        // Accepted elsewhere already: reported, and the write goes on (the child rules still
        // stop the write when the child row is written).
        if (ambiente_.relatarValidacao) ambiente_.relatarValidacao(venda, e.message());
    }
}

// With a transaction, the lookup uses that transaction's connection and so sees its uncommitted
// changes; otherwise it uses the shared database, held in a local so the handle lives through the
// call.
int VendaRepositoryLocal::codigoDispositivo(Transaction* txn) const
{
    if (txn) return codigoDispositivo_(txn->db());
    auto db = SQFLiteHelper::getDb();
    return codigoDispositivo_(*db);
}

// Numbers run separately per device: the highest stored code plus one. With codes 1, 2 and 5 on a
// device the result is 6, so gaps are not refilled; with no sale, COALESCE gives 0 and the result
// is 1. Rows marked as deleted still count, because the query does not filter them out. The number
// is not reserved: reading and inserting must share one write transaction, or two sales could get
// the same code.
int VendaRepositoryLocal::getProximoCodigoVenda(Transaction* txn, std::optional<int> doDispositivo) const
{
    // Owns the handle for the no-transaction case. It must outlive db, which is just a reference
    // into it.
    auto shared = txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = txn ? txn->db() : *shared;
    const int dispositivo = doDispositivo ? *doDispositivo : codigoDispositivo_(db);
    const QVariant v = db.scalar(QStringLiteral("SELECT COALESCE(MAX(codigo_venda), 0) + 1 AS proximo_codigo FROM venda "
                                                "WHERE codigo_dispositivo = ?"),
                                 {dispositivo});
    return v.isNull() ? 1 : static_cast<int>(v.toLongLong());
}

// Changes the object in memory and writes nothing; the new number reaches the table with the next
// write. A null pointer is ignored. For an attendance sale the attendance's version rises by one
// along with the sale's, for example from 3 to 4.
void VendaRepositoryLocal::incrementarVersao(VendaDto* venda)
{
    if (!venda) return;
    venda->versao += 1;
    if (venda->isAtendimento() && venda->atendimento) venda->atendimento->versao += 1;
}

// Fills in the sale's number and device only when they are missing, so a sale that arrives with
// its own keeps them. This happens before the base class takes over, because toMap writes both
// columns. The rollback callbacks hold a reference to venda, so the object must outlive the
// transaction.
QString VendaRepositoryLocal::saveInTransaction(VendaDto& venda, Transaction& txn, bool sincronizacao)
{
    if (!venda.codigoVenda) {
        venda.codigoVenda = getProximoCodigoVenda(&txn);
        // A rolled-back insert leaves the sale unnumbered again, so the retry reads a fresh number.
        txn.onRollback([&venda] { venda.codigoVenda.reset(); });
    }
    if (!venda.codigoDispositivo) {
        venda.codigoDispositivo = codigoDispositivo(&txn);
        txn.onRollback([&venda] { venda.codigoDispositivo.reset(); });
    }
    return ParentTableRepositoryLocal<VendaDto>::saveInTransaction(venda, txn, sincronizacao);
}

// Writes the sale, its children and its accounts as one unit.
QString VendaRepositoryLocal::save(VendaDto& venda, bool sincronizacao)
{
    auto db = SQFLiteHelper::getDb();
    // An immediate transaction takes SQLite's write lock at the start, so no other connection can
    // insert a sale between the read of the highest code and this insert.
    Transaction txn(*db, Transaction::Kind::Immediate);
    QString id = saveInTransaction(venda, txn, sincronizacao);
    // Comes after the sale because the accounts are linked through the sale's id.
    saveOrUpdateContaPagarReceber(venda, txn, sincronizacao);
    try {
        txn.commit();
    } catch (const SqliteException& e) {
        // Rolls back before reporting, so the number and device given to the sale are cleared
        // again and a retry starts fresh.
        txn.rollback();
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), venda.base.id, Operacao::Insert);
    }
    return id;
}

// A sale that is not marked as deleted may be changed only while the centralised base is active;
// marking one as deleted is allowed either way. The check is made here and not in the
// updateInTransaction override below, so code calling that one directly does not get it from this
// method.
int VendaRepositoryLocal::update(VendaDto& venda, bool sincronizacao)
{
    if (!venda.base.isDeleted() && !BaseCentralizadaContext::ativada())
        throw AppException(QStringLiteral("A ") + QStringLiteral("Negociação").toLower() + QStringLiteral(" não pode ser alterada."));
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db, Transaction::Kind::Immediate);
    const int n = updateInTransaction(venda, txn, sincronizacao);
    saveOrUpdateContaPagarReceber(venda, txn, sincronizacao);
    try {
        txn.commit();
    } catch (const SqliteException& e) {
        txn.rollback();
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), venda.base.id, Operacao::Update);
    }
    return n;
}

int VendaRepositoryLocal::updateInTransaction(VendaDto& venda, Transaction& txn, bool sincronizacao)
{
    return ParentTableRepositoryLocal<VendaDto>::updateInTransaction(venda, txn, sincronizacao);
}

// Keeps the row and marks it through an UPDATE built from the base delete columns, plus the
// user-cancelled flag, which must be added by hand because this path does not use toMap. The
// result counts rows of venda alone, not of the children, and is 0 when the id matches nothing.
int VendaRepositoryLocal::deleteInTransaction(const VendaDto& venda, Transaction& txn)
{
    ColumnValues map = generateDeleteMap(venda);
    map.push_back({QStringLiteral("cancelada_pelo_usuario"), vrBool(venda.vendaCancelada.value_or(false))});
    int n = 0;
    try {
        QVariantList args;
        const QString sql = repo_detail::updateSql(getTableName(), map, getIdColumnName(), repo_detail::idVariant(venda.base.id), args);
        n = txn.db().execute(sql, args);
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), venda.base.id, Operacao::Delete);
    }
    // The children work on a copy, so whatever they change in it does not reach the caller's const
    // sale.
    VendaDto copia = venda;
    for (auto& child : children_) child->deleteStoredChildren(copia, txn);
    return n;
}

// Removes rows physically, dependants first and venda last. Accounts without an id_venda stay, as
// they belong to no sale, whereas recebimento_pagamento is emptied without a filter.
void VendaRepositoryLocal::deleteAll()
{
    auto db = SQFLiteHelper::getDb();
    db->execute(QStringLiteral("DELETE FROM recebimento_pagamento"));
    db->execute(QStringLiteral("DELETE FROM conta_pagar_receber WHERE id_venda IS NOT NULL"));
    db->execute(QStringLiteral("DELETE FROM venda_item_complemento_item"));
    for (auto& child : children_) child->clearChildTable();
    db->execute(QStringLiteral("DELETE FROM venda"));
}

// Inserts or updates each account by what is stored, not by whether it has an id: an account that
// already carries an id but has no row here is inserted. An existing idVenda is kept.
void VendaRepositoryLocal::saveOrUpdateContaPagarReceber(VendaDto& venda, Transaction& txn, bool sincronizacao)
{
    for (auto& conta : venda.contasPagarReceber) {
        if (!conta.idVenda) conta.idVenda = venda.base.id;
        // The check goes through the same transaction, so an account written earlier in it is
        // found and updated rather than inserted twice.
        const bool existe = conta.base.id && contas_->dataExists(conta.base.id, &txn);
        if (existe) {
            contas_->updateInTransaction(conta, txn, sincronizacao);
        } else {
            // Keeps the returned id in the DTO, so a later save of the same sale finds the row and
            // updates it.
            conta.base.id = contas_->saveInTransaction(conta, txn, sincronizacao);
        }
    }
}

// ---- targeted updates ----

namespace {

// Shared runner for the direct updates below. Passing db keeps the statement inside the caller's
// transaction; null runs it on the shared database. The affected row count goes back to callers,
// several of which treat 0 as an unknown id. No value is returned after the catch, so throwable
// has to leave by an exception.
int vrExecutar(const QString& sql, const QVariantList& args, const std::optional<QString>& id, Operacao op, Database* db = nullptr)
{
    try {
        if (db) return db->execute(sql, args);
        return SQFLiteHelper::getDb()->execute(sql, args);
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), QStringLiteral("venda"), id, op);
    }
}

}  // namespace

// Writes the status, its time and the version just as the DTO holds them, so the caller must have
// raised versao beforehand. A sale without delivery data sets the status and its time to NULL.
void VendaRepositoryLocal::updateStatusPedidoDelivery(const VendaDto& venda)
{
    const auto status = venda.delivery ? venda.delivery->status : std::nullopt;
    // Checked before any SQL runs: a delivery order cannot be closed while its sale has no
    // finishing time.
    if (status == EnumDeliveryPedidoStatus::finalizado && !venda.dataHoraFinalizada)
        throw AppException(QStringLiteral("É necessário finalizar a venda antes de finalizar o pedido delivery."));
    const int n = vrExecutar(QStringLiteral("UPDATE venda SET delivery_status = ?, versao = ?, delivery_status_data_hora = ?, "
                                            "data_hora_ultima_alteracao = ? WHERE id_venda = ?"),
                             {vrEnum(status), venda.versao, venda.delivery ? DbTime::toVariant(venda.delivery->statusDataHora) : QVariant(),
                              DbTime::nowText(), vrOpt(venda.base.id)},
                             venda.base.id, Operacao::Update);
    if (n == 0) throw AppException(QStringLiteral("Nenhum registro atualizado."));
}

namespace {

// Marks the order as deleted and records who cancelled and why, without touching the version or
// the children. An empty motivo overwrites a stored reason with NULL.
void vrDeletePedidoIFood(const VendaDto& venda, bool canceladoPeloIFood, const std::optional<QString>& motivo, Database* db)
{
    // Taken once so that the deletion time and the last-change time in the row are identical.
    const QString agora = DbTime::nowText();
    const int n = vrExecutar(QStringLiteral("UPDATE venda SET delivery_ifood_cancelado_pelo_ifood = ?, delivery_ifood_motivo_cancelamento = ?, "
                                            "data_hora_deletado = ?, data_hora_ultima_alteracao = ? WHERE id_venda = ?"),
                             {vrBool(canceladoPeloIFood), vrOpt(motivo), agora, agora, vrOpt(venda.base.id)}, venda.base.id,
                             Operacao::Delete, db);
    if (n == 0) throw AppException(QStringLiteral("Nenhum registro excluído."));
}

}  // namespace

void VendaRepositoryLocal::deletePedidoIFood(const VendaDto& venda, bool canceladoPeloIFood, const std::optional<QString>& motivo)
{
    vrDeletePedidoIFood(venda, canceladoPeloIFood, motivo, nullptr);
}

void VendaRepositoryLocal::deletePedidoIFood(const VendaDto& venda, bool canceladoPeloIFood, const std::optional<QString>& motivo,
                                             Transaction& txn)
{
    // Running on the transaction's connection ties the cancellation to the caller's other writes:
    // they are committed or rolled back together.
    vrDeletePedidoIFood(venda, canceladoPeloIFood, motivo, &txn.db());
}

// Resets the consumer's request alone and leaves any cancellation in place. The row count is
// ignored, so an id that matches nothing passes silently.
void VendaRepositoryLocal::limparSolicitacaoCancelamentoIFood(const QString& idVenda)
{
    vrExecutar(QStringLiteral("UPDATE venda SET delivery_ifood_consumidor_solicitou_cancelamento = 0, data_hora_ultima_alteracao = ? "
                              "WHERE id_venda = ?"),
               {DbTime::nowText(), idVenda}, idVenda, Operacao::Update);
}

// Works on a copy of the sale and returns it with its iFood cancellation fields cleared; the
// caller's own object is unchanged, so the returned one must be used from then on.
VendaDto VendaRepositoryLocal::restorePedidoIFood(VendaDto venda)
{
    const int n = vrExecutar(QStringLiteral("UPDATE venda SET delivery_ifood_cancelado_pelo_ifood = 0, delivery_ifood_motivo_cancelamento = NULL, "
                                            "delivery_ifood_consumidor_solicitou_cancelamento = 0, data_hora_ultima_alteracao = ? "
                                            "WHERE id_venda = ?"),
                             {DbTime::nowText(), vrOpt(venda.base.id)}, venda.base.id, Operacao::Update);
    if (n == 0) throw AppException(QStringLiteral("Nenhum registro restaurado."));
    venda.base.dataHoraUltimaAlteracao = QDateTime::currentDateTime();
    venda.base.dataHoraDeletado.reset();
    if (venda.delivery && venda.delivery->iFood) {
        venda.delivery->iFood->canceladoPeloIFood = false;
        venda.delivery->iFood->consumidorSolicitouCancelamento = false;
        venda.delivery->iFood->motivoCancelamento.reset();
    }
    return venda;
}

// Links the invoice and refreshes the version and the customer's documents and address in one
// statement. Parts missing from the DTO are written as NULL, so passing a sale without its
// customer erases the stored documents and address. Name, phone, e-mail and address complement are
// not touched.
void VendaRepositoryLocal::updateIdNotaFiscal(const VendaDto& venda, Transaction& txn)
{
    const auto* c = venda.cliente ? &*venda.cliente : nullptr;
    const EnderecoDto* e = c && c->endereco ? &*c->endereco : nullptr;
    const CidadeDto* cid = e && e->cidade ? &*e->cidade : nullptr;
    const int n = vrExecutar(
        QStringLiteral("UPDATE venda SET id_nota_fiscal = ?, versao = ?, cpf_cliente = ?, cnpj_cliente = ?, logradouro_cliente = ?, "
                       "numero_cliente = ?, cep_cliente = ?, bairro_cliente = ?, id_cidade_cliente = ?, codigo_cidade_cliente = ?, "
                       "descricao_cidade_cliente = ?, sigla_estado_cidade_cliente = ?, data_hora_ultima_alteracao = ? WHERE id_venda = ?"),
        {vrOpt(venda.idNotaFiscal), venda.versao, c ? vrOpt(c->cpfCliente) : QVariant(), c ? vrOpt(c->cnpjCliente) : QVariant(),
         e ? vrOpt(e->logradouro) : QVariant(), e ? vrOpt(e->numero) : QVariant(), e ? vrOpt(e->cep) : QVariant(),
         e ? vrOpt(e->bairro) : QVariant(), cid ? vrOpt(cid->base.id) : QVariant(), cid ? vrOptInt(cid->codigoCidade) : QVariant(),
         cid ? vrOpt(cid->descricao) : QVariant(), cid ? vrOpt(cid->siglaEstado) : QVariant(), DbTime::nowText(), vrOpt(venda.base.id)},
        venda.base.id, Operacao::Update, &txn.db());
    if (n == 0) throw AppException(QStringLiteral("Nenhum registro atualizado."));
}

void VendaRepositoryLocal::atualizarVendaOrdemPagamento(const VendaOrdemPagamentoDto& ordem)
{
    VendaOrdemPagamentoRepositoryLocal().atualizarVendaOrdemPagamento(ordem);
}

VendaRepositoryLocal::~VendaRepositoryLocal() = default;

// Explicit instantiation emits the base templates' members for VendaDto in this unit, so other
// units can link to them without seeing the template bodies.
template class BaseRepositoryLocal<VendaDto>;
template class EntityRepositoryLocal<VendaDto>;
template class ParentTableRepositoryLocal<VendaDto>;
