// A child process for the queue's crash test: with the centralised base active, writes counter
// sales and withdrawals of this device in turn, each in its own transaction, and reports each on
// stdout after its commit, until it is killed.
#include <cstdio>

#include <QCoreApplication>
#include <QDateTime>

#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "shared/repositories/base_centralizada_context.h"

namespace {

const QString kDispositivo = QStringLiteral("11111111-aaaa-4aaa-8aaa-111111111111");

class Dispositivo : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return kDispositivo; }
};

VendaDto venda(int n)
{
    VendaDto v;
    v.tipoVenda = EnumTipoVenda::negociacao;
    v.idDispositivo = kDispositivo;
    v.dataHoraFinalizada = QDateTime::currentDateTime();
    VendaItemDto i;
    i.idProduto = QStringLiteral("p0");
    i.descricao = QStringLiteral("Produto");
    i.unidade = QStringLiteral("UN");
    i.valorUnitario = 2;
    i.qtd = 1 + n % 3;
    i.valorTotalBruto = i.valorTotalLiquido = i.valorTotalOperacao = 2 * i.qtd;
    v.vendaItens.append(i);
    v.valorTotalComplementosItens = v.valorTotalDescontoReaisItens = v.valorTotalTaxasServico = 0;
    v.valorTotalBrutoItens = v.valorTotalLiquidoItens = v.valorTotalLiquido = v.valorTotal = v.valorPago = i.valorTotalOperacao;
    VendaFormaPagamentoDto p;
    p.formaPagamento = EnumFormaPagamento::dinheiro;
    p.valor = p.valorVenda = v.valorTotal;
    p.idDispositivo = kDispositivo;
    v.pagamento.formasPagamento.append(p);
    return v;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BaseCentralizadaContext::install(std::make_shared<Dispositivo>());
    VendaService::Dependencias d;
    d.repository = std::make_shared<VendaRepositoryLocal>();
    VendaService vendas(std::move(d));
    SangriaRepositoryLocal sangrias;
    for (int n = 0;; ++n) {
        const VendaDto salva = vendas.saveOrUpdate(venda(n));
        std::printf("VENDA %s\n", salva.base.id->toUtf8().constData());
        std::fflush(stdout);
        SangriaDto s;
        s.idDispositivo = kDispositivo;
        s.valor = -1.0 - n;
        s.observacao = QStringLiteral("Troco");
        const QString id = sangrias.save(s);
        std::printf("SANGRIA %s\n", id.toUtf8().constData());
        std::fflush(stdout);
    }
}
