// A child process for the crash tests: saves counter sales in the database of its working folder
// and reports each one on stdout only after its commit, then goes on (or waits) until killed.
#include <cstdio>
#include <thread>

#include <QCoreApplication>
#include <QDateTime>

#include "modules/pdv/submodules/venda/services/venda_service.h"

namespace {

// Builds a sale with fixed row counts, three items and two payments, so the parent test can tell a
// whole sale from a partial one by counting.
VendaDto vendaFilha(int n)
{
    VendaDto v;
    v.tipoVenda = EnumTipoVenda::negociacao;
    v.idDispositivo = BaseCentralizadaContext::kIdDispositivoPadrao;
    v.dataHoraFinalizada = QDateTime::currentDateTime();
    double total = 0;
    for (int k = 0; k < 3; ++k) {
        VendaItemDto i;
        i.idProduto = QStringLiteral("p%1").arg(k);
        i.descricao = QStringLiteral("Produto %1").arg(k);
        i.unidade = QStringLiteral("UN");
        i.valorUnitario = 2;
        // The quantities 1, 2 and 3 rotate with n: n = 0 gives 1, 2, 3 and n = 1 gives 2, 3, 1.
        // The total is 12 each time.
        i.qtd = 1 + (n + k) % 3;
        i.valorTotalBruto = i.valorTotalLiquido = i.valorTotalOperacao = 2 * i.qtd;
        total += i.valorTotalOperacao;
        v.vendaItens.append(i);
    }
    v.valorTotalBrutoItens = v.valorTotalLiquidoItens = v.valorTotalLiquido = v.valorTotal = v.valorPago = total;
    v.valorTotalComplementosItens = v.valorTotalDescontoReaisItens = v.valorTotalTaxasServico = 0;
    for (double parte : {total / 2, total / 2}) {
        VendaFormaPagamentoDto p;
        p.formaPagamento = EnumFormaPagamento::dinheiro;
        p.valor = p.valorVenda = parte;
        p.idDispositivo = BaseCentralizadaContext::kIdDispositivoPadrao;
        v.pagamento.formasPagamento.append(p);
    }
    return v;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Any other argument, or none, keeps the child saving until it is killed.
    const bool uma = argc > 1 && QByteArray(argv[1]) == "uma";
    VendaService::Dependencias d;
    d.repository = std::make_shared<VendaRepositoryLocal>();
    VendaService service(std::move(d));
    for (int n = 0;; ++n) {
        const VendaDto salva = service.saveOrUpdate(vendaFilha(n));
        std::printf("SALVA %s\n", salva.base.id->toUtf8().constData());
        // Stdout into a pipe is buffered in full; without the flush the parent would wait for a
        // line still held here.
        std::fflush(stdout);
        if (uma) break;
    }
    // Stays alive after the single sale, so that the process ends by the kill and not by an
    // orderly exit.
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
