/*
 * Carries out the REST requests shared by the entity services, without knowing their record types.
 * Each method builds a path from the endpoint, calls the API and checks the shape of the answer
 * where it needs one. Results reach the typed caller through callbacks that create each contract
 * in the caller's own storage.
 */
#include "modules/administrativo/sincronizacao/submodules/base/base_sinc_service.h"

#include <QUrl>

#include "modules/administrativo/sincronizacao/submodules/base/i_sinc_service.h"
#include "shared/sqflite/sqflite_helper.h"

// The dot is listed because percent-encoding normally leaves it alone: "../x" becomes
// "%2E%2E%2Fx".
QString sinc::segmento(const QString& id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id, QByteArray(), "."));
}

// If the callback throws, the commit is not reached.
void sinc::gravarSemMudanca(const ISincService::NaTransacaoDaMudanca& junto)
{
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    junto(txn);
    txn.commit();
}

SincEndpoint::SincEndpoint(QString endPoint, QString nomeEntidade)
    : endPoint_(std::move(endPoint)), nomeEntidade_(std::move(nomeEntidade))
{
}

SincEndpoint::~SincEndpoint() = default;

QString SincEndpoint::getNomeEntidade() const { return nomeEntidade_; }

qint64 SincEndpoint::getCountData()
{
    const sinc::Json answer = api_.get(endPoint_ + QStringLiteral("/count"));
    // Null for a non-object answer or a missing key. The test below checks the type before
    // reading: 12 is accepted, while "12", 12.0 and -1 throw.
    const sinc::Json* v = answer.is_object() && answer.contains("value") ? &answer["value"] : nullptr;
    if (!v || !v->is_number_integer() || v->get<std::int64_t>() < 0)
        throw sinc::SincContractException(endPoint_, QStringLiteral("value"), QStringLiteral("esperado um número inteiro"));
    return v->get<std::int64_t>();
}

void SincEndpoint::limparTabela()
{
    try {
        api_.deleteRequest(endPoint_ + QStringLiteral("/remover/todos"));
    } catch (const NoContentException&) {
    }
}

void SincEndpoint::postar(SincContractJson& contract)
{
    // The answer is held apart first, so a failed request leaves the contract as it was.
    const sinc::Json answer = api_.post(endPoint_, contract.toJson());
    contract.fromJson(answer);
}

void SincEndpoint::atualizar(SincContractJson& contract)
{
    const sinc::Json answer = api_.put(endPoint_, contract.toJson());
    contract.fromJson(answer);
}

void SincEndpoint::lerPorId(const QString& id, const sinc::NovoContrato& novo)
{
    const sinc::Json answer = api_.get(endPoint_ + QLatin1Char('/') + sinc::segmento(id));
    // The contract is made only now, so a failed request leaves the caller's result empty.
    novo().fromJson(answer);
}

void SincEndpoint::lerTodos(const sinc::Reservar& reservar, const sinc::NovoContrato& novo)
{
    lerLista(api_.get(endPoint_), endPoint_, reservar, novo);
}

void SincEndpoint::lerPagina(qint64 offset, qint64 limit, const sinc::Reservar& reservar, const sinc::NovoContrato& novo)
{
    const QString caminho = QStringLiteral("%1/%2/offset/%3/limit").arg(endPoint_).arg(offset).arg(limit);
    lerLista(api_.get(caminho), caminho, reservar, novo);
}

void SincEndpoint::lerPatch(const JsonPatchDocument& document, const sinc::Reservar& reservar, const sinc::NovoContrato& novo)
{
    const sinc::Json answer = api_.patch(endPoint_, document.toJson());
    if (!answer.is_array())
        throw sinc::SincContractException(QStringLiteral("JsonPatchDocument"), endPoint_,
                                          QStringLiteral("a resposta deve ser uma lista"));
    reservar(answer.size());
    for (const sinc::Json& e : answer) novo().fromJson(e);
}

void SincEndpoint::lerLista(const sinc::Json& answer, const QString& caminho, const sinc::Reservar& reservar,
                            const sinc::NovoContrato& novo) const
{
    if (!answer.is_array())
        throw sinc::SincContractException(endPoint_, caminho, QStringLiteral("a resposta deve ser uma lista"));
    // Reserving first spares the caller's vector from reallocating as contracts are added. An
    // empty list reserves 0 and makes none.
    reservar(answer.size());
    for (const sinc::Json& e : answer) novo().fromJson(e);
}

// For each index the callback builds a contract and passes it to the inner lambda, which copies
// out its JSON at once, so the contract need not outlive that call. All of them go in a single
// request; n = 0 posts an empty array.
void SincEndpoint::postarCarga(std::size_t n, const sinc::FuncaoRef<void(std::size_t, const UsarContrato&)>& contrato)
{
    sinc::Json lista = sinc::Json::array();
    for (std::size_t i = 0; i < n; ++i) contrato(i, [&](const SincContractJson& c) { lista.push_back(c.toJson()); });
    api_.post(endPoint_ + QStringLiteral("/carga-inicial"), lista);
}
