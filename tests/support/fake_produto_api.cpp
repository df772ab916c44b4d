/*
 * Serves product lookups from an in-memory table behind a scripted HTTPS test server. The
 * constructor gives the server a callback, and each request then goes through it in a fixed order:
 * path recorded, token checked, route checked, next scripted failure taken, fixture looked up. One
 * mutex guards the fixtures, the failure queue, the envelope flag and the recorded segments, which
 * the test's calls share with that callback.
 */
#include "fake_produto_api.h"

#include <QByteArray>
#include <QString>

namespace test_support {

namespace {
std::vector<std::string> decodificar(const std::string& target)
{
    // Without a '?' the find gives npos, and substr then keeps the whole target.
    std::string caminho = target.substr(0, target.find('?'));
    std::vector<std::string> partes;
    size_t inicio = 0;
    while (inicio <= caminho.size()) {
        const size_t fim = caminho.find('/', inicio);
        const std::string parte = caminho.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
        // Splitting comes before decoding, so an escaped slash stays inside its segment:
        // "/v1/a%2Fb" gives "v1" and "a/b". Empty pieces, such as the one before the leading
        // slash, are dropped.
        if (!parte.empty()) partes.push_back(QByteArray::fromPercentEncoding(QByteArray::fromStdString(parte)).toStdString());
        if (fim == std::string::npos) break;
        inicio = fim + 1;
    }
    return partes;
}
}  // namespace

FakeProdutoApi::FakeProdutoApi(std::string token) : server_(TlsOptions{}), token_(std::move(token))
{
    server_.setResponder([this](const RecordedRequest& r) { return responder(r); });
}

void FakeProdutoApi::produto(const std::string& uf, const std::string& codigo, std::string json)
{
    std::lock_guard lock(mutex_);
    produtos_[{uf, codigo}] = std::move(json);
}

void FakeProdutoApi::envelopar(bool sim)
{
    std::lock_guard lock(mutex_);
    envelope_ = sim;
}

void FakeProdutoApi::falhar(Roteiro r)
{
    std::lock_guard lock(mutex_);
    falhas_.push_back(std::move(r));
}

std::vector<std::vector<std::string>> FakeProdutoApi::segmentos() const
{
    std::lock_guard lock(mutex_);
    return segmentos_;
}

std::optional<ScriptedAnswer> FakeProdutoApi::responder(const RecordedRequest& r)
{
    std::vector<std::string> s = decodificar(r.target);
    std::lock_guard lock(mutex_);
    // Recorded before the checks, so refused requests show up too. The first segment is left out
    // whatever it is, and a path of one segment or none records an empty list.
    segmentos_.push_back(std::vector<std::string>(s.size() > 1 ? s.begin() + 1 : s.end(), s.end()));
    if (r.header("token") != token_) return ScriptedAnswer(401, R"({"message":"Token inválido"})");
    const bool rota = r.method == "GET" && s.size() == 5 && s[0] == "v1" && s[1] == "produtos" && s[2] == "consulta";
    if (!rota) return ScriptedAnswer(404, R"({"message":"Rota não encontrada"})");
    // Only a request with the right token and route uses up a failure; a 401 or a 404 for the
    // route leaves the queue as it was.
    if (!falhas_.empty()) {
        const Roteiro f = falhas_.front();
        falhas_.pop_front();
        switch (f.falha) {
        case Falha::semConteudo204: return ScriptedAnswer(204, "");
        case Falha::naoEncontrado404: return ScriptedAnswer(404, R"({"message":"Não encontrado"})");
        case Falha::erro500: return ScriptedAnswer(500, R"({"message":"Erro"})");
        case Falha::pendurar: return ScriptedAnswer(200, f.corpoTexto.empty() ? std::string("{}") : f.corpoTexto).after(f.espera);
        case Falha::cortarCorpo: return ScriptedAnswer(200, R"({"data":{"descricao":"x"}})").dropped();
        case Falha::jsonMalformado: return ScriptedAnswer(200, R"({"data":{"descricao":)");
        case Falha::corpo: return ScriptedAnswer(200, f.corpoTexto);
        }
    }
    const auto it = produtos_.find({s[3], s[4]});
    // The service answers an unknown barcode with an object without "descricao".
    const std::string corpo = it == produtos_.end() ? std::string(R"({"mensagem":"Produto não encontrado"})") : it->second;
    // Sent as the service sends it, uncompressed: with "application/json" alone the test server
    // brotli-compresses at its top quality, 200 ms of its own for a 200 KB photo.
    return ScriptedAnswer(200, envelope_ ? R"({"data":)" + corpo + "}" : corpo, "application/json; charset=utf-8");
}

}  // namespace test_support
