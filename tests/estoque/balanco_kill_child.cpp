// A child process for the crash test: finalises the pending count it finds in the database of
// its working folder. "dentro" stops inside the transaction, after every write and before the
// commit; "depois" stops after the commit. It says where it stopped on stdout and waits to be
// killed.
#include <cstdio>
#include <cstring>
#include <thread>

#include <QCoreApplication>

#include "modules/estoque/submodules/balanco_estoque/repositories/balanco_estoque_repository_local.h"
#include "modules/estoque/submodules/balanco_estoque/services/balanco_estoque_service.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/produto_service.h"

namespace {
[[noreturn]] void esperar(const char* onde)
{
    std::printf("%s\n", onde);
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool dentro = argc > 1 && std::strcmp(argv[1], "dentro") == 0;
    auto repo = std::make_shared<BalancoEstoqueRepositoryLocal>();
    BalancoEstoqueService service(repo, std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>()),
                                  std::make_shared<ProdAjusteEstoqueRepositoryLocal>(), nullptr);
    if (dentro) service.antesDoCommit = [] { esperar("DENTRO"); };
    const auto pendentes = repo->getAll();
    if (pendentes.empty()) return 2;
    BalancoEstoqueDto b = pendentes.front();
    b.status = EnumStatusBalancoEstoque::finalizado;
    service.saveOrUpdate(b);
    esperar("DEPOIS");
}
