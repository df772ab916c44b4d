/*
 * Keeps the state of an address form and fills it from a postal code. The lookup runs in the
 * background, its JSON answer is matched to a city in the local table, and only then is the
 * address written. The match tries the IBGE code first, then the name and state. The helpers turn
 * loosely typed JSON into optional texts, so a missing key and a null are treated alike.
 */
#include "modules/cidade/endereco/endereco_controller.h"

#include <exception>

#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include "shared/api/consulta_cep_api.h"
#include "shared/classes/background.h"

namespace {

using Json = nlohmann::ordered_json;

std::optional<QString> enderecoTextOf(const Json& answer, const char* key)
{
    if (!answer.is_object()) return std::nullopt;
    auto it = answer.find(key);
    if (it == answer.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    // Values that are not strings are taken as their JSON text, so a code sent as the number
    // 3550308 reads the same as "3550308".
    return QString::fromStdString(it->dump());
}

QString enderecoDigitsOf(const std::optional<QString>& text)
{
    if (!text) return QString();
    QString d = *text;
    d.remove(QRegularExpression(QStringLiteral("\\D")));
    return d;
}

std::optional<QString> filled(const std::optional<QString>& t)
{
    // Trimming only decides whether there is any text; the value is returned with its spaces.
    if (!t || t->trimmed().isEmpty()) return std::nullopt;
    return t;
}

QString enderecoBoolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

EnderecoController::EnderecoController(std::shared_ptr<ICidadeService> cidadeService, EnderecoStore& endereco,
                                       Obrigatorios obrigatorios)
    : endereco(endereco),
      logradouroRequired(obrigatorios.logradouro),
      numeroRequired(obrigatorios.numero),
      cepRequired(obrigatorios.cep),
      bairroRequired(obrigatorios.bairro),
      cidadeRequired(obrigatorios.cidade),
      cidadeService_(std::move(cidadeService))
{
}

void EnderecoController::setEnabledCep(bool value)
{
    action([&] { enabledCep = value; });
}

std::optional<CidadeDto> EnderecoController::cidadeDaResposta(const Json& resposta) const
{
    const QString ibge = enderecoDigitsOf(enderecoTextOf(resposta, "codigoIbge"));
    bool ok = false;
    // Nine digits stay below the int limit of 2147483647, so a longer text cannot overflow.
    // Without a digit toInt fails, and the search goes on by name.
    const int codigo = ibge.left(9).toInt(&ok);
    if (ok) {
        const std::vector<CidadeDto> porCodigo = cidadeService_->getContainsCodigoCidade(codigo);
        // The code is searched as a part of the stored one, so a short code may find several
        // cities; the first in the list is taken.
        if (!porCodigo.empty()) return porCodigo.front();
    }
    const std::optional<QString> nome = filled(enderecoTextOf(resposta, "cidade"));
    const std::optional<QString> uf = filled(enderecoTextOf(resposta, "uf"));
    // Without name and state a search would list every city; none of them is this address's.
    if (!nome && !uf) return std::nullopt;
    // This comparison is exact: a name written with other accents or case finds nothing. With only
    // the state given, the first city listed for it is returned.
    const std::vector<CidadeDto> porNome = cidadeService_->getByFilters(nome, uf);
    if (porNome.empty()) return std::nullopt;
    return porNome.front();
}

QCoro::Task<void> EnderecoController::procurarCEP(const QString& cep)
{
    // Copied because the caller's string may be gone by the time the coroutine resumes after
    // co_await.
    const QString texto = cep;
    const QString digitos = enderecoDigitsOf(texto);
    // The postal-code service is a blocking call: never on the UI thread.
    auto job = [digitos] { return ConsultaCepApi().get(digitos); };
    QCoro::Task<Json> consulta = Background::run(job);
    const Json answer = co_await std::move(consulta);

    const std::optional<CidadeDto> cidade = cidadeDaResposta(answer);
    // Leaves before the first write, so an unknown city never results in a half-filled address.
    if (!cidade) co_return;
    auto store = std::make_unique<CidadeStore>();
    store->fromDto(cidade);
    // All five fields change in one action. A key missing from the answer is passed on as an
    // absent text, and the number and reference point are not touched.
    action([&] {
        endereco.setCep(texto);
        endereco.setLogradouro(enderecoTextOf(answer, "logradouro"));
        endereco.setComplemento(enderecoTextOf(answer, "complemento"));
        endereco.setBairro(enderecoTextOf(answer, "bairro"));
        endereco.setCidade(std::move(store));
    });
}

QString EnderecoController::toString() const
{
    return QStringLiteral("endereco: %1\nlogradouroRequired: %2\nnumeroRequired: %3\ncepRequired: %4\n"
                          "complementoRequired: %5\nbairroRequired: %6\ncidadeRequired: %7\nenabledCep: %8")
        .arg(endereco.toString(), enderecoBoolText(logradouroRequired()), enderecoBoolText(numeroRequired()), enderecoBoolText(cepRequired()),
             enderecoBoolText(complementoRequired()), enderecoBoolText(bairroRequired()), enderecoBoolText(cidadeRequired()),
             enderecoBoolText(enabledCep()));
}
