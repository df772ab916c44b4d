// A child process for the crash test: renews the marketplace tokens of the row in the database of
// its working folder again and again (the fake's address is its argument) and reports each pair
// on stdout after it was stored. It goes on until killed.
#include <cstdio>

#include <QCoreApplication>

#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service_local.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    qputenv("IFOOD_API_URL", argv[1]);
    ApiIFoodCredenciais::definirPelaEmpresa(QStringLiteral("11222333000181"));
    auto service = std::make_shared<ConfiguracaoIFoodService>();
    ApiIFood api(service);
    for (;;) {
        try {
            const ApiIFoodToken t = api.refreshToken(api.getAuthConfig());
            std::printf("RENOVADO %s\n", t.accessToken.toUtf8().constData());
            std::fflush(stdout);
        } catch (const std::exception& e) {
            std::printf("FALHA %s\n", e.what());
            std::fflush(stdout);
            return 1;
        }
    }
}
