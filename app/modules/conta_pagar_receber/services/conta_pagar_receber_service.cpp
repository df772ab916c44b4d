#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"

#include <algorithm>

#include "shared/utils/uuid_generator.h"

namespace {
constexpr qint64 kTipoVendaDelivery = 2;
constexpr qint64 kDeliveryFinalizado = 6;
}  // namespace

std::vector<VendaSituacaoConta> VendaSituacaoContasLocal::getVendasSimpleByIdList(const QStringList& ids) const
{
    std::vector<VendaSituacaoConta> out;
    if (ids.isEmpty()) return out;
    QStringList marks;
    QVariantList args;
    for (const QString& id : ids) {
        marks << QStringLiteral("?");
        args << id;
    }
    SQFLiteHelper::getDb()->forEachRow(
        QStringLiteral("SELECT id_venda, tipo_venda, delivery_status, data_hora_finalizada FROM venda WHERE id_venda IN (%1)")
            .arg(marks.join(QLatin1Char(','))),
        args, [&](const Row& r) {
            VendaSituacaoConta v;
            v.idVenda = r.text(u"id_venda");
            if (!r.isNull(u"tipo_venda")) v.tipoVenda = r.integer(u"tipo_venda");
            if (!r.isNull(u"delivery_status")) v.deliveryStatus = r.integer(u"delivery_status");
            v.dataHoraFinalizada = DbTime::fromVariant(r.value(u"data_hora_finalizada"));
            out.push_back(std::move(v));
        });
    return out;
}

ContaPagarReceberService::ContaPagarReceberService(std::shared_ptr<IContaPagarReceberRepositoryLocal> repository,
                                                   std::shared_ptr<IVendaSituacaoContas> vendas)
    : BaseService<ContaPagarReceberDto>(repository), contas_(std::move(repository)), vendas_(std::move(vendas))
{
}

std::vector<ContaPagarReceberDto> ContaPagarReceberService::get(const std::optional<QString>& idCliente,
                                                                const std::optional<QString>& idVenda, Transaction* txn)
{
    return contas_->getAllContas(idVenda, txn, idCliente);
}

std::vector<ContaPagarReceberDto> ContaPagarReceberService::gerarContasReceberVenda(const VendaContasReceberDados& venda)
{
    std::vector<VendaContasReceberDados::Pagamento> crediario;
    for (const auto& p : venda.pagamentos)
        if (p.formaPagamento == EnumFormaPagamento::crediario) crediario.push_back(p);
    // Payments without a due date go last; equal dates keep the sale's order.
    std::stable_sort(crediario.begin(), crediario.end(), [](const auto& a, const auto& b) {
        if (!a.vencimento || !b.vencimento) return a.vencimento.has_value() && !b.vencimento.has_value();
        return *a.vencimento < *b.vencimento;
    });
    std::vector<ContaPagarReceberDto> out;
    const qsizetype n = static_cast<qsizetype>(crediario.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto& p = crediario[static_cast<size_t>(i)];
        ContaPagarReceberDto c;
        c.base.id = UuidGenerator::v1();
        c.tipoConta = EnumTipoConta::crediario;
        c.positivaNegativa = true;
        c.idCliente = venda.idCliente;
        c.idVenda = venda.idVenda;
        c.idVendaFormaPagamento = p.id;
        c.valor = p.valor;
        c.vencimento = p.vencimento;
        c.documento = QStringLiteral("%1.%2-%3/%4")
                          .arg(QString::number(venda.codigoDispositivo).rightJustified(3, QLatin1Char('0')))
                          .arg(venda.codigoVenda)
                          .arg(i + 1)
                          .arg(n);
        out.push_back(std::move(c));
    }
    return out;
}

void ContaPagarReceberService::salvarContasReceberVenda(const VendaContasReceberDados& venda, Transaction& txn,
                                                        std::vector<ContaPagarReceberDto>& novas)
{
    // A payment keeps its one receivable, open or settled: generating again once every receivable
    // is settled would duplicate them (and the unique index would then refuse the whole sale).
    const QStringList comConta = contas_->pagamentosComConta(venda.idVenda, &txn);
    novas = gerarContasReceberVenda(venda);
    std::erase_if(novas, [&](const ContaPagarReceberDto& c) { return comConta.contains(c.idVendaFormaPagamento.value_or(QString())); });
    for (auto& c : novas) contas_->saveInTransaction(c, txn, BaseCentralizadaContext::ativada());
}

void ContaPagarReceberService::desfazerContasPagarReceberVenda(const QString& idVenda, Transaction& txn)
{
    for (const auto& c : contas_->getAllContas(idVenda, &txn)) contas_->deleteInTransaction(c, txn);
}

void ContaPagarReceberService::validarContasPagarReceberSelecionadas(const std::vector<ContaPagarReceberDto>& contas)
{
    QStringList ids;
    for (const auto& c : contas)
        if (c.idVenda && !ids.contains(*c.idVenda)) ids << *c.idVenda;
    const auto vendas = vendas_->getVendasSimpleByIdList(ids);
    for (const auto& c : contas) {
        if (!c.idVenda) continue;
        const auto it = std::find_if(vendas.begin(), vendas.end(), [&](const auto& v) { return v.idVenda == *c.idVenda; });
        if (it == vendas.end()) continue;
        const QString recebimento = QStringLiteral("\nRecebimento: ") + c.documento.value_or(QString()) + QLatin1Char('.');
        if (it->tipoVenda == kTipoVendaDelivery && it->deliveryStatus != kDeliveryFinalizado)
            throw AppException(QStringLiteral("Não é possível selecionar um recebimento de um delivery não finalizado.") + recebimento);
        if (!it->dataHoraFinalizada)
            throw AppException(QStringLiteral("Não é possível selecionar um recebimento de uma ") + QStringLiteral("Negociação").toLower() +
                               QStringLiteral(" não finalizada.") + recebimento);
    }
}
