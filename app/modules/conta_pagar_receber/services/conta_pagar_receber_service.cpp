/*
 * Turns the store-credit payments of a sale into receivables and carries them through the sale's
 * save. The path is prepararContasReceberVenda, then enviarContasReceberVenda for the remote
 * halves, then salvarContasReceberVenda with those results inside the sale's transaction. Deleting
 * a sale takes its receivables back through desfazerContasPagarReceberVenda in the same way, on
 * the caller's transaction. Apart from saving, receivables picked for settlement are checked
 * against the state of the sales they came from.
 */
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"

#include <algorithm>

#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "shared/utils/uuid_generator.h"

// The base class is initialised before the members, so it copies the pointer before contas_ takes
// it by move. vendas may be null.
ContaPagarReceberService::ContaPagarReceberService(std::shared_ptr<IContaPagarReceberRepositoryLocal> repository,
                                                   std::shared_ptr<VendaRepositoryLocal> vendas)
    : BaseService<ContaPagarReceberDto>(repository), contas_(std::move(repository)), vendas_(std::move(vendas))
{
}

std::vector<ContaPagarReceberDto> ContaPagarReceberService::get(const std::optional<QString>& idCliente,
                                                                const std::optional<QString>& idVenda, Transaction* txn)
{
    // The repository takes the sale first and the client last, the reverse of this method's own
    // order.
    return contas_->getAllContas(idVenda, txn, idCliente);
}

std::vector<ContaPagarReceberDto> ContaPagarReceberService::gerarContasReceberVenda(const VendaDto& venda)
{
    // Pointers into the sale's own list, valid because the sale is const here and outlives the
    // call.
    std::vector<const VendaFormaPagamentoDto*> crediario;
    for (const auto& p : venda.pagamento.formasPagamento)
        if (!p.base.isDeleted() && p.formaPagamento == EnumFormaPagamento::crediario) crediario.push_back(&p);
    // Payments without a due date go last; equal dates keep the sale's order.
    std::stable_sort(crediario.begin(), crediario.end(), [](const auto* a, const auto* b) {
        // When just one date is missing, the dated payment comes first. When both are missing the
        // result is false both ways, which makes them equal, as the strict ordering of the sort
        // demands.
        if (!a->vencimento || !b->vencimento) return a->vencimento.has_value() && !b->vencimento.has_value();
        return *a->vencimento < *b->vencimento;
    });
    std::vector<ContaPagarReceberDto> out;
    for (const auto* p : crediario) {
        ContaPagarReceberDto c;
        // The id is given here, before anything is saved, so the remote and the local half work on
        // the same one.
        c.base.id = UuidGenerator::v1();
        c.tipoConta = EnumTipoConta::crediario;
        c.positivaNegativa = true;
        c.idCliente = venda.idCliente();
        c.idVenda = venda.base.id;
        c.idVendaFormaPagamento = p->base.id;
        c.valor = p->valor;
        c.vencimento = p->vencimento;
        out.push_back(std::move(c));
    }
    // Addresses are taken only after out is complete, because a push_back that grows the vector
    // would move its elements.
    std::vector<ContaPagarReceberDto*> novas;
    for (auto& c : out) novas.push_back(&c);
    // A sale without its number leaves documento unset; numerarDocumentos can be called later,
    // when the number is known.
    if (venda.codigoVenda) numerarDocumentos(novas, venda.codigoDispositivo.value_or(0), *venda.codigoVenda);
    return out;
}

// Numbers follow the order of the vector, so the caller sorts first. Device 7, sale 1234 and two
// receivables give "007.1234-1/2" and "007.1234-2/2". A device code longer than three digits is
// kept whole.
void ContaPagarReceberService::numerarDocumentos(std::vector<ContaPagarReceberDto*> novas, int codigoDispositivo, int codigoVenda)
{
    const auto n = novas.size();
    for (size_t i = 0; i < n; ++i)
        novas[i]->documento = QStringLiteral("%1.%2-%3/%4")
                                  .arg(QString::number(codigoDispositivo).rightJustified(3, QLatin1Char('0')))
                                  .arg(codigoVenda)
                                  .arg(i + 1)
                                  .arg(n);
}

std::vector<ContaPagarReceberDto> ContaPagarReceberService::prepararContasReceberVenda(const VendaDto& venda)
{
    // A sale never stored has no receivables stored either.
    if (venda.base.isNew() || !venda.base.id) return gerarContasReceberVenda(venda);
    // Receivables that are already stored are returned as they are, with their ids and documents,
    // so saving the sale again updates them instead of adding new ones.
    std::vector<ContaPagarReceberDto> abertas = get(std::nullopt, venda.base.id);
    if (!abertas.empty()) return abertas;
    // Generating again once every receivable is settled would duplicate them (and the unique
    // index would then refuse the whole sale).
    const QStringList comConta = contas_->pagamentosComConta(*venda.base.id, nullptr);
    std::vector<ContaPagarReceberDto> novas = gerarContasReceberVenda(venda);
    if (comConta.isEmpty()) return novas;
    std::erase_if(novas, [&](const ContaPagarReceberDto& c) { return comConta.contains(c.idVendaFormaPagamento.value_or(QString())); });
    std::vector<ContaPagarReceberDto*> ptrs;
    for (auto& c : novas) ptrs.push_back(&c);
    // The generated documents counted every payment, so the remaining ones are numbered afresh:
    // with three payments of which one already has its receivable, "2/3" and "3/3" become "1/2"
    // and "2/2".
    if (venda.codigoVenda) numerarDocumentos(ptrs, venda.codigoDispositivo.value_or(0), *venda.codigoVenda);
    return novas;
}

std::vector<ContaPagarReceberRemota> ContaPagarReceberService::enviarContasReceberVenda(const std::vector<ContaPagarReceberDto>& contas)
{
    std::vector<ContaPagarReceberRemota> out;
    out.reserve(contas.size());
    // The results keep the order of the input. An exception ends the loop, and the receivables
    // after it are not sent.
    for (const auto& c : contas) out.push_back(saveRemote(c));
    return out;
}

void ContaPagarReceberService::salvarContasReceberVenda(std::vector<ContaPagarReceberRemota>& contas, Transaction& txn)
{
    for (auto& c : contas) saveOrUpdateInTransaction(c, txn);
}

void ContaPagarReceberService::desfazerContasPagarReceberVenda(const QString& idVenda, Transaction& txn)
{
    // Reading through the same transaction makes the list agree with what the transaction has
    // already written.
    for (const auto& c : contas_->getAllContas(idVenda, &txn)) contas_->deleteInTransaction(c, txn);
}

// Returns quietly when each receivable may be picked and throws at the first one that may not,
// naming its document. Receivables that belong to no sale are not checked.
void ContaPagarReceberService::validarContasPagarReceberSelecionadas(const std::vector<ContaPagarReceberDto>& contas)
{
    QStringList ids;
    // Each sale is asked for once, however many of its instalments were picked, so one query
    // serves them all.
    for (const auto& c : contas)
        if (c.idVenda && !ids.contains(*c.idVenda)) ids << *c.idVenda;
    if (ids.isEmpty()) return;
    if (!vendas_) vendas_ = std::make_shared<VendaRepositoryLocal>();
    const auto vendas = vendas_->getVendasById(ids);
    for (const auto& c : contas) {
        if (!c.idVenda) continue;
        const auto it = std::find_if(vendas.begin(), vendas.end(), [&](const VendaDto& v) { return v.base.id == *c.idVenda; });
        // A sale the repository does not return cannot be judged, so its receivable passes.
        if (it == vendas.end()) continue;
        const QString recebimento = QStringLiteral("\nRecebimento: ") + c.documento.value_or(QString()) + QLatin1Char('.');
        // A delivery sale without delivery data gets an empty status, which differs from
        // finalizado and is therefore refused below.
        const auto status = it->delivery ? it->delivery->status : std::nullopt;
        if (it->tipoVenda == EnumTipoVenda::delivery && status != EnumDeliveryPedidoStatus::finalizado)
            throw AppException(QStringLiteral("Não é possível selecionar um recebimento de um delivery não finalizado.") + recebimento);
        if (!it->dataHoraFinalizada)
            throw AppException(QStringLiteral("Não é possível selecionar um recebimento de uma ") + QStringLiteral("Negociação").toLower() +
                               QStringLiteral(" não finalizada.") + recebimento);
    }
}
