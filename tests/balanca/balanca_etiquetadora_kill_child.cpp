// A child process for the label scale's crash tests, in the database and folder of its working
// directory. "escolha" puts every product on the scale and stops inside the transaction, before
// its commit; "exportacao" writes the Toledo file again and again, each time from another list,
// and says when the first is whole. Both wait to be killed.
#include <cstdio>
#include <cstring>
#include <thread>

#include <QCoreApplication>
#include <QDir>

#include "modules/administrativo/config_balanca_etiquetadora/services/config_balanca_etiquetadora_service.h"
#include "modules/produto/services/produto_service.h"

namespace {
[[noreturn]] void esperar(const char* onde)
{
    std::printf("%s\n", onde);
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

std::vector<ProdutoDto> lista(int n, int preco)
{
    std::vector<ProdutoDto> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        out[size_t(i)].descricao = QStringLiteral("Produto %1").arg(i);
        out[size_t(i)].codigoProdutoBalancaEtiquetadora = i + 1;
        out[size_t(i)].precoVenda = preco;
    }
    return out;
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString pasta = QDir::current().filePath(QStringLiteral("exportacao"));
    QDir().mkpath(pasta);
    auto produtos = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>());
    ConfigBalancaEtiquetadoraService service(std::make_shared<ConfigBalancaEtiquetadoraRepositoryLocal>(), nullptr, produtos,
                                             [pasta] { return pasta; });
    if (argc > 1 && std::strcmp(argv[1], "escolha") == 0) {
        service.antesDoCommit = [] { esperar("DENTRO"); };
        std::vector<ProdutoDto> todos = produtos->getAll();
        for (ProdutoDto& p : todos) p.codigoProdutoBalancaEtiquetadoraHabilitado = true;
        service.salvarProdutosBalancaEtiquetadora(todos);
        return 3;
    }
    const std::vector<ProdutoDto> a = lista(20000, 1);
    const std::vector<ProdutoDto> b = lista(20000, 2);
    service.exportarProdutos(a, EnumModeloBalancaEtiquetadora::toledo, 6);
    std::printf("ESCRITO\n");
    std::fflush(stdout);
    for (int i = 0;; ++i) service.exportarProdutos(i % 2 ? a : b, EnumModeloBalancaEtiquetadora::toledo, 6);
}
