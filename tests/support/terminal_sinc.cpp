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
//   sale <n> [k]       saves k (1) counter sales numbered from n here, queued by their trigger;
//                      answers OK and the last id
//   round              one synchronisation run of the real engine; answers OK, the status and
//                      the error text
//   queue              answers OK and the queue's rows as "<entity>:<id>" separated by blanks
//   dump               answers OK and {"vendas":[ids],"estoque":<p0's stock>,"cursor":<n>}
//   sair
// At start the centralised-base row is made active for this device, with an open cash register
// and product "p0" (stock 1,000) written first.
#include <cstdio>
#include <iostream>
#include <string>

#include <QCoreApplication>
#include <nlohmann/json.hpp>

#include "app_module.h"
#include "modules/administrativo/base_centralizada/repositories/base_centralizada_repository_local.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/sincronizacao/repositories/sincronizacao_repository_local.h"
#include "modules/administrativo/sincronizacao/services/sincronizacao_service.h"
#include "modules/administrativo/sincronizacao/submodules/sincronizacao/sincronizacao_sinc_service.h"
#include "modules/app_config/estado_aplicacao.h"
#include "sincronizacao/sinc_loja.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_sinc_service.h"
#include "shared/api/api_context.h"
#include "shared/module/injector.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"
#include "sincronizacao/venda_completa.h"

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
    const QString dispositivo = env("QUELVO_TERMINAL_DISPOSITIVO");
    // The terminal's own database file, created as at a first start (kept across restarts).
    {
        auto db = SQFLiteHelper::getDb();
        if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM produto WHERE id_produto = 'p0'")).toInt() == 0) {
            db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
            sinc_test::prepararLoja(*db, {dispositivo});
            db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
            db->execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1, carga_inicial = 1, id_dispositivo = ?"),
                        {dispositivo});
        }
    }
    Injector injector;
    AppModule().binds(injector);
    const auto contrato = injector.get<IVendaContract>();
    VendaSincService vendas;
    BaseCentralizadaStore store;
    SincronizacaoStore sincInfo;
    SincronizacaoService::Dependencias d;
    d.baseCentralizada = injector.get<IBaseCentralizadaRepository>();
    d.fila = injector.get<ISincronizacaoRepositoryLocal>();
    d.sincronizacoes = std::make_shared<SincronizacaoSincService>();
    d.servicos = AppModule::servicosSincronizacao(injector);
    d.store = &store;
    d.sincInfo = &sincInfo;
    SincronizacaoService motor(std::move(d));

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
            } else if (comando == "sale") {
                const QStringList a = arg.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                const int n = a.value(0).toInt();
                const int k = a.size() > 1 ? a[1].toInt() : 1;
                QString id;
                VendaRepositoryLocal repo;
                for (int i = 0; i < k; ++i) {
                    VendaDto v = sinc_test::vendaBalcao(dispositivo, n + i);
                    id = repo.save(v);
                }
                responder("OK " + id.toStdString());
            } else if (comando == "round") {
                motor.sync();
                responder("OK " + StatusCloud::nome(store.status.peek()).toStdString() + " " +
                          store.mensagemErro.peek().value_or(QString()).toStdString());
            } else if (comando == "queue") {
                std::string out = "OK";
                for (const SincronizacaoDto& r : SincronizacaoRepositoryLocal().getFull())
                    out += " " + r.nomeEntidade.value_or(QString()).toStdString() + ":" + r.idEntidade.value_or(QString()).toStdString();
                responder(out);
            } else if (comando == "dump") {
                auto db = SQFLiteHelper::getDb();
                nlohmann::ordered_json ids = nlohmann::ordered_json::array();
                for (const Row& r : db->query(QStringLiteral("SELECT id_venda FROM venda ORDER BY id_venda")))
                    ids.push_back(r.text(u"id_venda").toStdString());
                const nlohmann::ordered_json out{
                    {"vendas", ids},
                    {"estoque", db->scalar(QStringLiteral("SELECT qtd_estoque FROM produto WHERE id_produto = 'p0'")).toDouble()},
                    {"cursor", BaseCentralizadaRepositoryLocal().getFirst()->ultimoIdSincronizado}};
                responder("OK " + out.dump());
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
