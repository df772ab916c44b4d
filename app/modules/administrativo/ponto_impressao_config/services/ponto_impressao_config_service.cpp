/*
 * Carries the print-point operations between the screens, the local tables and the centralised
 * base. Simple questions pass straight to the repository or the product service. Saving product
 * bindings takes one of two routes, a patch request when the base is active or a local transaction
 * otherwise. Changes to a point reach the base through hooks that need a synchronisation service
 * and throw without one. Linking the kitchen display asks an outside service for a link id and
 * then stores it; unlinking informs the base first and clears the local row after.
 */
#include "modules/administrativo/ponto_impressao_config/services/ponto_impressao_config_service.h"

#include <QUrl>
#include <nlohmann/json.hpp>

#include "modules/produto/services/produto_service.h"
#include "shared/api/vinculacao_api.h"

namespace {
// Missing, empty and blank text all count as empty: "  " is treated like no value.
bool vazio(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }
std::string utf8(const QString& t) { return t.toStdString(); }
}  // namespace

QString caminhoDesvincularMonitorKds(const QString& idPontoImpressao)
{
    // Encoding keeps the id in one segment: "a/b" becomes "a%2Fb" and doesn't open another path
    // level. The encoded result is plain ASCII, so reading it as Latin-1 loses nothing.
    return QStringLiteral("PontoImpressaoConfig/desvincular-monitor-kds/") +
           QString::fromLatin1(QUrl::toPercentEncoding(idPontoImpressao));
}

// The base class gets a copy of the repository pointer and `pontos_` takes the original. Bases are
// initialised before members, so moving it into the base would leave `pontos_` null. The link
// request is held as a function, called later by vincularMonitorKDS.
PontoImpressaoConfigService::PontoImpressaoConfigService(std::shared_ptr<PontoImpressaoConfigRepositoryLocal> repository,
                                                         std::shared_ptr<IPontoImpressaoConfigSincService> sinc,
                                                         std::shared_ptr<ProdutoService> produtos)
    : BaseService<PontoImpressaoConfigDto>(repository), pontos_(std::move(repository)), sinc_(std::move(sinc)),
      produtos_(std::move(produtos)), postVinculacao_([](const nlohmann::ordered_json& body) { return VinculacaoApi().post(body); })
{
}

std::vector<PontoImpressaoConfigDto> PontoImpressaoConfigService::getAllPontosImpressaoComImpressaoHabilitada() const
{
    return pontos_->getAllPontosImpressaoComImpressaoHabilitada();
}

bool PontoImpressaoConfigService::temPontoImpressaoConfigurado() const { return pontos_->temPontoImpressaoConfigurado(); }

std::vector<ProdutoDto> PontoImpressaoConfigService::getProdutosByIdPontoImpressao(const QString& id) const
{
    return produtos_->getProdutosByIdPontoImpressao(id);
}

std::vector<ProdutoDto> PontoImpressaoConfigService::produtosConfiguradosEmOutroPontoImpressao(const QString& id) const
{
    return produtos_->produtosConfiguradosEmOutroPontoImpressao(id);
}

void PontoImpressaoConfigService::saveOrUpdateProdutosModificados(const std::vector<ProdutoDto>& produtos)
{
    if (BaseCentralizadaContext::ativada()) {
        std::vector<Operations> ops;
        ops.reserve(produtos.size());
        for (const ProdutoDto& p : produtos) {
            // A product with no point, or whose point has no id, gives nullopt here. That becomes
            // a JSON null in the patch, which is what unbinds it.
            const std::optional<QString> ponto = p.pontoImpressao ? p.pontoImpressao->base.id : std::nullopt;
            ops.push_back({QStringLiteral("IdConfigPontoImpressao"),
                           ponto ? nlohmann::ordered_json(ponto->toStdString()) : nlohmann::ordered_json(),
                           p.base.id.value_or(QString()), std::nullopt});
        }
        // Sent even when empty: the screen's save is one request either way.
        produtos_->updatePatch(std::move(ops));
        return;
    }
    auto db = SQFLiteHelper::getDb();
    // One transaction covers the whole list, and commit is reached only if every save returns
    // without throwing.
    Transaction txn(*db);
    // Each product is copied so that saving can't alter the caller's list.
    for (ProdutoDto p : produtos) produtos_->saveOrUpdateInTransaction(p, txn);
    txn.commit();
}

// Gives callers a reference they can use without a null test: when no synchronisation service was
// supplied, the user gets this message instead.
IPontoImpressaoConfigSincService& PontoImpressaoConfigService::sinc() const
{
    if (!sinc_)
        throw AppException(QStringLiteral("A sincronização dos pontos de impressão com a base centralizada não está disponível."));
    return *sinc_;
}

PontoImpressaoConfigDto PontoImpressaoConfigService::onPostBaseCentralizada(const PontoImpressaoConfigDto& record)
{
    return sinc().post(record);
}

PontoImpressaoConfigDto PontoImpressaoConfigService::onPutBaseCentralizada(const PontoImpressaoConfigDto& record, Transaction*)
{
    return sinc().put(record);
}

std::optional<PontoImpressaoConfigDto> PontoImpressaoConfigService::onDeleteBaseCentralizada(const PontoImpressaoConfigDto& record)
{
    // The local trigger has the same rule, but it acts on the local table. Checking here refuses
    // the deletion before the base is told of it. A record without an id has no bindings to look
    // up and skips the check.
    if (record.base.id && pontos_->temProdutoVinculado(*record.base.id))
        throw AppException(QStringLiteral("Há produto(s) utilizando este ponto de impressão."));
    // The deletion travels as an ordinary put of the record.
    return sinc().put(record);
}

// Checks what the request needs, sends it, then keeps the returned id. The checks run in order and
// the first to fail decides the message, so nothing is sent with a missing code, company or name.
PontoImpressaoConfigDto PontoImpressaoConfigService::vincularMonitorKDS(const std::optional<QString>& codigo,
                                                                        PontoImpressaoConfigDto record,
                                                                        const ContextoVinculacaoMonitorKds& c)
{
    if (vazio(codigo)) throw AppException(QStringLiteral("Código de vinculação não informado."));
    if (!c.baseCentralizadaAtiva) throw AppException(QStringLiteral("Sincronização com o cloud não está ativada."));
    if (!c.possuiEmpresa) throw AppException(QStringLiteral("Dados da empresa não encontrados."));
    if (vazio(record.descricao)) throw AppException(QStringLiteral("Nome do ponto de impressão não informado."));

    using Json = nlohmann::ordered_json;
    Json detalhes = Json::object();
    // A point not saved yet has no id, and null is sent in its place.
    detalhes["IdPontoImpressao"] = record.base.id ? Json(utf8(*record.base.id)) : Json();
    detalhes["NomeDispositivo"] = utf8(*record.descricao);
    detalhes["NomeAplicativo"] = utf8(c.nomeAplicativo);
    detalhes["ServidorLocal"] = c.redeLocal;
    Json body = Json::object();
    // The code may be typed in either case: "ab12" is sent as "AB12".
    body["Codigo"] = utf8(codigo->toUpper());
    body["Aplicativo"] = 2;
    body["CpfCnpj"] = utf8(c.cpfCnpjEmpresa);
    body["NomeEmpresa"] = utf8(c.nomeEmpresa);
    body["IdCliente"] = c.idCliente;
    body["AplicativoVinculado"] = 1;
    // An address makes sense only when the base is on the local network; with the cloud, both Host
    // and Porta are null. On a local network whose IP is unknown, Host is null but Porta is still
    // sent.
    body["Host"] = c.redeLocal && c.ipServidorLocal ? Json(utf8(*c.ipServidorLocal)) : Json();
    body["Porta"] = c.redeLocal ? Json("5185") : Json();
    body["Detalhes"] = std::move(detalhes);

    const Json resposta = postVinculacao_(body);
    std::optional<QString> id;
    // A reply that isn't an object, lacks the key or holds something other than a string leaves
    // `id` empty, so each of these ends in the exception below and not in a JSON error.
    if (resposta.is_object()) {
        const auto it = resposta.find("idVinculacaoAplicativo");
        if (it != resposta.end() && it->is_string()) id = QString::fromStdString(it->get<std::string>());
    }
    // Without a link id there is nothing to keep: the page stays unlinked.
    if (!id || id->isEmpty()) throw AppException(QStringLiteral("O serviço de vinculação não devolveu a vinculação."));
    record.monitorKdsIdVinculacao = id;

    std::optional<PontoImpressaoConfigDto> salvo = getById(record.base.id);
    // The point isn't stored yet, so the link exists only in the returned record, and the caller
    // has to save it.
    if (!salvo) return record;
    // Starts from the stored row and copies just the two display fields, so other edits still open
    // in the form aren't saved as a side effect.
    salvo->monitorKdsIdVinculacao = record.monitorKdsIdVinculacao;
    salvo->monitorKdsHabilitado = record.monitorKdsHabilitado;
    return saveOrUpdate(*salvo);
}

std::optional<PontoImpressaoConfigDto> PontoImpressaoConfigService::desvincularMonitorKDS(const PontoImpressaoConfigDto& record)
{
    // The base goes first: if this throws, the local link is untouched and the user can try again.
    if (BaseCentralizadaContext::ativada()) sinc().desvincularMonitorKds(record.base.id.value_or(QString()));
    std::optional<PontoImpressaoConfigDto> salvo = getById(record.base.id);
    if (!salvo) return std::nullopt;
    salvo->monitorKdsIdVinculacao.reset();
    // Written directly and not through saveOrUpdate, because the base has already been told above.
    // The field was reset in `salvo` as well, so the returned record shows the point as unlinked.
    pontos_->desvincularMonitorKds(*salvo->base.id);
    return salvo;
}
