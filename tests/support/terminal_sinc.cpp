// One terminal of a company for the synchronisation tests: its own folder and database file (the
// working directory it is started in), the test keys, its own machine serial and device id, the
// root module's services, no windows. Driven by one command per line on stdin; each answer is
// one line on stdout, "OK ..." or "ERRO <message>".
//
// Environment: QUELVO_TERMINAL_DISPOSITIVO (this device's id), QUELVO_TERMINAL_SERIAL,
// QUELVO_TERMINAL_CHAVE_CRIPTOGRAFIA, QUELVO_TERMINAL_CHAVE_BASE, QUELVO_TERMINAL_CA (a PEM file),
// BASE_CENTRALIZADA_API_URL (the cloud face of the centralised base).
//
// Commands:
//   postar-venda <n>   posts the full test sale number n; answers OK and the JSON text sent
//   ler-venda <id>     fetches the sale; answers OK and the record read, written back as JSON
//   postar-nfe-config <id> <pkcs12 file> <password>, ler-nfe-config <id>
//   postar-operador <id> <login> <password>, entrar-operador <id> <login> <password>
//   postar-catalogo <id>, ler-catalogo <id>
//   sair
#include <cstdio>
#include <iostream>
#include <string>

#include <QCoreApplication>
#include <nlohmann/json.hpp>

#include "app_module.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_sinc_service.h"
#include "shared/api/api_context.h"
#include "shared/module/injector.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"
#include "sincronizacao/venda_completa.h"
#include "terminal_sinc_config.h"

namespace {

QString env(const char* nome) { return qEnvironmentVariable(nome); }

class Dispositivo : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return env("QUELVO_TERMINAL_DISPOSITIVO"); }
};

class Contexto : public IApiContext {
public:
    HttpHeaders deviceInfo() override
    {
        return {{QStringLiteral("serialDispositivo"), env("QUELVO_TERMINAL_SERIAL")},
                {QStringLiteral("appVersion"), QStringLiteral("1.0.0")}};
    }
    std::optional<DadosEmpresaApi> dadosEmpresa() override
    {
        return DadosEmpresaApi{QStringLiteral("Padaria Teste"), QStringLiteral("11222333000181")};
    }
    BaseCentralizadaApiInfo baseCentralizada() override
    {
        BaseCentralizadaApiInfo i;
        i.idDispositivo = env("QUELVO_TERMINAL_DISPOSITIVO");
        return i;
    }
};

void responder(const std::string& linha)
{
    std::printf("%s\n", linha.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    InstalacaoSettings::setValue(QStringLiteral("chaveCriptografia"), env("QUELVO_TERMINAL_CHAVE_CRIPTOGRAFIA"));
    InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), env("QUELVO_TERMINAL_CHAVE_BASE"));
    InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), env("QUELVO_TERMINAL_CA"));
    ApiContext::install(std::make_shared<Contexto>());
    BaseCentralizadaContext::install(std::make_shared<Dispositivo>());
    // The terminal's own database file, created as at a first start.
    SQFLiteHelper::getDb();
    Injector injector;
    AppModule().binds(injector);
    const auto contrato = injector.get<IVendaContract>();
    VendaSincService vendas;

    std::string linha;
    while (std::getline(std::cin, linha)) {
        const auto espaco = linha.find(' ');
        const std::string comando = linha.substr(0, espaco);
        const QString arg = espaco == std::string::npos ? QString() : QString::fromStdString(linha.substr(espaco + 1));
        try {
            if (comando == "sair") break;
            if (comando == "postar-venda") {
                const VendaDto v = venda_completa::venda(env("QUELVO_TERMINAL_DISPOSITIVO"), arg.toInt());
                const std::string texto = contrato->toJson(v, env("QUELVO_TERMINAL_DISPOSITIVO")).dump();
                vendas.post(v);
                responder("OK " + texto);
            } else if (comando == "ler-venda") {
                const std::optional<VendaContract> lida = vendas.getById(arg);
                if (!lida || !lida->record) throw AppException(QStringLiteral("Venda não encontrada"));
                responder("OK " + contrato->toJson(*lida->record, lida->idDispositivo).dump());
            } else if (const std::optional<std::string> r = terminal_config::comando(comando, arg)) {
                responder(*r);
            } else {
                responder("ERRO comando desconhecido");
            }
        } catch (const AppException& e) {
            responder("ERRO " + e.message().toStdString());
        } catch (const std::exception& e) {
            responder(std::string("ERRO ") + e.what());
        }
    }
    SQFLiteHelper::closeDb();
    return 0;
}
