// One terminal of a company for the synchronisation tests: its own folder and database file (the
// working directory it is started in), the test keys, its own machine serial and device id, the
// root module started as the program starts it (its global state, API context, engine and
// services), no windows. Driven by one command per line on stdin; each answer is one line on
// stdout, "OK ..." or "ERRO <message>".
//
// Environment: QUELVO_TERMINAL_DISPOSITIVO (this device's id), QUELVO_TERMINAL_SERIAL,
// QUELVO_TERMINAL_CHAVE_CRIPTOGRAFIA, QUELVO_TERMINAL_CHAVE_BASE, QUELVO_TERMINAL_CA (a PEM file),
// BASE_CENTRALIZADA_API_URL (the cloud face of the centralised base).
//
// Commands:
//   postar-venda <n> [nota]  posts the full test sale number n through the engine's sale service
//                      (and, with a note, then its link to that fiscal note, as issuing one does);
//                      answers OK and {"json": the text sent, "registro": what the record holds
//                      that does not travel}
//   ler-venda <id>     fetches the sale; answers OK and the same form for the record read
//   postar <entidade>  posts the full test record of a catalogue, stock, customer or cash entity
//                      (its endpoint: "produtos", "clientes", "sangrias", ...); answers OK and the text sent
//   ler <entidade> <id>  fetches it; answers OK and {"json": the record written back by its
//                      contract, "registro": what the record holds that does not travel}
//   postar-nfe-config <id> <pkcs12 file> <password>, ler-nfe-config <id>
//   postar-operador <id> <login> <password>, entrar-operador <id> <login> <password>
//   postar-catalogo <id>, ler-catalogo <id>
//   sale <n> [k]       saves k (1) counter sales numbered from n here, queued by their trigger;
//                      answers OK and the last id
//   totais <id>        writes a total per form of payment of this device's open cash register,
//                      queued by its trigger; answers OK
//   round              one synchronisation run of the real engine; answers OK, the status and
//                      the error text
//   queue              answers OK and the queue's rows as "<entity>:<id>" separated by blanks
//   dump               answers OK and {"vendas":[ids],"estoque":<p0's stock>,"cursor":<n>}
//   ativar             activates synchronisation as the settings page does (the company found or
//                      registered, then the initial load), printing "PASSO <text>" for each
//                      progress text; answers OK
//   retomar            what start-up does with an initial load left running; answers OK and
//                      "retomada" or "nada"
//   popular            writes the full test unit, customer, cash closing and supplier here as
//                      the screens would (queued when synchronisation is on); answers OK
//   tabelas <t> ...    answers OK and {"<t>": [each row as column -> text, by its first column]}
//   estado             answers OK and {"ativada","sincronizando","cargaInicial","unidades":[ids],
//                      "integridade": the integrity check, "chavesEstrangeiras": [child->parent of each violation]}; the units
//                      listed are the tests' own ("u-...")
//   sair
// At start the centralised-base row is made active for this device, with the company, an open cash
// register and product "p0" (stock 1,000) written first. With QUELVO_TERMINAL_NOVO=1 the row stays
// as a new installation has it, and the unit "u-local" is written instead (data of before a
// download).
#include <cstdio>
#include <functional>
#include <map>
#include <iostream>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QThread>
#include <nlohmann/json.hpp>

#include "app_controller.h"
#include "app_module.h"
#include "modules/administrativo/sincronizacao/submodules/base/base_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/caixa/caixa_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/cliente/cliente_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "modules/administrativo/base_centralizada/repositories/base_centralizada_repository_local.h"
#include "modules/administrativo/base_centralizada/services/base_centralizada_service.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/sincronizacao/repositories/sincronizacao_repository_local.h"
#include "modules/administrativo/sincronizacao/services/sincronizacao_service.h"
#include "modules/administrativo/sincronizacao/submodules/sincronizacao/sincronizacao_sinc_service.h"
#include "modules/app_config/estado_aplicacao.h"
#include "sincronizacao/sinc_loja.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/vincular_venda_nota_fiscal/vincular_venda_nota_fiscal_sinc_service.h"
#include "modules/cliente/repositories/cliente_repository_local.h"
#include "modules/fornecedor/repositories/fornecedor_repository_local.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_repository_local.h"
#include "modules/produto/repositories/prod_unidade_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/produto/services/prod_unidade_service.h"
#include "modules/produto/services/produto_service.h"
#include "shared/api/api_context.h"
#include "shared/module/injector.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"
#include "sincronizacao/cadastros_completos.h"
#include "sincronizacao/venda_completa.h"
#include "terminal_sinc_config.h"

namespace {

QString env(const char* nome) { return qEnvironmentVariable(nome); }

// The root's API context, but for this terminal's machine serial.
class SerialDoTerminal : public IApiContext {
public:
    explicit SerialDoTerminal(std::shared_ptr<IApiContext> raiz) : raiz_(std::move(raiz)) {}
    HttpHeaders deviceInfo() override
    {
        HttpHeaders h;
        for (const auto& [k, v] : raiz_->deviceInfo())
            if (k != QLatin1String("serialDispositivo")) h.push_back({k, v});
        h.push_back({QStringLiteral("serialDispositivo"), env("QUELVO_TERMINAL_SERIAL")});
        return h;
    }
    std::optional<DadosEmpresaApi> dadosEmpresa() override { return raiz_->dadosEmpresa(); }
    std::optional<qint64> idCliente() override { return raiz_->idCliente(); }
    BaseCentralizadaApiInfo baseCentralizada() override { return raiz_->baseCentralizada(); }
    std::optional<std::optional<QString>> tokenApi() override { return raiz_->tokenApi(); }
    void salvarTokenApi(const QString& stored) override { raiz_->salvarTokenApi(stored); }

private:
    std::shared_ptr<IApiContext> raiz_;
};

using Json = nlohmann::ordered_json;

// Posting and reading one entity through its contract at its endpoint.
struct Entidade {
    std::function<std::string()> postar;
    std::function<std::string(const QString&)> ler;
};

template <typename C>
Entidade entidade(const char* endPoint, const char* nome, std::function<typename C::Record()> completo,
                  std::function<Json(const typename C::Record&)> registro = {})
{
    using T = typename C::Record;
    auto servico = std::make_shared<BaseSincService<T, C>>(QString::fromLatin1(endPoint), QString::fromLatin1(nome));
    Entidade e;
    e.postar = [servico, completo] {
        const T r = completo();
        const std::string texto = servico->createContract(r).toJson().dump();
        servico->post(r);
        return texto;
    };
    e.ler = [servico, registro](const QString& id) {
        const std::optional<C> lido = servico->getById(id);
        if (!lido || !lido->record) throw AppException(QStringLiteral("Registro não encontrado"));
        Json j = Json::object();
        j["json"] = lido->toJson();
        j["registro"] = registro ? registro(*lido->record) : Json::object();
        return j.dump();
    };
    return e;
}

std::map<std::string, Entidade> entidades()
{
    using namespace cadastros_completos;
    const QString eu = env("QUELVO_TERMINAL_DISPOSITIVO");
    const auto dono = [](const auto& r) { return Json{{"idDispositivo", r.idDispositivo.toStdString()}}; };
    std::map<std::string, Entidade> m;
    m["produtos"] = entidade<ProdutoContract>("produtos", "produto", [eu] { return produto(eu); }, [](const ProdutoDto& p) {
        return Json{{"qtdEstoque", p.qtdEstoque}, {"ajusteDoDispositivo", p.ajustesEstoques.isEmpty() ? "" : p.ajustesEstoques[0].idDispositivo.toStdString()}};
    });
    m["prodFotos"] = entidade<ProdFotoContract>("prodFotos", "prod_foto", [] { return foto(); });
    m["ComposicoesItens"] = entidade<ProdComposicaoItemContract>("ComposicoesItens", "prod_composicao_item", [] { return composicaoItem(); });
    m["Complementos"] = entidade<ComplementoContract>("Complementos", "prod_complemento",
                                                      [] { return complemento(QStringLiteral("comp-1"), QStringLiteral("subgrupo-1")); });
    m["ComplementosItens"] = entidade<ComplementoItemContract>(
        "ComplementosItens", "prod_complemento_item", [] { return complemento(QStringLiteral("comp-1"), QStringLiteral("subgrupo-1")).itens[0]; });
    m["grupos"] = entidade<GrupoContract>("grupos", "prod_grupo", [] { return grupo(); });
    m["unidades"] = entidade<UnidadeContract>("unidades", "prod_unidade", [] { return unidade(); });
    m["AjusteEstoque"] = entidade<ProdAjusteEstoqueContract>("AjusteEstoque", "prod_ajuste_estoque",
                                                             [eu] { return produto(eu).ajustesEstoques[0]; }, dono);
    m["entrada"] = entidade<EntradaContract>("entrada", "entrada", [] { return entrada(); });
    m["notaFiscalCompra"] = entidade<NotaFiscalCompraContract>("notaFiscalCompra", "nota_fiscal_compra", [] { return notaFiscalCompra(); });
    m["balancoEstoque"] = entidade<BalancoEstoqueContract>("balancoEstoque", "balanco_estoque", [] { return balanco(); });
    m["produtofornecedor"] = entidade<ProdutoFornecedorContract>("produtofornecedor", "produto_fornecedor", [] { return produtoFornecedor(); });
    m["fornecedores"] = entidade<FornecedorContract>("fornecedores", "fornecedor", [] { return fornecedor(); });
    m["clientes"] = entidade<ClienteContract>("clientes", "cliente", [] { return cliente(); }, [](const ClienteDto& c) {
        Json nomes = Json::array();
        for (const ClienteEnderecoDto& e : c.clienteEnderecos) nomes.push_back(e.nome.toStdString());
        return Json{{"enderecos", nomes}};
    });
    m["cidades"] = entidade<CidadeContract>("cidades", "cidade", [] { return cidade(); });
    m["taxasdelivery"] = entidade<TaxaDeliveryContract>("taxasdelivery", "taxa_delivery", [] { return taxaDelivery(); });
    m["FechamentosCaixas"] = entidade<FechamentoCaixaContract>("FechamentosCaixas", "fechamento_caixa", [eu] { return fechamento(eu); },
                                                               [](const FechamentoCaixaDto& f) {
                                                                   Json totais = Json::object();
                                                                   for (const FechamentoCaixaFormaPagamentoDto& t : f.fechamentoCaixaFormaPagamentos)
                                                                       totais[FormaPagamento::descricao(t.formaPagamento).toStdString()] = t.valor;
                                                                   return Json{{"idDispositivo", f.idDispositivo.toStdString()}, {"totais", totais}};
                                                               });
    m["sangrias"] = entidade<SangriaContract>("sangrias", "sangria",
                                              [eu] { return movimento<SangriaDto>(eu, QStringLiteral("sangria-1"), -50.0); }, dono);
    m["suprimentos"] = entidade<SuprimentoContract>("suprimentos", "suprimento",
                                                    [eu] { return movimento<SuprimentoDto>(eu, QStringLiteral("suprimento-1"), 100.0); }, dono);
    return m;
}

void responder(const std::string& linha)
{
    std::printf("%s\n", linha.c_str());
    std::fflush(stdout);
}

// The sale as this terminal holds it: its contract's JSON and what does not travel.
std::string vendaComRegistro(const IVendaContract& contrato, const VendaDto& v, const std::optional<QString>& idDispositivo)
{
    const auto opcional = [](const std::optional<bool>& b) { return b ? Json(*b) : Json(); };
    Json j = Json::object();
    j["json"] = contrato.toJson(v, idDispositivo);
    j["registro"] = Json{{"numeroAtendimento", v.numeroAtendimento ? Json(*v.numeroAtendimento) : Json()},
                         {"podeSerImpressa", opcional(v.podeSerImpressa)},
                         {"podeSerCompartilhada", opcional(v.podeSerCompartilhada)}};
    return j.dump();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    InstalacaoSettings::setValue(QStringLiteral("chaveCriptografia"), env("QUELVO_TERMINAL_CHAVE_CRIPTOGRAFIA"));
    InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), env("QUELVO_TERMINAL_CHAVE_BASE"));
    InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), env("QUELVO_TERMINAL_CA"));
    const QString dispositivo = env("QUELVO_TERMINAL_DISPOSITIVO");
    // The terminal's own database file, created as at a first start (kept across restarts).
    {
        auto db = SQFLiteHelper::getDb();
        const bool novo = env("QUELVO_TERMINAL_NOVO") == QLatin1String("1");
        // A new installation's first start is marked by a file: a download replaces every table.
        QFile marca(QStringLiteral("terminal-iniciado"));
        const bool primeiro = novo ? !marca.exists()
                                   : db->scalar(QStringLiteral("SELECT COUNT(*) FROM produto WHERE id_produto = 'p0'")).toInt() == 0;
        if (novo && primeiro) (void)marca.open(QIODevice::WriteOnly);
        if (primeiro) {
            db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
            if (!novo) {
                sinc_test::prepararLoja(*db, {dispositivo});
                // A joined terminal holds the base's city rows, under the base's ids.
                db->execute(QStringLiteral("UPDATE cidade SET id_cidade = 'cidade-3550308' WHERE codigo_cidade = 3550308"));
            }
            sinc_test::inserir(*db, QStringLiteral("dados_empresa"),
                               {{QStringLiteral("id_dados_empresa"), QStringLiteral("empresa-1")},
                                {QStringLiteral("nome"), QStringLiteral("Padaria Teste")},
                                {QStringLiteral("cpf_cnpj"), QStringLiteral("11222333000181")}});
            db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
            if (novo) {
                db->execute(QStringLiteral("UPDATE dados_empresa SET email = 'padaria@example.com'"));
                sinc_test::inserir(*db, QStringLiteral("prod_unidade"),
                                   {{QStringLiteral("id_prod_unidade"), QStringLiteral("u-local")}, {QStringLiteral("descricao"), QStringLiteral("LOCAL")}});
            } else {
                db->execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1, carga_inicial = 1, id_dispositivo = ?"),
                            {dispositivo});
            }
        }
    }
    // The root module as the program starts it: the global state with its API context and engine,
    // fed from the centralised-base row.
    Injector injector;
    AppModule raiz;
    raiz.start(injector, "root");
    const auto controller = injector.get<AppController>();
    // The device information is read on a worker at start; requests wait for it.
    QElapsedTimer espera;
    espera.start();
    while (!controller->deviceInfoGate().isOpen() && !controller->deviceInfoGate().isFailed() && espera.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    controller->carregarBaseCentralizada();
    ApiContext::install(std::make_shared<SerialDoTerminal>(ApiContext::get()));
    const std::shared_ptr<SincronizacaoService> motor = controller->motorSincronizacao;
    const BaseCentralizadaStore& store = controller->baseCentralizada;
    const auto contrato = injector.get<IVendaContract>();
    VendaSincService* vendas = dynamic_cast<VendaSincService*>(motor->getSincServiceFromNomeEntidade(QStringLiteral("venda")));
    if (!vendas) {
        responder("ERRO o motor não tem o serviço de vendas");
        return 1;
    }
    const std::map<std::string, Entidade> cadastros = entidades();

    std::string linha;
    while (std::getline(std::cin, linha)) {
        const auto espaco = linha.find(' ');
        const std::string comando = linha.substr(0, espaco);
        const QString arg = espaco == std::string::npos ? QString() : QString::fromStdString(linha.substr(espaco + 1));
        try {
            if (comando == "sair") break;
            if (comando == "postar-venda") {
                // Posted as it is built, through the engine's sale service: it gathers every key
                // of the contracts, not a sale the counter's rules would store (store credit for an
                // attendance, a settlement without its receivable's amount).
                VendaDto v = venda_completa::venda(dispositivo, arg.section(QLatin1Char(' '), 0, 0).toInt());
                const QString nota = arg.section(QLatin1Char(' '), 1, 1);
                if (!nota.isEmpty()) v.idNotaFiscal = nota;
                const std::string texto = vendaComRegistro(*contrato, v, dispositivo);
                vendas->post(v);
                // The sale's text never carries its note: the base learns it from the link.
                if (!nota.isEmpty()) {
                    auto* vinculos = dynamic_cast<VincularVendaNotaFiscalSincService*>(
                        motor->getSincServiceFromNomeEntidade(QStringLiteral("vincular_venda_nota_fiscal")));
                    if (!vinculos) throw AppException(QStringLiteral("O motor não tem o serviço do vínculo com a nota"));
                    vinculos->post(v);
                }
                responder("OK " + texto);
            } else if (comando == "ler-venda") {
                const std::optional<VendaContract> lida = vendas->getById(arg);
                if (!lida || !lida->record) throw AppException(QStringLiteral("Venda não encontrada"));
                responder("OK " + vendaComRegistro(*contrato, *lida->record, lida->idDispositivo));
            } else if (comando == "postar" || comando == "ler") {
                const QString nome = arg.section(QLatin1Char(' '), 0, 0);
                const auto it = cadastros.find(nome.toStdString());
                if (it == cadastros.end()) throw AppException(QStringLiteral("Entidade desconhecida"));
                responder("OK " + (comando == "postar" ? it->second.postar() : it->second.ler(arg.section(QLatin1Char(' '), 1))));
            } else if (const std::optional<std::string> r = terminal_config::comando(comando, arg)) {
                responder(*r);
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
            } else if (comando == "produto") {
                // "produto <id> <description>": saved as the product screen saves, on the base
                // first and then its copy here. A new id comes with a unit, group and subgroup of
                // its own, saved the same way, that the other terminal lacks.
                const QString id = arg.section(QLatin1Char(' '), 0, 0);
                auto repo = std::make_shared<ProdutoRepositoryLocal>();
                ProdutoService servico(repo, injector.get<IProdutoSincService>());
                std::optional<ProdutoDto> p = repo->getById(id);
                if (!p) {
                    ProdUnidadeDto u;
                    u.base.id = id + QStringLiteral("-un");
                    u.descricao = QStringLiteral("U") + id.right(3).toUpper();
                    u.numeroCasasDecimais = 0;
                    ProdUnidadeService unidades(std::make_shared<ProdUnidadeRepositoryLocal>(), injector.get<IUnidadeSincService>());
                    u = unidades.saveOrUpdate(u);
                    ProdGrupoDto g;
                    g.base.id = id + QStringLiteral("-gr");
                    g.descricao = QStringLiteral("Grupo ") + id;
                    ProdSubgrupoDto sg;
                    sg.base.id = id + QStringLiteral("-sg");
                    sg.descricao = QStringLiteral("Subgrupo ") + id;
                    sg.idProdGrupo = *g.base.id;
                    g.prodSubgrupos.append(sg);
                    ProdGrupoService grupos(std::make_shared<ProdGrupoRepositoryLocal>(), injector.get<IGrupoSincService>());
                    g = grupos.saveOrUpdate(g);
                    p = ProdutoDto::novo();
                    p->base.id = id;
                    p->prodUnidade = u;
                    p->prodGrupo = g;
                    p->prodSubgrupo = sg;
                    p->origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
                    p->precoVenda = 10;
                }
                p->descricao = arg.section(QLatin1Char(' '), 1);
                servico.saveOrUpdate(*p);
                responder("OK");
            } else if (comando == "totais") {
                sinc_test::inserir(*SQFLiteHelper::getDb(), QStringLiteral("fechamento_caixa_forma_pagamento"),
                                   {{QStringLiteral("id_fechamento_caixa_forma_pagamento"), arg},
                                    {QStringLiteral("id_fechamento_caixa"), QStringLiteral("caixa-") + dispositivo},
                                    {QStringLiteral("forma_pagamento"), 1},
                                    {QStringLiteral("valor"), 25.0},
                                    {QStringLiteral("id_dispositivo"), dispositivo}});
                responder("OK");
            } else if (comando == "round") {
                motor->sync();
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
            } else if (comando == "ativar") {
                const auto servico = injector.get<IBaseCentralizadaService>();
                servico->invalidarCachesEmpresa();
                const QVariantMap info{{QStringLiteral("accessFrom"), QStringLiteral("CAIXA-01")},
                                       {QStringLiteral("serial"), env("QUELVO_TERMINAL_SERIAL")}};
                const BaseCentralizadaDto row = servico->empresaCadastrada(QStringLiteral("11222333000181"))
                                                    ? servico->buscarCadastroNoCloud(info)
                                                    : servico->cadastrarBaseCentralizada(info);
                servico->realizarSincronizacaoInicial([](const QString& t) { responder("PASSO " + t.simplified().toStdString()); }, row);
                responder("OK");
            } else if (comando == "retomar") {
                const auto servico = injector.get<IBaseCentralizadaService>();
                const std::optional<BaseCentralizadaDto> row = servico->getFirst();
                if (!row || !row->sincronizando) {
                    responder("OK nada");
                } else {
                    servico->realizarSincronizacaoInicial([](const QString&) {}, *row);
                    responder("OK retomada");
                }
            } else if (comando == "popular") {
                using namespace cadastros_completos;
                // The file lists the country's cities: the addresses take São Paulo's row.
                const QString saoPaulo =
                    SQFLiteHelper::getDb()->scalar(QStringLiteral("SELECT id_cidade FROM cidade WHERE codigo_cidade = 3550308")).toString();
                ProdUnidadeDto u = unidade();
                u.descricao = QStringLiteral("KG-T");  // a new file has its own KG
                ProdUnidadeRepositoryLocal().save(u);
                ClienteDto cl = cliente();
                for (ClienteEnderecoDto& e : cl.clienteEnderecos) e.cidade->base.id = saoPaulo;
                ClienteRepositoryLocal().save(cl);
                FechamentoCaixaDto f = fechamento(dispositivo);
                FechamentoCaixaRepositoryLocal().save(f);
                FornecedorDto fo = fornecedor();
                if (fo.endereco && fo.endereco->cidade) fo.endereco->cidade->base.id = saoPaulo;
                FornecedorRepositoryLocal().save(fo);
                responder("OK");
            } else if (comando == "tabelas") {
                auto db = SQFLiteHelper::getDb();
                nlohmann::ordered_json out = nlohmann::ordered_json::object();
                for (const QString& t : arg.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    // Only names of this schema's tables reach the statement.
                    if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {t}).toInt() != 1)
                        throw AppException(QStringLiteral("Tabela desconhecida"));
                    nlohmann::ordered_json linhas = nlohmann::ordered_json::array();
                    for (const Row& r : db->query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(t))) {
                        nlohmann::ordered_json l = nlohmann::ordered_json::object();
                        for (int i = 0; i < r.columns().size(); ++i)
                            l[r.columns()[i].toStdString()] =
                                r.value(i).isNull() ? nlohmann::ordered_json() : nlohmann::ordered_json(r.value(i).toString().toStdString());
                        linhas.push_back(l);
                    }
                    out[t.toStdString()] = linhas;
                }
                responder("OK " + out.dump());
            } else if (comando == "estado") {
                auto db = SQFLiteHelper::getDb();
                const BaseCentralizadaDto row = *BaseCentralizadaRepositoryLocal().getFirst();
                nlohmann::ordered_json unidades = nlohmann::ordered_json::array();
                for (const Row& r : db->query(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE id_prod_unidade LIKE 'u-%' ORDER BY 1")))
                    unidades.push_back(r.text(u"id_prod_unidade").toStdString());
                nlohmann::ordered_json violacoes = nlohmann::ordered_json::array();
                for (const Row& r : db->query(QStringLiteral("PRAGMA foreign_key_check")))
                    violacoes.push_back(r.text(u"table").toStdString() + "->" + r.text(u"parent").toStdString());
                const nlohmann::ordered_json out{
                    {"ativada", row.ativada},
                    {"sincronizando", row.sincronizando},
                    {"cargaInicial", row.cargaInicial},
                    {"unidades", unidades},
                    {"integridade", db->scalar(QStringLiteral("PRAGMA integrity_check")).toString().toStdString()},
                    {"chavesEstrangeiras", violacoes}};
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
