/*
 * Serves an in-memory central database over HTTPS and, when asked, over plain HTTP on a fixed
 * port, both with the same handler and state. Each request is recorded, matched against the
 * scripted failures and then passed to atender, which settles login, key and token before the
 * fixed routes, the company routes and the general entity store. Records are JSON texts in
 * registros_, by entity name and id; ordinary saves also add to mudancas_, the numbered feed that
 * terminals read. mutex_ guards all of it, and the private helpers below atender run with it
 * already held.
 */
#include "fake_base_centralizada.h"

#include <cctype>
#include <ctime>
#include <stdexcept>
#include <strings.h>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace test_support {

namespace {

using Json = nlohmann::ordered_json;

// Routes are compared, and failures matched, on what follows this prefix, without a leading slash.
const std::string kPrefixo = "/api/v1/";

// Base64 in the URL alphabet and without padding, as a JWT needs it.
std::string base64Url(const std::string& bytes)
{
    // EVP_EncodeBlock writes 4 characters for every 3 bytes begun, plus a closing zero, which the
    // resize below removes. 32 bytes need 45 places: 44 characters and the zero, and 43 remain
    // once the padding is gone.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(size_t(n));
    for (char& c : out) {
        if (c == '+') c = '-';
        else if (c == '/') c = '_';
    }
    while (!out.empty() && out.back() == '=') out.pop_back();
    return out;
}

// Local time of the process, with milliseconds and no zone offset, so it follows TZ.
std::string agoraLocal()
{
    const auto agora = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(agora);
    // Taken from the same instant as the seconds, so the two parts cannot disagree; 42 ms is
    // written as .042.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(agora.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03lld", buf, static_cast<long long>(ms));
    return out;
}

// Header names compare without regard to case. A missing header gives an empty string, the same as
// an empty one.
std::string cabecalho(const std::multimap<std::string, std::string>& headers, const char* nome)
{
    for (const auto& [k, v] : headers)
        if (strcasecmp(k.c_str(), nome) == 0) return v;
    return {};
}

// A member of another type counts as missing, so a numeric id is refused just like an absent one.
std::optional<std::string> texto(const Json& obj, const char* chave)
{
    const auto it = obj.find(chave);
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string erro(const std::string& titulo) { return Json{{"title", titulo}}.dump(); }

}  // namespace

// With an empty corpo the handler sets no body or content type, which is how the 204, 401 and 403
// answers are sent.
struct FakeBaseCentralizada::Resposta {
    int status = 200;
    std::string corpo;
};

ScriptedAnswer FalhaFake::status(int codigo, std::string corpo) { return ScriptedAnswer(codigo, std::move(corpo)); }

// The body is well formed; it is the drop mark that makes the handler break off the answer.
ScriptedAnswer FalhaFake::corpoInterrompido() { return ScriptedAnswer(200, R"({"data":{"id":"x"}})").dropped(); }

ScriptedAnswer FalhaFake::depoisDe(std::chrono::milliseconds atraso)
{
    return ScriptedAnswer(200, R"({"data":{}})").after(atraso);
}

// The status is 200, so only parsing the body reveals the failure.
ScriptedAnswer FalhaFake::jsonMalformado() { return ScriptedAnswer(200, R"({"data": {"id": "a",)"); }

// Valid JSON, but a bare string where a client expects an object.
ScriptedAnswer FalhaFake::outroTipoJson() { return ScriptedAnswer(200, R"("um texto")"); }

FakeBaseCentralizada::FakeBaseCentralizada(Opcoes opcoes) : opcoes_(std::move(opcoes))
{
    unsigned char segredo[32];
    // A new signing secret for each instance. Tokens are later accepted by looking them up in
    // tokens_, not by checking this signature.
    RAND_bytes(segredo, sizeof segredo);
    segredoJwt_.assign(reinterpret_cast<const char*>(segredo), sizeof segredo);
    // Maps the first segment of a route to the entity name its records are kept under in
    // registros_. A segment that is not here is answered 404.
    endpoints_ = {{"vendas", "venda"},
                  {"contaPagarReceber", "conta_pagar_receber"},
                  {"vendaAtendimento", "venda_atendimento"}};
    // The catalogue, stock, customer and cash entities.
    for (const auto& [endPoint, nome] : std::initializer_list<std::pair<const char*, const char*>>{
             {"produtos", "produto"},
             {"prodFotos", "prod_foto"},
             {"ComposicoesItens", "prod_composicao_item"},
             {"Complementos", "prod_complemento"},
             {"ComplementosItens", "prod_complemento_item"},
             {"grupos", "prod_grupo"},
             {"unidades", "prod_unidade"},
             {"AjusteEstoque", "prod_ajuste_estoque"},
             {"entrada", "entrada"},
             {"notaFiscalCompra", "nota_fiscal_compra"},
             {"balancoEstoque", "balanco_estoque"},
             {"produtofornecedor", "produto_fornecedor"},
             {"fornecedores", "fornecedor"},
             {"clientes", "cliente"},
             {"cidades", "cidade"},
             {"taxasdelivery", "taxa_delivery"},
             {"FechamentosCaixas", "fechamento_caixa"},
             {"sangrias", "sangria"},
             {"suprimentos", "suprimento"}})
        endpoints_[endPoint] = nome;
    // Fiscal documents and settings, company, devices, operators, sales channels, tables, payments,
    // printers, scales and companion apps.
    for (const auto& [endPoint, nome] : std::vector<std::pair<std::string, std::string>>{
             {"configuracoesfiscais", "config_fiscal"}, {"financeiroconfigs", "financeiro_config"},
             {"dadosempresas", "dados_empresa"}, {"instituicaoFinanceira", "instituicao_financeira"},
             {"DispositivosCliente", "dispositivo_cliente"}, {"PontoImpressaoConfig", "config_ponto_impressao"},
             {"NotasFiscais", "nota_fiscal"}, {"NotasFiscaisInutilizacoes", "nota_fiscal_inutilizacao"},
             {"PixConfig", "config_pix"}, {"ConfiguracoesIFood", "config_ifood"}, {"ConfiguracoesCatalogo", "config_catalogo"},
             {"operadores", "operador"}, {"PermissoesOperadores", "permissoes_operadores"},
             {"LogAutenticacao", "log_autenticacao"}, {"NfeConfigs", "config_nfe"}, {"dfeconfig", "config_dfe"},
             {"configMesasComandas", "config_mesas_comandas"}, {"comandaConfig", "comanda_config"},
             {"mesaConfig", "mesa_config"}, {"taxaServico", "taxa_servico"}, {"VendaItensTransferencia", "venda_item_transferencia"},
             {"OrdemPagamentoConfig", "config_ordem_pagamento"}, {"OrdemPagamentoConfigPos", "config_ordem_pagamento_pos"},
             {"configContaDigital", "config_conta_digital"}, {"autorizacaoObterXml", "autorizacao_obter_xml"},
             {"configBalancaEtiquetadora", "config_balanca_etiquetadora"}, {"PesavioConfig", "config_pesavio"},
             {"PesavioVinculacao", "pesavio_vinculacao"}, {"BuscaPrecoConfig", "busca_preco_config"},
             {"BuscaPrecoVinculacao", "busca_preco_vinculacao"}})
        endpoints_.emplace(endPoint, nome);

    const TestCa& ca = opcoes_.ca ? *opcoes_.ca : sharedCa();
    CertifiedKey cert = ca.serverCertificate();
    // The TLS context takes its own references to certificate and key, so cert may end with this
    // constructor. The null store means no client certificate is asked for.
    nuvem_ = std::make_unique<httplib::SSLServer>(cert.cert.get(), cert.key.get(), nullptr);
    iniciar(*nuvem_, 0, threadNuvem_, portaNuvem_);
    if (opcoes_.redeLocal) {
        local_ = std::make_unique<httplib::Server>();
        // This port is fixed, so only one instance with the local network option can listen at a
        // time.
        iniciar(*local_, kPortaRedeLocal, threadLocal_, portaLocal_);
    }
}

FakeBaseCentralizada::~FakeBaseCentralizada()
{
    // Both servers are stopped before any join, because each thread stays in its listen loop until
    // then.
    nuvem_->stop();
    if (local_) local_->stop();
    if (threadNuvem_.joinable()) threadNuvem_.join();
    if (threadLocal_.joinable()) threadLocal_.join();
}

// Ends before the version segment: the client has to add "v1/" itself to reach the routes under
// kPrefixo.
std::string FakeBaseCentralizada::urlNuvem() const
{
    return "https://127.0.0.1:" + std::to_string(portaNuvem_) + "/api/";
}

// Binds the server, starts its thread and returns only once it is listening. The thread keeps a
// reference to server, which must therefore live until the destructor has joined it.
void FakeBaseCentralizada::iniciar(httplib::Server& server, int porta, std::thread& thread, int& portaObtida)
{
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest rec;
        rec.method = req.method;
        rec.path = req.path;
        rec.target = req.target;
        for (const auto& [k, v] : req.params) rec.query.emplace(k, v);
        for (const auto& [k, v] : req.headers) rec.headers.emplace(k, v);
        rec.body = req.body;
        rec.remoteAddr = req.remote_addr;

        std::optional<ScriptedAnswer> falha;
        std::chrono::milliseconds atraso{0};
        const std::string caminho =
            req.path.rfind(kPrefixo, 0) == 0 ? req.path.substr(kPrefixo.size()) : std::string();
        {
            // Recording and matching share one lock, so k is this request's own number, from 1,
            // even with parallel connections. Requests to both servers count, those to "/"
            // included.
            std::lock_guard lock(mutex_);
            requests_.push_back(rec);
            atraso = atrasoRespostas_;
            const size_t k = requests_.size();
            for (auto it = falhas_.begin(); it != falhas_.end(); ++it) {
                // A failure tied to a request number ignores method and path. Otherwise an empty
                // method matches any, and the path must be equal. The first match in the list wins
                // and is used up unless marked sempre.
                const bool casa = it->naRequisicao ? *it->naRequisicao == k
                                                   : (it->metodo.empty() || it->metodo == req.method) && it->caminho == caminho;
                if (!casa) continue;
                falha = it->resposta;
                if (!it->sempre) falhas_.erase(it);
                break;
            }
        }
        // Slept without the lock, so other connections are still served meanwhile.
        if (atraso.count() > 0) std::this_thread::sleep_for(atraso);
        // A scripted failure goes ahead of the key and token checks and never reaches atender, so
        // the stored state stays as it was.
        if (falha) {
            if (falha->delay.count() > 0) std::this_thread::sleep_for(falha->delay);
            res.status = falha->status;
            if (falha->drop)
                res.set_content_provider(falha->body.size() + 64, falha->contentType.c_str(),
                                         [](size_t, size_t, httplib::DataSink&) { return false; });
            else
                res.set_content(falha->body, falha->contentType.c_str());
            return;
        }
        // A server's root answers anything: what the connection test of a local address asks.
        if (req.path == "/") {
            res.status = 200;
            res.set_content("OK", "text/plain");
            return;
        }
        if (req.path.rfind(kPrefixo, 0) != 0) {
            res.status = 404;
            return;
        }
        // Method, path and body go on as plain values, so atender does not depend on the HTTP
        // library or on which of the two servers was asked.
        const Resposta r = atender(req.method, caminho, req.body, rec.headers);
        res.status = r.status;
        if (!r.corpo.empty()) res.set_content(r.corpo, "application/json; charset=utf-8");
    };
    // Each answer leaves at once: without it the answer's second write waits for the client's
    // delayed acknowledgement, some 40 ms a request on loopback.
    server.set_tcp_nodelay(true);
    // A client keeps its connection as a real server lets it (the library's default closes it
    // after five requests).
    server.set_keep_alive_max_count(100000);
    const char* all = R"(.*)";
    server.Get(all, handler);
    server.Post(all, handler);
    server.Put(all, handler);
    server.Patch(all, handler);
    server.Delete(all, handler);
    if (porta == 0) {
        // The system picks a free port, and the result reaches urlNuvem through portaObtida.
        portaObtida = server.bind_to_any_port("127.0.0.1");
    } else {
        if (!server.bind_to_port("127.0.0.1", porta)) throw std::runtime_error("FakeBaseCentralizada: porta 5185 ocupada");
        portaObtida = porta;
    }
    if (portaObtida <= 0) throw std::runtime_error("FakeBaseCentralizada: no free port");
    thread = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
}

// Builds a signed JWT and enters it in tokens_, which is what makes it valid here; the one-hour
// expiry is written but not checked by this class. Call it with mutex_ held.
std::string FakeBaseCentralizada::emitirToken(const std::string& dispositivo)
{
    const Json cab{{"alg", "HS256"}, {"typ", "JWT"}};
    const Json carga{{"nameid", empresa_.id},
                     {"unique_name", empresa_.idUsuario},
                     {"dispositivo", dispositivo},
                     {"exp", std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count() + 3600},
                     {"jti", std::to_string(emitidos_ + 1)}};
    const std::string assinado = base64Url(cab.dump()) + "." + base64Url(carga.dump());
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha256(), segredoJwt_.data(), int(segredoJwt_.size()), reinterpret_cast<const unsigned char*>(assinado.data()),
         assinado.size(), mac, &n);
    // The signature covers the two encoded parts with the dot between them, and its 32 bytes add
    // 43 characters.
    const std::string token = assinado + "." + base64Url(std::string(reinterpret_cast<const char*>(mac), n));
    tokens_.insert(token);
    ++emitidos_;
    return token;
}

// Pastes the text unparsed, so stored bytes go out unchanged: {"id":"a"} becomes
// {"data":{"id":"a"}}. corpo must already be valid JSON. The login, version, error and patch
// answers do not pass through here.
std::string FakeBaseCentralizada::embrulhar(const std::string& corpo) const
{
    return emData_ ? "{\"data\":" + corpo + "}" : corpo;
}

// Adds one entry to the change feed, with op 0 for an inclusion and 1 for a change.
void FakeBaseCentralizada::anotar(const std::string& nome, const std::string& id, const std::optional<std::string>& dispositivo,
                                  int op)
{
    MudancaFake m;
    // Entries are only ever appended, so the numbers run 1, 2, 3 without gaps, and the filter
    // route can use them as a position.
    m.id = static_cast<long long>(mudancas_.size()) + 1;
    m.dataHora = agoraLocal();
    m.nomeEntidade = nome;
    m.idEntidade = id;
    m.idDispositivo = dispositivo;
    m.operacao = op;
    mudancas_.push_back(std::move(m));
}

// The order of the checks decides the answer: login needs neither key nor token, the routes of
// semToken need the key only, and everything after them needs both.
FakeBaseCentralizada::Resposta FakeBaseCentralizada::atender(const std::string& metodo, const std::string& caminho,
                                                             const std::string& corpo,
                                                             const std::multimap<std::string, std::string>& headers)
{
    // Held for the whole request, so requests change the state one at a time. The helpers called
    // from here must not lock it again.
    std::lock_guard lock(mutex_);
    if (metodo == "POST" && caminho == "usuarios/autenticar") {
        const Json body = Json::parse(corpo, nullptr, false);
        if (!body.is_object()) return {400, erro("Requisição inválida.")};
        const auto cpf = texto(body, "cpfCnpj");
        const auto senha = texto(body, "senha");
        // A missing field never equals the expected text. With no expected password set, each
        // login is refused.
        if (cpf != opcoes_.cpfCnpj || senha != opcoes_.senhaEsperada || opcoes_.senhaEsperada.empty())
            return {400, Json{{"errors", {{"messages", {"Usuário ou senha inválidos."}}}}}.dump()};
        return {200, Json{{"accessToken", emitirToken(texto(body, "dispositivo").value_or(""))}}.dump()};
    }
    // With no key configured each request that gets this far is answered 403.
    if (opcoes_.chave.empty() || cabecalho(headers, "Chave") != opcoes_.chave) return {403, {}};
    // An empty result means the route is not one of those, and the token check follows.
    if (auto r = semToken(metodo, caminho, corpo)) return *r;
    const std::string autorizacao = cabecalho(headers, "Authorization");
    // The first 7 characters are the scheme and its space; the rest must be a token issued here
    // and not expired by the test.
    if (autorizacao.rfind("Bearer ", 0) != 0 || !tokens_.count(autorizacao.substr(7))) return {401, {}};

    if (metodo == "GET" && caminho == "version")
        return {200, versao_ ? Json{{"version", *versao_}}.dump() : std::string("{}")};
    if (metodo == "GET" && caminho == "sincronizacoes/ultimo") {
        // An empty feed has no last number, so the answer is 204 instead of a zero.
        if (mudancas_.empty()) return {204, {}};
        return {200, embrulhar(Json{{"id", mudancas_.back().id}}.dump())};
    }
    // The opening part has 15 characters and the ending 8, so more than 23 leaves room for a
    // number: "sincronizacoes/12/filtrar" yields "12".
    if (metodo == "GET" && caminho.rfind("sincronizacoes/", 0) == 0 && caminho.size() > 23 &&
        caminho.compare(caminho.size() - 8, 8, "/filtrar") == 0) {
        const std::string numero = caminho.substr(15, caminho.size() - 15 - 8);
        long long depois = 0;
        try {
            size_t usado = 0;
            depois = std::stoll(numero, &usado);
            // stoll stops at the first character that is no digit, so "12a" would pass as 12
            // without this comparison.
            if (usado != numero.size()) return {400, erro("Número de sincronização inválido.")};
        } catch (const std::exception&) {
            return {400, erro("Número de sincronização inválido.")};
        }
        Json lista = Json::array();
        for (const MudancaFake& m : mudancas_) {
            // Returns the entries after the given number, oldest first. With 5 changes, a limit of
            // 2 and the number 1, it sends 2 and 3; the client asks again from 3.
            if (m.id <= depois) continue;
            if (lista.size() >= limite_) break;
            lista.push_back(Json{{"id", m.id},
                                 {"dataHora", m.dataHora},
                                 {"nomeEntidade", m.nomeEntidade},
                                 {"idEntidade", m.idEntidade},
                                 {"idDispositivo", m.idDispositivo ? Json(*m.idDispositivo) : Json()},
                                 {"operacao", m.operacao}});
        }
        return {200, embrulhar(lista.dump())};
    }
    if (metodo == "POST" && caminho == "vincularVendaNotaFiscal") return vincular(corpo);
    // The guard of a table's attendance: 423 when the sale held here is newer than the one sent.
    if (metodo == "POST" && caminho == "helpers/validar/versoes/mesa-venda-atendimento") {
        const Json body = Json::parse(corpo, nullptr, false);
        if (!body.is_object()) return {400, erro("Requisição inválida.")};
        if (body.contains("idVenda") && body["idVenda"].is_string() && body.contains("versaoVenda") && body["versaoVenda"].is_number_integer()) {
            const auto& vendas = registros_["venda"];
            const auto it = vendas.find(body["idVenda"].get<std::string>());
            if (it != vendas.end()) {
                // Only a strictly newer stored version blocks: 7 held against 6 sent gives 423,
                // while 7 against 7 passes. An unknown sale, or a version missing on either side,
                // passes too.
                const Json guardada = Json::parse(it->second, nullptr, false);
                if (guardada.is_object() && guardada.contains("versao") && guardada["versao"].is_number_integer() &&
                    guardada["versao"].get<long long>() > body["versaoVenda"].get<long long>())
                    return {423, Json{{"errors", Json{{"messages", Json::array({"Versão desatualizada"})}}}}.dump()};
            }
        }
        return {200, "{}"};
    }
    // Company and device routes are tried before the entity store, so they win over an entity of
    // the same name.
    if (auto r = empresas(metodo, caminho, corpo)) return *r;

    const size_t barra = caminho.find('/');
    // "vendas/abc" splits into "vendas" and "abc"; without a slash the whole path is the entity
    // and the rest is empty.
    const std::string endPoint = caminho.substr(0, barra);
    const std::string resto = barra == std::string::npos ? std::string() : caminho.substr(barra + 1);
    if (!endpoints_.count(endPoint)) return {404, {}};
    return entidade(metodo, endPoint, resto, corpo);
}

// The general store behind each registered entity. Fixed words such as "count" are tested before
// the rest of the path is taken as an id, so a new word has to go above that lookup.
FakeBaseCentralizada::Resposta FakeBaseCentralizada::entidade(const std::string& metodo, const std::string& endPoint,
                                                              const std::string& resto, const std::string& corpo)
{
    const std::string nome = endpoints_.at(endPoint);
    auto& guardados = registros_[nome];
    // Listings in a stable order: by id.
    const auto lista = [&](size_t inicio, size_t quantos) {
        std::string out = "[";
        size_t i = 0;
        for (const auto& [id, texto] : guardados) {
            // Joins the stored texts without parsing them. Of 5 records, start 2 and count 2 give
            // the third and fourth. Subtracting inicio, rather than adding it to quantos, keeps a
            // huge limit from overflowing.
            if (i >= inicio && i - inicio < quantos) out += (out.size() > 1 ? "," : "") + texto;
            ++i;
        }
        return out + "]";
    };
    if (metodo == "GET" && resto.empty()) return {200, embrulhar(lista(0, guardados.size()))};
    // A device's whole table at once: stored as sent, without entries in the change feed.
    if (metodo == "POST" && resto == "carga-inicial") {
        const Json body = Json::parse(corpo, nullptr, false);
        if (!body.is_array()) return {400, erro("O corpo deve ser uma lista JSON.")};
        for (const Json& e : body) {
            const auto id = e.is_object() ? texto(e, "id") : std::nullopt;
            // Elements before the faulty one have been stored by then and remain.
            if (!id || id->empty()) return {400, Json{{"errors", {{"id", {"O campo id é obrigatório."}}}}}.dump()};
            guardados[*id] = e.dump();
        }
        return {204, {}};
    }
    // Receivables made by hand: those without "idVenda".
    if (metodo == "GET" && resto == "count-sem-venda") {
        size_t n = 0;
        for (const auto& [id, texto] : guardados) {
            const Json r = Json::parse(texto, nullptr, false);
            // An absent idVenda and a null one count alike; a stored text that is no JSON object
            // is not counted.
            if (r.is_object() && (!r.contains("idVenda") || r["idVenda"].is_null())) ++n;
        }
        return {200, embrulhar(Json{{"value", n}}.dump())};
    }
    if (metodo == "GET" && resto == "count") return {200, embrulhar(Json{{"value", guardados.size()}}.dump())};
    if (metodo == "DELETE" && resto == "remover/todos") {
        // Empties the table without telling the change feed.
        guardados.clear();
        return {204, {}};
    }
    if (metodo == "GET") {
        // "<offset>/offset/<limit>/limit"
        const size_t a = resto.find("/offset/");
        if (a != std::string::npos && resto.size() > 6 && resto.compare(resto.size() - 6, 6, "/limit") == 0) {
            try {
                const size_t inicio = std::stoul(resto.substr(0, a));
                // For "20/offset/10/limit" a is 2, so the start is 20 and the count is the 2
                // characters from position 10, "10". stoul throws on text that is no number, which
                // gives the 400 below.
                const size_t quantos = std::stoul(resto.substr(a + 8, resto.size() - 6 - a - 8));
                return {200, embrulhar(lista(inicio, quantos))};
            } catch (const std::exception&) {
                return {400, erro("Paginação inválida.")};
            }
        }
    }
    if (metodo == "GET" && !resto.empty()) {
        const auto it = guardados.find(resto);
        // An unknown id is answered 204 without a body, not 404.
        if (it == guardados.end()) return {204, {}};
        return {200, embrulhar(it->second)};
    }
    // Past this point only requests to the entity itself are left; a write with an id in the path
    // ends here.
    if (!resto.empty()) return {404, {}};
    if (metodo == "PATCH") return patch(nome, corpo);
    if (metodo != "POST" && metodo != "PUT") return {405, {}};
    const Json body = Json::parse(corpo, nullptr, false);
    if (!body.is_object()) return {400, erro("O corpo deve ser um objeto JSON.")};
    const auto id = texto(body, "id");
    if (!id || id->empty()) return {400, Json{{"errors", {{"id", {"O campo id é obrigatório."}}}}}.dump()};
    // Only a POST can conflict, and only when the test has switched it on; otherwise a repeated id
    // is overwritten.
    if (metodo == "POST" && conflitoPost_ && guardados.count(*id)) return {409, erro("Registro já cadastrado.")};
    // Kept as received, byte for byte: what another terminal reads is what this one sent.
    guardados[*id] = corpo;
    // The server answers a paired POS terminal's id under "idPOS", whatever key it was sent under.
    if (nome == "config_ordem_pagamento_pos" && body.contains("idPos")) {
        // Rebuilt key by key so the order of the keys is kept: {"id":"a","idPos":"9"} is stored as
        // {"id":"a","idPOS":"9"}.
        Json comoServidor = Json::object();
        for (const auto& [k, v] : body.items()) comoServidor[k == "idPos" ? "idPOS" : k] = v;
        guardados[*id] = comoServidor.dump();
    }
    // The operation follows the method, not whether the record existed: a PUT of a new id is still
    // noted as a change.
    anotar(nome, *id, texto(body, "idDispositivo"), metodo == "POST" ? 0 : 1);
    return {200, embrulhar(guardados[*id])};
}

// Applies a list of replacements to several records at once. The changes are made on parsed copies
// and stored only after every operation has passed, so a bad one leaves all records as they were.
FakeBaseCentralizada::Resposta FakeBaseCentralizada::patch(const std::string& nome, const std::string& corpo)
{
    const Json body = Json::parse(corpo, nullptr, false);
    if (!body.is_object() || !body.contains("Ids") || !body["Ids"].is_array() || !body.contains("JsonPatchDocument") ||
        !body["JsonPatchDocument"].is_array())
        return {400, erro("Documento de alteração inválido.")};
    const Json& ids = body["Ids"];
    auto& guardados = registros_[nome];
    std::map<std::string, Json> alterados;
    for (const Json& op : body["JsonPatchDocument"]) {
        if (!op.is_object() || op.value("op", "") != "replace" || !op.contains("path") || !op["path"].is_string())
            return {400, erro("Operação inválida.")};
        const std::string path = op["path"].get<std::string>();
        // A path is a position in Ids, a slash and a property: "1/Nome" is the property Nome of
        // the second id. A leading slash leaves no number in front and gives 400.
        const size_t barra = path.find('/');
        if (barra == std::string::npos) return {400, erro("Caminho inválido.")};
        size_t indice = 0;
        try {
            indice = std::stoul(path.substr(0, barra));
        } catch (const std::exception&) {
            return {400, erro("Caminho inválido.")};
        }
        if (indice >= ids.size() || !ids[indice].is_string()) return {400, erro("Índice fora da lista de ids.")};
        const std::string id = ids[indice].get<std::string>();
        const auto it = guardados.find(id);
        if (it == guardados.end()) return {404, {}};
        // Parsed once per id, so several operations on one record add up on the same copy.
        if (!alterados.count(id)) alterados[id] = Json::parse(it->second);
        Json& obj = alterados[id];
        // The server names properties in Pascal case; the stored object is in camel case.
        std::string chave = path.substr(barra + 1);
        if (!chave.empty()) chave[0] = char(std::tolower(static_cast<unsigned char>(chave[0])));
        // An existing key that differs only in case is reused, so a record holding "idPOS" is not
        // given a second key "idPos".
        for (auto& [k, v] : obj.items())
            if (strcasecmp(k.c_str(), chave.c_str()) == 0) chave = k;
        // A replacement without a value sets the property to null.
        obj[chave] = op.contains("value") ? op["value"] : Json();
    }
    Json resposta = Json::array();
    // Stores and answers in the order of Ids, not of the operations; ids that no operation touched
    // are skipped and get no feed entry.
    for (const Json& idJson : ids) {
        const std::string id = idJson.get<std::string>();
        const auto it = alterados.find(id);
        if (it == alterados.end()) continue;
        guardados[id] = it->second.dump();
        anotar(nome, id, texto(it->second, "idDispositivo"), 1);
        resposta.push_back(it->second);
    }
    return {200, resposta.dump()};
}

// Ties a sale to a fiscal note once; a second attempt for the same sale gets 409. The link is kept
// even when the sale itself is not held here.
FakeBaseCentralizada::Resposta FakeBaseCentralizada::vincular(const std::string& corpo)
{
    const Json body = Json::parse(corpo, nullptr, false);
    if (!body.is_object()) return {400, erro("O corpo deve ser um objeto JSON.")};
    const auto idVenda = texto(body, "idVenda");
    if (!idVenda) return {400, Json{{"errors", {{"idVenda", {"O campo idVenda é obrigatório."}}}}}.dump()};
    auto& vinculos = registros_["vincular_venda_nota_fiscal"];
    if (vinculos.count(*idVenda)) return {409, erro("A venda já está vinculada a uma nota fiscal.")};
    vinculos[*idVenda] = corpo;
    // The sale held here takes the note, and the other terminals learn it as a change of the sale.
    auto& vendas = registros_["venda"];
    if (const auto it = vendas.find(*idVenda); it != vendas.end()) {
        Json venda = Json::parse(it->second);
        // A request without a note stores null in the sale.
        venda["idNotaFiscal"] = body.contains("idNotaFiscal") ? body["idNotaFiscal"] : Json();
        it->second = venda.dump();
        anotar("venda", *idVenda, texto(body, "idDispositivo"), 1);
    }
    return {200, embrulhar("{}")};
}

// Codes count up from 1 and the id is built from the code, so a test can predict both. The
// reference points into the list and holds only until the next device is added; callers copy it.
DispositivoFake& FakeBaseCentralizada::novoDispositivo(const std::string& serial, const std::string& nome)
{
    DispositivoFake d;
    d.codigo = int(dispositivos_.size()) + 1;
    d.id = "dispositivo-" + std::to_string(d.codigo) + "-0000-4000-8000-000000000000";
    d.serial = serial;
    d.nome = nome;
    dispositivos_.push_back(d);
    return dispositivos_.back();
}

// Routes that need the key but no token, since a company has no login before it is registered. An
// empty result sends the request on to the token check.
std::optional<FakeBaseCentralizada::Resposta> FakeBaseCentralizada::semToken(const std::string& metodo, const std::string& caminho,
                                                                             const std::string& corpo)
{
    if (metodo == "GET" && caminho.rfind("empresas/cpfCnpj/", 0) == 0) {
        // 17 is the length of "empresas/cpfCnpj/". Both the registration and the matching document
        // are needed for the 204.
        if (empresa_.cadastrada && caminho.substr(17) == opcoes_.cpfCnpj) return Resposta{204, {}};
        return Resposta{404, {}};
    }
    if (metodo == "GET" && caminho == "empresas/pode-cadastrar")
        return Resposta{200, embrulhar(Json{{"podeCadastrar", !empresa_.cadastrada}}.dump())};
    if (metodo == "POST" && caminho == "empresas") {
        const Json body = Json::parse(corpo, nullptr, false);
        if (!body.is_object()) return Resposta{400, erro("Requisição inválida.")};
        const auto senha = texto(body, "senha");
        // The first test is needed because two missing passwords would compare equal.
        if (!senha || senha != texto(body, "senhaConfirmacao")) return Resposta{400, erro("As senhas não conferem.")};
        if (empresa_.cadastrada) return Resposta{409, erro("Empresa já cadastrada.")};
        empresa_.cadastrada = true;
        if (auto id = texto(body, "idEmpresa")) empresa_.id = *id;
        empresa_.email = texto(body, "email").value_or("");
        // From here on the login accepts the document and password just registered, in place of
        // those the options gave.
        opcoes_.cpfCnpj = texto(body, "cpfCnpj").value_or("");
        opcoes_.senhaEsperada = *senha;
        const DispositivoFake d = novoDispositivo(texto(body, "dispositivoSerial").value_or(""), texto(body, "dispositivoNome").value_or(""));
        const Json r{{"dispositivo", {{"id", d.id}, {"codigo", d.codigo}}},
                     {"usuario", {{"id", empresa_.idUsuario}}},
                     {"empresa", {{"id", empresa_.id}}},
                     {"auth", {{"accessToken", emitirToken(d.id)}}}};
        return Resposta{200, embrulhar(r.dump())};
    }
    return std::nullopt;
}

// Company, replication and device routes, reached with a valid token. An empty result hands the
// path to the entity store.
std::optional<FakeBaseCentralizada::Resposta> FakeBaseCentralizada::empresas(const std::string& metodo, const std::string& caminho,
                                                                             const std::string& corpo)
{
    // Parsed for each route, though many carry no body; those that read it test that it is an
    // object first.
    const Json body = Json::parse(corpo, nullptr, false);
    if (metodo == "GET" && caminho == "empresas/invalidar-caches") {
        ++empresa_.cachesInvalidados;
        return Resposta{204, {}};
    }
    if (metodo == "POST" && (caminho == "replicacao/habilitar-replicacao" || caminho == "replicacao/desabilitar-replicacao")) {
        empresa_.replicacao = caminho == "replicacao/habilitar-replicacao";
        return Resposta{204, {}};
    }
    if (metodo == "POST" && caminho == "empresas/deletar_banco_cliente") {
        ++empresa_.bancosDeletados;
        return Resposta{204, {}};
    }
    if (metodo == "POST" && caminho == "Usuarios/alterar-senha") {
        // The new login counts from the next authentication. Tokens already issued stay valid.
        if (!body.is_object() || texto(body, "senha") != opcoes_.senhaEsperada) return Resposta{400, erro("Senha atual inválida.")};
        opcoes_.cpfCnpj = texto(body, "cpfCnpj").value_or(opcoes_.cpfCnpj);
        opcoes_.senhaEsperada = texto(body, "senhaNova").value_or("");
        return Resposta{200, embrulhar("{}")};
    }
    const std::string pre = "empresas/";
    if (caminho.rfind("empresas/dispositivo-inicial/", 0) == 0 && metodo == "GET") {
        const std::string quem = caminho.substr(29);
        // Lets one device do the initial upload. The first to ask, say A, gets 204 and may ask
        // again with the same result; B gets 200 with A's id. Once the upload is concluded
        // everyone gets 200 with an empty id.
        if (!empresa_.cargaInicial && (!empresa_.enviando || *empresa_.enviando == quem)) {
            empresa_.enviando = quem;
            return Resposta{204, {}};
        }
        return Resposta{200, embrulhar(Json{{"idDispositivo", empresa_.enviando.value_or("")}}.dump())};
    }
    // The company id is part of the path, so a request for another company matches none of these
    // and falls to the 404 below.
    if (caminho == "empresas/carga-inicial/" + empresa_.id + "/concluir" && metodo == "POST") {
        empresa_.cargaInicial = true;
        empresa_.enviando.reset();
        ++empresa_.conclusoes;
        return Resposta{204, {}};
    }
    if (caminho == "empresas/" + empresa_.id + "/ativar" && metodo == "POST") {
        empresa_.ativa = true;
        return Resposta{204, {}};
    }
    if (caminho == "empresas/" + empresa_.id && metodo == "GET") {
        if (!empresa_.cadastrada) return Resposta{404, {}};
        return Resposta{200, embrulhar(Json{{"id", empresa_.id}, {"cargaInicial", empresa_.cargaInicial}}.dump())};
    }
    if (caminho.rfind(pre, 0) == 0) return Resposta{404, {}};
    if (metodo == "GET" && caminho.rfind("dispositivos/serial/", 0) == 0) {
        // 20 is the length of "dispositivos/serial/". The test for an empty serial below keeps
        // devices registered without one from being found by it.
        const std::string serial = caminho.substr(20);
        for (const DispositivoFake& d : dispositivos_)
            if (!serial.empty() && d.serial == serial) return Resposta{200, embrulhar(Json{{"id", d.id}, {"codigo", d.codigo}}.dump())};
        return Resposta{204, {}};
    }
    if (caminho == "dispositivos" && (metodo == "POST" || metodo == "PUT")) {
        if (!body.is_object()) return Resposta{400, erro("Requisição inválida.")};
        if (metodo == "POST") {
            const DispositivoFake d = novoDispositivo(texto(body, "serial").value_or(""), texto(body, "nome").value_or(""));
            return Resposta{200, embrulhar(Json{{"id", d.id}, {"codigo", d.codigo}}.dump())};
        }
        const auto id = texto(body, "id");
        for (DispositivoFake& d : dispositivos_)
            if (id && d.id == *id) {
                // The name is kept when absent, but a missing "Ativo" makes the device inactive.
                d.nome = texto(body, "nome").value_or(d.nome);
                d.ativo = body.value("Ativo", false);
                ++d.atualizacoes;
                return Resposta{200, embrulhar(Json{{"id", d.id}, {"codigo", d.codigo}}.dump())};
            }
        return Resposta{404, {}};
    }
    return std::nullopt;
}

// Sets up a registered, active company straight from the test. Its id and the login stay as they
// were, so the document and password of the options still apply.
void FakeBaseCentralizada::cadastrarEmpresa(bool cargaInicial)
{
    std::lock_guard lock(mutex_);
    empresa_.cadastrada = true;
    empresa_.ativa = true;
    empresa_.cargaInicial = cargaInicial;
}

DispositivoFake FakeBaseCentralizada::cadastrarDispositivo(const std::string& serial)
{
    std::lock_guard lock(mutex_);
    return novoDispositivo(serial, "Dispositivo");
}

EmpresaFake FakeBaseCentralizada::empresa() const
{
    // Returns a copy made under the lock, as the other readers do, so the test can inspect it
    // while requests go on.
    std::lock_guard lock(mutex_);
    return empresa_;
}

std::vector<DispositivoFake> FakeBaseCentralizada::dispositivos() const
{
    std::lock_guard lock(mutex_);
    return dispositivos_;
}

// Follows registration and password changes, so it may differ from what the options gave.
std::string FakeBaseCentralizada::senhaAtual() const
{
    std::lock_guard lock(mutex_);
    return opcoes_.senhaEsperada;
}

void FakeBaseCentralizada::registrarEndpoint(const std::string& endPoint, const std::string& nomeEntidade)
{
    std::lock_guard lock(mutex_);
    // A segment already known is pointed at the new entity name; records kept under the former
    // name stay there.
    endpoints_[endPoint] = nomeEntidade;
}

void FakeBaseCentralizada::responderEmData(bool sim)
{
    std::lock_guard lock(mutex_);
    emData_ = sim;
}

void FakeBaseCentralizada::postRepetidoConflita(bool sim)
{
    std::lock_guard lock(mutex_);
    conflitoPost_ = sim;
}

void FakeBaseCentralizada::limiteFiltrar(size_t limite)
{
    std::lock_guard lock(mutex_);
    // Counts from the next request; 0 makes each filtered list empty.
    limite_ = limite;
}

void FakeBaseCentralizada::versaoServidor(std::optional<std::string> versao)
{
    std::lock_guard lock(mutex_);
    // Without a version the route still answers 200, with an empty object.
    versao_ = std::move(versao);
}

void FakeBaseCentralizada::expirarTokens()
{
    std::lock_guard lock(mutex_);
    // Each token issued so far now gets 401 until a new login. The count in emitidos_ goes on, so
    // later tokens do not repeat a number.
    tokens_.clear();
}

void FakeBaseCentralizada::atrasarRespostas(std::chrono::milliseconds atraso)
{
    std::lock_guard lock(mutex_);
    // Applies to each answer, and adds to the delay a scripted failure may have of its own.
    atrasoRespostas_ = atraso;
}

void FakeBaseCentralizada::falhar(FalhaFake falha)
{
    std::lock_guard lock(mutex_);
    // Failures are tried in the order they were added, so an earlier one marked sempre hides later
    // ones that match the same requests.
    falhas_.push_back(std::move(falha));
}

// Gives the stored text itself, so a test can compare it byte for byte with what was sent.
std::optional<std::string> FakeBaseCentralizada::registro(const std::string& nomeEntidade, const std::string& id) const
{
    std::lock_guard lock(mutex_);
    const auto n = registros_.find(nomeEntidade);
    if (n == registros_.end()) return std::nullopt;
    const auto it = n->second.find(id);
    if (it == n->second.end()) return std::nullopt;
    return it->second;
}

std::map<std::string, std::string> FakeBaseCentralizada::registros(const std::string& nomeEntidade) const
{
    std::lock_guard lock(mutex_);
    const auto n = registros_.find(nomeEntidade);
    return n == registros_.end() ? std::map<std::string, std::string>{} : n->second;
}

// Stores a record without a feed entry, so terminals that follow the feed do not hear of it;
// publicar is the one that announces it.
void FakeBaseCentralizada::guardar(const std::string& nomeEntidade, const std::string& id, const std::string& texto)
{
    std::lock_guard lock(mutex_);
    registros_[nomeEntidade][id] = texto;
}

void FakeBaseCentralizada::publicar(const std::string& nomeEntidade, const std::string& id, const std::string& texto,
                                    const std::optional<std::string>& dispositivo)
{
    std::lock_guard lock(mutex_);
    registros_[nomeEntidade][id] = texto;
    // Noted as an inclusion even when the id was already stored.
    anotar(nomeEntidade, id, dispositivo, 0);
}

std::vector<MudancaFake> FakeBaseCentralizada::mudancas() const
{
    std::lock_guard lock(mutex_);
    return mudancas_;
}

std::vector<RecordedRequest> FakeBaseCentralizada::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

// Counts every token ever issued, expired ones too, which shows how many times clients logged in
// or registered.
size_t FakeBaseCentralizada::tokensEmitidos() const
{
    std::lock_guard lock(mutex_);
    return emitidos_;
}

}  // namespace test_support
