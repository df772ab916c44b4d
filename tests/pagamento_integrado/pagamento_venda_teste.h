/*
 * Builds a counter sale paid by card, ready to be stored, along with the rows it depends on and a
 * service to store it with. `prepararVendas` has to run on the database first, because the sale
 * refers to its product and to the device of its open cash register. The sale itself is only
 * filled in memory until a caller hands it to the service.
 */
#pragma once

// A counter sale to charge and store, for the tests and the crash child alike.
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqlite_database.h"

namespace pagamento_teste {

// What a counter sale needs stored: a product and an open cash register of this device.
inline void prepararVendas(Database& d)
{
    // Unit, subgroup and group are picked from rows already in the database, so no ids of theirs
    // are fixed here. The product's own id 'p1' is the one the sale item uses.
    d.execute(QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, origem_mercadoria, "
                             "codigo_produto, qtd_estoque) VALUES ('p1', 'Produto p1', (SELECT id_prod_unidade FROM prod_unidade WHERE "
                             "descricao = 'UN'), (SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), (SELECT id_prod_grupo FROM prod_grupo "
                             "LIMIT 1), 0, 1, 10)"));
    // Only an opening date is given, which leaves the register open. Its device is the default
    // one, the same as in the sale and its payment.
    d.execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_abertura, id_dispositivo) VALUES ('cx1', "
                             "'2000-01-01T00:00:00', ?)"),
              {BaseCentralizadaContext::kIdDispositivoPadrao});
}

// A finished counter sale of R$ 30,10 paid with one card payment (id "pagamento-1").
inline VendaDto vendaNoCartao(EnumFormaPagamento forma = EnumFormaPagamento::cartaoDebito)
{
    VendaItemDto i;
    i.idProduto = QStringLiteral("p1");
    i.descricao = QStringLiteral("Produto p1");
    i.unidade = QStringLiteral("UN");
    i.valorUnitario = 30.1;
    i.qtd = 1;
    i.valorTotalBruto = 30.1;
    i.valorTotalComplementos = 0;
    i.valorTotalLiquido = 30.1;
    i.descontoReaisOperacao = 0;
    i.taxaEntregaReaisOperacao = 0;
    i.taxaServicoReaisOperacao = 0;
    i.valorTotalOperacao = 30.1;
    VendaDto v;
    v.tipoVenda = EnumTipoVenda::negociacao;
    v.idDispositivo = BaseCentralizadaContext::kIdDispositivoPadrao;
    v.codigoDispositivo = 1;
    v.dataHoraFinalizada = QDateTime::currentDateTime();
    v.vendaItens = {i};
    v.valorTotalBrutoItens = 30.1;
    v.valorTotalComplementosItens = 0;
    v.valorTotalDescontoReaisItens = 0;
    v.valorTotalTaxasServico = 0;
    v.valorTotalLiquidoItens = 30.1;
    v.valorTotalLiquido = 30.1;
    v.valorTotal = 30.1;
    v.valorPago = 30.1;
    VendaFormaPagamentoDto p;
    // A fixed id lets a test find this payment again after the sale is stored.
    p.base.id = QStringLiteral("pagamento-1");
    p.formaPagamento = forma;
    p.valor = 30.1;
    p.valorVenda = 30.1;
    p.idDispositivo = BaseCentralizadaContext::kIdDispositivoPadrao;
    v.pagamento.formasPagamento.append(p);
    return v;
}

// Each call makes a new service over the local repository; what two of them share is the database.
inline std::shared_ptr<VendaService> vendaService()
{
    VendaService::Dependencias d;
    d.repository = std::make_shared<VendaRepositoryLocal>();
    d.contas = std::make_shared<ContaPagarReceberService>();
    d.analytics = std::make_shared<VendaAnalyticsColetaErros>();
    return std::make_shared<VendaService>(std::move(d));
}

}  // namespace pagamento_teste
