// A child process for the crash test: finalises a 500-item entry in the database of its working
// folder and then finalises it again and again, each version with other quantities and prices.
// It reports each finalisation on stdout only after its commit and goes on until killed. A new
// child continues from the live version it finds.
#include <cmath>
#include <cstdio>

#include <QCoreApplication>

#include "finalizacao_fixture.h"
#include "modules/cidade/cidade_repository_local.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/estoque_finalizacao/services/estoque_finalizacao_entrada_service.h"
#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_repository_local.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"

using namespace finalizacao_teste;

namespace {

constexpr int kItens = 500;
constexpr int kProdutos = 50;

QString idProduto(int k) { return QStringLiteral("p%1").arg(k); }
double quantidade(int versao, int item) { return 1 + (versao + item) % 3; }

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto entradas = std::make_shared<EntradaRepositoryLocal>();
    EstoqueFinalizacaoEntradaService service(entradas, std::make_shared<ProdutoRepositoryLocal>(),
                                             std::make_shared<ProdAjusteEstoqueRepositoryLocal>(),
                                             std::make_shared<NotaFiscalCompraRepositoryLocal>(),
                                             std::make_shared<FornecedorRepositoryLocal>(), std::make_shared<CidadeRepositoryLocal>());
    auto db = SQFLiteHelper::getDb();
    const auto vivas = entradas->getAll();
    std::optional<EntradaDto> viva;
    if (!vivas.empty()) viva = vivas.front();
    // The live version's number is in the price it set.
    int versao = viva ? static_cast<int>(std::lround(db->scalar(QStringLiteral("SELECT preco_venda FROM produto WHERE id_produto = 'p0'")).toDouble() - 10))
                      : -1;
    for (;;) {
        const int proxima = versao + 1;
        EntradaDto e;
        if (viva) {
            e = *viva;
            for (size_t k = 0; k < e.itens.size(); ++k) e.itens[k].quantidade = quantidade(proxima, static_cast<int>(k));
        } else {
            // A supplier never stored: the first finalisation inserts it.
            FornecedorDto f;
            f.base = novaBaseEntrada();
            f.razaoSocial = QStringLiteral("Distribuidora Norte Ltda");
            f.nomeFantasia = QStringLiteral("Distribuidora Norte");
            f.cpfCnpj = QStringLiteral("11222333000181");
            std::vector<EntradaItemDto> itens;
            for (int k = 0; k < kItens; ++k)
                itens.push_back(item(produtoFixo(idProduto(k % kProdutos)), quantidade(proxima, k), 10 + k % 7));
            e = entradaManual(f, std::move(itens));
        }
        std::vector<GerenciaCustoDto> linhas;
        for (int k = 0; k < kProdutos; ++k) linhas.push_back(linha(produtoFixo(idProduto(k)), 16, 10 + proxima, 25));
        const EstoqueFinalizacaoEntradaDto r = service.finalizar(linhas, e);
        std::printf("FINALIZADA %s %d\n", r.entrada.base.id->toUtf8().constData(), proxima);
        std::fflush(stdout);
        viva = entradas->getById(r.entrada.base.id);
        versao = proxima;
    }
}
