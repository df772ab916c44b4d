/*
 * Turns a code typed by the operator into a request to the linking service and hands back the
 * binding id from its answer. The body is built first, then posted, then the answer is read, so a
 * refused input throws before anything is sent. No state is kept between calls: what the request
 * says comes from the arguments and the context passed in.
 */
#include "modules/companheiros/vinculacao_companheiro.h"

#include <nlohmann/json.hpp>

#include "shared/api/api_exception.h"
#include "shared/api/vinculacao_api.h"
#include "shared/exceptions/app_exception.h"

namespace VinculacaoCompanheiro {

namespace {
using Json = nlohmann::ordered_json;
// The fixed port of the synchronisation server on the local network.
constexpr const char* kPortaServidorLocal = "5185";
}  // namespace

Json corpo(AppCompanheiro app, const QString& codigo, const ContextoVinculacao& c)
{
    // Only the test trims: " ab1 " passes and goes out as " AB1 ", blanks included.
    if (codigo.trimmed().isEmpty()) throw AppException(QStringLiteral("Informe o código de vinculação."));
    if (!c.baseCentralizadaAtiva) throw AppException(QStringLiteral("Sincronização com o cloud não está ativada."));
    if (!c.possuiEmpresa) throw AppException(QStringLiteral("Dados da empresa não encontrados."));
    Json b = Json::object();
    b["Codigo"] = codigo.toUpper().toStdString();  // not trimmed: the app shows the code as it is
    b["Aplicativo"] = 2;
    b["AplicativoVinculado"] = app == AppCompanheiro::precivo ? 3 : 2;
    b["CpfCnpj"] = c.cpfCnpjEmpresa.toStdString();
    b["NomeEmpresa"] = c.nomeEmpresa.toStdString();
    b["IdCliente"] = c.idCliente;
    // Both keys are sent in every case, as null off the local network. The Json(...) wrappers give
    // the two branches of each conditional one type.
    b["Host"] = c.redeLocal && c.ipServidorLocal ? Json(c.ipServidorLocal->toStdString()) : Json(nullptr);
    b["Porta"] = c.redeLocal ? Json(kPortaServidorLocal) : Json(nullptr);
    Json detalhes = Json::object();
    if (app == AppCompanheiro::precivo) detalhes["NomeAplicativo"] = c.nomeAplicativo.toStdString();
    detalhes["ServidorLocal"] = c.redeLocal;
    b["Detalhes"] = std::move(detalhes);
    return b;
}

QString idDaResposta(const Json& resposta)
{
    const Json* r = &resposta;
    // An object under "data" wins over the top level, whose own id is then not looked at; a "data"
    // of another kind is ignored.
    if (r->is_object() && r->contains("data") && (*r)["data"].is_object()) r = &(*r)["data"];
    // The key is tested before it is read because operator[] on a const object needs it to exist.
    // An id sent as the number 7 is refused here rather than failing in get.
    if (!r->is_object() || !r->contains("idVinculacaoAplicativo") || !(*r)["idVinculacaoAplicativo"].is_string())
        throw AppException(QStringLiteral("O serviço de vinculação respondeu sem o identificador da vinculação."));
    return QString::fromStdString((*r)["idVinculacaoAplicativo"].get<std::string>());
}

QString vincular(AppCompanheiro app, const QString& codigo, const ContextoVinculacao& contexto, const Post& post)
{
    const Json b = corpo(app, codigo, contexto);
    try {
        return idDaResposta(post ? post(b) : VinculacaoApi().post(b));
    } catch (const NotFoundException&) {
        // The linking service's 404 is an unknown or used code; the client's bare "Não encontrado"
        // tells the operator nothing.
        throw AppException(QStringLiteral("Código de vinculação não encontrado. Confira o código apresentado no aplicativo."));
    }
}

}  // namespace VinculacaoCompanheiro
