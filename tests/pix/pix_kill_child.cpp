// A child process for the PIX and digital-account crash tests, in the database of its working
// directory: it saves the account and then the PIX settings, version after version (the number
// leads the token and the key), and says when the first pair is stored; it runs until killed.
// "entre" saves the account once and waits, to be killed before the PIX save.
#include <cstdio>
#include <cstring>
#include <thread>

#include <QCoreApplication>

#include "modules/administrativo/config_conta_digital/services/conta_digital_config_service.h"
#include "modules/administrativo/pix_config/services/pix_config_service.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ContaDigitalConfigService::Dependencias d;
    d.repository = std::make_shared<ContaDigitalConfigRepositoryLocal>();
    ContaDigitalConfigService contas(std::move(d));
    PixConfigService pixes(std::make_shared<PixConfigRepositoryLocal>(), nullptr);
    ContaDigitalConfigDto conta = contas.getFirst().value();
    PixConfigDto pix = pixes.getFirst().value();
    const long inicio = conta.token.section(QLatin1Char('-'), 0, 0).toLong();
    for (long i = inicio + 1;; ++i) {
        const bool b = i % 2 == 1;
        conta.token = (QString::number(i) + QLatin1Char('-')).leftJustified(600, QLatin1Char('x'));
        conta.catalogoFormasPagamento = b ? std::vector{EnumCatalogoFormaPagamento::pix} : std::vector{EnumCatalogoFormaPagamento::cartao};
        conta = contas.saveOrUpdate(conta);
        if (argc > 1 && std::strcmp(argv[1], "entre") == 0) {
            std::printf("ENTRE\n");
            std::fflush(stdout);
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        pix.chavePix = QStringLiteral("chave-%1").arg(i);
        pix.titularConta = QStringLiteral("Titular %1").arg(i);
        pix = pixes.saveOrUpdate(pix);
        if (i == inicio + 1) {
            std::printf("PRONTO\n");
            std::fflush(stdout);
        }
    }
}
