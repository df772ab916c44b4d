/*
 * Fetches the server's change records that follow a given change number and parses them into
 * contracts; the sending and applying operations of this service just throw.
 */
#include "modules/administrativo/sincronizacao/submodules/sincronizacao/sincronizacao_sinc_service.h"

#include <QDebug>

#include "shared/api/api_exception.h"

SincronizacaoContract SincronizacaoSincService::post(const SincronizacaoDto&)
{
    throw AppException(QStringLiteral("Método POST não implementado"));
}

SincronizacaoContract SincronizacaoSincService::put(const SincronizacaoDto&)
{
    throw AppException(QStringLiteral("Método PUT não implementado"));
}

std::vector<SincronizacaoContract> SincronizacaoSincService::filtrar(qint64 ultimo)
{
    // With `ultimo` 57 the path ends in "/57/filtrar".
    const QString caminho = QStringLiteral("%1/%2/filtrar").arg(endPoint()).arg(ultimo);
    qInfo().noquote() << QStringLiteral("GET: ") + caminho;
    sinc::Json answer;
    try {
        answer = api_.get(caminho);
    } catch (const NoContentException&) {
        // No content means no changes, so it ends as an empty list, while the handler below logs
        // the error and passes it on.
        return {};
    } catch (const AppException& e) {
        qWarning().noquote() << QStringLiteral("Erro em GET: %1: %2").arg(caminho, e.message());
        throw;
    }
    // Checked before the loop because iterating a JSON null yields nothing: such an answer would
    // pass for an absence of changes.
    if (!answer.is_array())
        throw sinc::SincContractException(QString::fromUtf8(SincronizacaoContract::kNome), QStringLiteral("sincronizacoes"),
                                          QStringLiteral("a resposta deve ser uma lista"));
    std::vector<SincronizacaoContract> out;
    out.reserve(answer.size());
    for (const sinc::Json& e : answer) {
        SincronizacaoContract c = createContract(std::nullopt);
        // An exception here abandons the whole list, so the caller gets all the changes or none of
        // them.
        c.fromJson(e);
        out.push_back(std::move(c));
    }
    return out;
}

void SincronizacaoSincService::sincFromCloud(const SincronizacaoContract&)
{
    throw AppException(QStringLiteral("Método sincFromCloud não implementado"));
}
