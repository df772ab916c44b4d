#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fake_http_server.h"

namespace test_support {

class FakeBaseCentralizada;

// The online-catalogue service of the maker on 127.0.0.1, plain HTTP, stateful, under "/v1/"
// (repeated slashes collapsed). Every call needs the header "key" (401 otherwise).
//
// Subdomains: GET "domains/available/<sub>" {"available": bool} (free when nobody holds it or the
// company of the "cnpj" header does); POST "domains" {"Subdominio","BaseUrl","CpfCnpj","Licenca"}
// stores it for "CpfCnpj" and answers {"Subdominio"} (409 when another company holds it);
// DELETE "domains/<sub>" {"CpfCnpj"}: 200, 404 when that company does not hold it.
// Orders: placed by the test with ascending "Id"; GET "integracoes/novosPedidos/<sub>/
// ultimoPedidoImportado/<n>" answers the orders of <sub> after n as [{"Pedido": "<json text>"}]
// or 204; DELETE "pedidos/<id>" is recorded (headers included) and answers 200.
class FakeCatalogoOnline {
public:
    explicit FakeCatalogoOnline(std::string chave = "chave-catalogo-testes");
    ~FakeCatalogoOnline();
    FakeCatalogoOnline(const FakeCatalogoOnline&) = delete;
    FakeCatalogoOnline& operator=(const FakeCatalogoOnline&) = delete;

    // What CATALOGO_ONLINE_API_URL holds: "http://127.0.0.1:<port>/".
    std::string url() const;
    const std::string& chave() const { return chave_; }

    // Switches.
    void disponibilidadeEmData(bool sim);      // {"data": {"available"}} instead of the bare object
    void disponibilidadeSemCampo(bool sim);    // an answer without "available"
    void registroSemSubdominio(bool sim);      // registration answered 204 (no "Subdominio")
    // A scripted fault for the next requests whose method and path (under "/v1/", the first
    // segments compared) match; `vezes` 0 means always.
    void falhar(const std::string& metodo, const std::string& prefixo, ScriptedAnswer resposta, int vezes = 1);
    // Every answer on that route waits `atraso` (a held answer for the kill tests).
    void segurar(const std::string& metodo, const std::string& prefixo, std::chrono::milliseconds atraso);

    // The shop's settings reach the catalogue only through the centralised base: the catalogue
    // reads the record published there ("ConfiguracoesCatalogo"), live, for a subdomain.
    void lerConfiguracoesDe(const FakeBaseCentralizada* base);
    // The published record (as the base holds it) whose "subdominio" is that one; none when
    // no live record names it or no base was given.
    std::optional<std::string> configuracaoPublicada(const std::string& subdominio) const;

    // State.
    void ocupar(const std::string& subdominio, const std::string& cpfCnpj);
    std::optional<std::string> dono(const std::string& subdominio) const;
    std::map<std::string, std::string> subdominios() const;

    // Orders: the JSON text of each, "Id" as given.
    void colocarPedido(const std::string& subdominio, long long id, const std::string& pedidoJson);
    // The raw element list of the next order answer for a subdomain, in place of the stored
    // orders (once): an element without "Pedido", duplicates, anything.
    void proximaRespostaPedidos(const std::string& corpoJson);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(const std::string& metodo, const std::string& prefixo) const;

private:
    struct Falha {
        std::string metodo, prefixo;
        ScriptedAnswer resposta;
        int vezes;
    };
    std::optional<ScriptedAnswer> atender(const RecordedRequest& req);

    std::string chave_;
    std::unique_ptr<FakeHttpServer> http_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> donos_;
    std::map<std::string, std::map<long long, std::string>> pedidos_;
    std::deque<std::string> respostasPedidos_;
    std::vector<Falha> falhas_;
    std::vector<std::pair<std::pair<std::string, std::string>, std::chrono::milliseconds>> seguros_;
    const FakeBaseCentralizada* base_ = nullptr;
    bool emData_ = false;
    bool semCampo_ = false;
    bool semSubdominio_ = false;
};

}  // namespace test_support
