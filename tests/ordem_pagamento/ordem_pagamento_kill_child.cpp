// A child process for the pairing crash test: pairs ("vincular <code>") or unpairs the first live
// terminal ("desvincular") at the payment-order service named by ORDEM_PAGAMENTO_URL, in the
// database of its working folder, reporting each step on stdout, then waits to be killed.
#include <cstdio>

#include <QCoreApplication>
#include <QTimer>

#include "modules/ordem_pagamento/services/ordem_pagamento_config_services.h"
#include "shared/api/api_context.h"

namespace {

class Empresa : public IApiContext {
public:
    std::optional<DadosEmpresaApi> dadosEmpresa() override
    {
        return DadosEmpresaApi{QStringLiteral("Padaria Teste"), QStringLiteral("11222333000181")};
    }
    std::optional<qint64> idCliente() override { return 42; }
};

void relatar(const char* passo)
{
    std::printf("%s\n", passo);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ApiContext::install(std::make_shared<Empresa>());
    const QString modo = QString::fromLocal8Bit(argv[1]);
    const QString codigo = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTimer::singleShot(0, [modo, codigo] {
        try {
            OrdemPagamentoConfigPosService servico;
            relatar("PRONTO");
            if (modo == QLatin1String("vincular")) {
                servico.vincular(codigo);
            } else {
                const auto vivos = servico.vinculados();
                if (!vivos.empty()) servico.desvincular(vivos.front());
            }
            relatar("FEITO");
        } catch (const std::exception& e) {
            std::printf("ERRO %s\n", e.what());
            std::fflush(stdout);
        }
    });
    return app.exec();
}
