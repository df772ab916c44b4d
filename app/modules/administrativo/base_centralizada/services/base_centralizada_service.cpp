/*
 * Enrols this installation with a cloud or local-network server and runs the first full data
 * exchange, keeping the outcome in the single base_centralizada row. Enrolment creates the company
 * or reads its ids from a token; realizarSincronizacaoInicial then downloads or uploads the data,
 * depending on row.cargaInicial. Either direction saves the row as sincronizando before the
 * transfer and as ativada after it, then starts the engine in d_.motor. Rows are saved first and
 * published through atualizarInstancia afterwards, so listeners follow the database. An empty
 * server answer arrives as NoContentException, which several methods read as success or as a yes.
 */
#include "modules/administrativo/base_centralizada/services/base_centralizada_service.h"

#include <QRegularExpression>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "modules/administrativo/base_centralizada/repositories/base_centralizada_repository_local.h"
#include "modules/administrativo/base_centralizada/services/dispositivo_cliente_service.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/sincronizacao/repositories/sincronizacao_repository_local.h"
#include "modules/administrativo/sincronizacao/services/carga_inicial_sinc.h"
#include "modules/administrativo/sincronizacao/services/sincronizacao_service.h"
#include "modules/app_config/app_config_service.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_repository_local.h"
#include "shared/analytics/coleta_erros.h"
#include "shared/api/api_exception.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/exceptions/loading_dialog_cancel_exception.h"
#include "shared/services/logger.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqflite_ponto_de_restauracao.h"
#include "shared/utils/semantic_version.h"
#include "shared/utils/uuid_generator.h"
#include "utilvano/utils/encrypt.h"
#include "utilvano/utils/jwt_utils.h"

using Json = nlohmann::ordered_json;

namespace {

// Keeps the digits alone, so "12.345/0001" gives "123450001". An absent value gives an empty
// string, which callers test to detect a missing CPF/CNPJ.
QString digitos(const std::optional<QString>& texto)
{
    QString out;
    for (const QChar c : texto.value_or(QString()))
        if (c.isDigit()) out += c;
    return out;
}

// A key missing from the map yields an empty string, so the request carries an empty field instead
// of failing.
std::string texto(const QVariantMap& mapa, const char* chave) { return mapa.value(QLatin1String(chave)).toString().toStdString(); }

QString textoDoErro(const std::exception& e)
{
    QString t = QString::fromUtf8(e.what());
    // AppException carries its own message, which is preferred to what(). The 11 characters of
    // "Exception: " are then cut, because callers put this text after a prefix of their own.
    if (const auto* app = dynamic_cast<const AppException*>(&e)) t = app->message();
    if (t.startsWith(QLatin1String("Exception: "))) t = t.mid(11);
    return t;
}

// A required text member of an answer.
QString exigirTexto(const Json& obj, const char* chave)
{
    // An answer that is not an object takes the same path as one lacking the field. The type is
    // tested before get, which would otherwise throw a library error instead of this message, and
    // an empty string counts as missing.
    const auto it = obj.is_object() ? obj.find(chave) : obj.end();
    if (it == obj.end() || !it->is_string() || it->get<std::string>().empty())
        throw AppException(QStringLiteral("Resposta da nuvem sem o campo \"%1\".").arg(QLatin1String(chave)));
    return QString::fromStdString(it->get<std::string>());
}

// Accepts JSON integers only: 3 passes, while 3.0 and "3" are reported as a missing field.
int exigirInteiro(const Json& obj, const char* chave)
{
    const auto it = obj.is_object() ? obj.find(chave) : obj.end();
    if (it == obj.end() || !it->is_number_integer())
        throw AppException(QStringLiteral("Resposta da nuvem sem o campo \"%1\".").arg(QLatin1String(chave)));
    return it->get<int>();
}

const Json& membro(const Json& obj, const char* chave)
{
    // The static empty object gives the returned reference something lasting to point at when the
    // member is absent. A following exigirTexto then fails with the name of the inner field. When
    // the member exists, the reference points into obj, which must outlive it.
    static const Json vazio = Json::object();
    const auto it = obj.is_object() ? obj.find(chave) : obj.end();
    return it == obj.end() ? vazio : *it;
}

DispositivoCloud dispositivoDe(const Json& obj) { return {exigirInteiro(obj, "codigo"), exigirTexto(obj, "id")}; }

// The local server's minimum version; the cloud is not asked.
void verificarVersaoServidorLocal(const BaseCentralizadaDto& row)
{
    if (!AmbienteServidorCloud::redeLocal(row.ambienteServidorCloud)) return;
    SemanticVersion versao;
    try {
        versao = SemanticVersion::parse(BaseCentralizadaApi().getApiVersion());
    } catch (const std::exception& e) {
        // Failing to obtain the version stops the caller just as an old version does, but with the
        // underlying error in the message.
        throw AppException(QStringLiteral("Erro ao obter a versão do servidor local: ") + textoDoErro(e));
    }
    // Version 1.9.5 is refused and 2.0.0 is accepted.
    if (versao < SemanticVersion{2, 0, 0, {}, {}})
        throw AppException(QStringLiteral("Para continuar utilizando a sincronização na rede local, é necessário atualizar o "
                                          "servidor para a versão mais recente."));
}

// Asks `alvo` to delete the company's database; a 404 is fine, other failures are only reported.
void excluirBanco(const QString& cpfCnpj, const BaseCentralizadaApiInfo& alvo)
{
    // Standard exceptions end here, which matters because this may run through d_.semEsperar after
    // the caller has moved on and can no longer handle them.
    try {
        (void)BaseCentralizadaApi(alvo).post(QStringLiteral("empresas/deletar_banco_cliente"),
                                             Json{{"cpfCnpj", digitos(cpfCnpj).toStdString()}});
    } catch (const NotFoundException&) {
    } catch (const NoContentException&) {
    } catch (const std::exception& e) {
        ColetaErrosUtil::deletarBancoClienteCloud(textoDoErro(e), Logger::currentStackTrace());
    }
}

}  // namespace

BaseCentralizadaService::BaseCentralizadaService(Dependencias d) : d_(std::move(d)) {}

QDateTime BaseCentralizadaService::agora() const { return d_.agora ? d_.agora() : QDateTime::currentDateTime(); }

std::optional<BaseCentralizadaDto> BaseCentralizadaService::getFirst() { return d_.repositorio->getFirst(); }

// Joins the caller's transaction when one is given and leaves the commit to it; otherwise opens
// one and commits it itself. The row is a copy, so callers must take the returned value to see
// what saving changed in it.
BaseCentralizadaDto BaseCentralizadaService::salvar(BaseCentralizadaDto row, Transaction* txn)
{
    auto db = SQFLiteHelper::getDb();
    std::optional<Transaction> propria;
    if (!txn) {
        propria.emplace(*db);
        txn = &*propria;
    }
    // A row can carry an id and still be absent from the table. It is inserted in that case, since
    // an update would match nothing.
    if (row.base.isNew() || !d_.repositorio->dataExists(row.base.id, txn)) d_.repositorio->saveInTransaction(row, *txn, false);
    else d_.repositorio->updateInTransaction(row, *txn, false);
    if (propria) propria->commit();
    return row;
}

BaseCentralizadaDto BaseCentralizadaService::saveOrUpdate(BaseCentralizadaDto row) { return salvar(std::move(row)); }

void BaseCentralizadaService::atualizarInstancia(const BaseCentralizadaDto& row)
{
    if (d_.estado.atualizarInstanciaBaseCentralizada) d_.estado.atualizarInstanciaBaseCentralizada(row);
}

// The answer is read from the kind of response: no content means registered, while a body or a 404
// means not registered. Other failures propagate, so a network error is not taken for a no.
bool BaseCentralizadaService::empresaCadastrada(const std::optional<QString>& cpfCnpj)
{
    const QString d = digitos(cpfCnpj);
    if (d.isEmpty())
        throw AppException(QStringLiteral("O campo CPF/CNPJ é obrigatório para ativar a sincronização com a nuvem."));
    try {
        (void)BaseCentralizadaApi().get(QStringLiteral("empresas/cpfCnpj/") + d);
        return false;
    } catch (const NoContentException&) {
        return true;
    } catch (const NotFoundException&) {
        return false;
    }
}

BaseCentralizadaDto BaseCentralizadaService::cadastrarBaseCentralizada(const QVariantMap& info)
{
    // Starting from the stored row keeps the table at one row when enrolment is repeated.
    BaseCentralizadaDto row = getFirst().value_or(BaseCentralizadaFactory::newDto());
    const std::optional<DadosEmpresaDto> empresa = d_.dadosEmpresa->getFirst();
    if (!empresa) throw AppException(QStringLiteral("Dados da empresa não cadastrado."));
    const QString cpfCnpj = digitos(empresa->cpfCnpj);
    if (cpfCnpj.isEmpty()) throw AppException(QStringLiteral("CPF/CNPJ não cadastrado nos dados da empresa."));
    // Derived, never typed nor kept: every later sign-in derives it again.
    const std::string senha = Encrypt::encrypt(cpfCnpj).toStdString();
    const std::string nome = empresa->nome.value_or(QString()).toStdString();
    // The idEmpresa generated here is only part of the request; the id that gets stored is the one
    // the server returns.
    const Json corpo{{"idEmpresa", UuidGenerator::v1().toStdString()},
                     {"nome", nome},
                     {"cpfCnpj", cpfCnpj.toStdString()},
                     {"email", empresa->email.value_or(QString()).toStdString()},
                     {"dispositivoNome", nome},
                     {"dispositivoMarca", texto(info, "manufacturer")},
                     {"dispositivoModelo", texto(info, "accessFrom")},
                     {"dispositivoSO", texto(info, "operationalSystemVersion")},
                     {"dispositivoSerial", texto(info, "serial")},
                     {"senha", senha},
                     {"senhaConfirmacao", senha}};
    const Json r = BaseCentralizadaApi().post(QStringLiteral("empresas"), corpo);
    // Every field needed from the answer is extracted before salvar, so an incomplete answer
    // throws without changing the local row.
    const DispositivoCloud dispositivo = dispositivoDe(membro(r, "dispositivo"));
    row.idDispositivo = dispositivo.id;
    row.codigoDispositivo = dispositivo.codigo;
    row.idUsuario = exigirTexto(membro(r, "usuario"), "id");
    row.idEmpresa = exigirTexto(membro(r, "empresa"), "id");
    // The row may come from an earlier enrolment, so its old cursor is dropped.
    row.ultimoIdSincronizado = 0;
    BaseCentralizadaApi::setBearerToken(exigirTexto(membro(r, "auth"), "accessToken"));
    row = salvar(row);
    atualizarInstancia(row);
    // Activation comes after the row is stored and the token is set. If it fails, the exception
    // reaches the caller but the new ids are already kept locally.
    ativarEmpresa(*row.idEmpresa);
    return row;
}

void BaseCentralizadaService::ativarEmpresa(const QString& idEmpresa)
{
    try {
        (void)BaseCentralizadaApi().post(QStringLiteral("empresas/%1/ativar").arg(idEmpresa));
    } catch (const NoContentException&) {
    }
}

std::pair<QString, QString> BaseCentralizadaService::buscarIdsCloud()
{
    // The token is requested with the placeholder device id because the device has not been
    // resolved yet. Its payload supplies both results: nameid is taken as the company id and
    // unique_name as the user id, in the order buscarCadastroNoCloud unpacks them.
    const QString token = BaseCentralizadaApi().gerarToken(BaseCentralizadaDto::kIdDispositivoVazio);
    const JwtUtils jwt(token);
    return {exigirTexto(jwt.payload, "nameid"), exigirTexto(jwt.payload, "unique_name")};
}

bool BaseCentralizadaService::verificarCargaInicialRealizada(const QString& idEmpresa)
{
    try {
        const Json r = BaseCentralizadaApi().get(QStringLiteral("empresas/") + idEmpresa);
        const auto it = r.is_object() ? r.find("cargaInicial") : r.end();
        // Only an explicit true counts. A missing field, another type or a 404 reads as false,
        // which later sends realizarSincronizacaoInicial down the upload path.
        return it != r.end() && it->is_boolean() && it->get<bool>();
    } catch (const NotFoundException&) {
        return false;
    }
}

BaseCentralizadaDto BaseCentralizadaService::buscarCadastroNoCloud(const QVariantMap& info)
{
    BaseCentralizadaDto row = getFirst().value_or(BaseCentralizadaFactory::newDto());
    const auto [idEmpresa, idUsuario] = buscarIdsCloud();
    row.idEmpresa = idEmpresa;
    row.idUsuario = idUsuario;
    // A device id left from an earlier enrolment is replaced by the placeholder until the lookup
    // below supplies the real one.
    row.idDispositivo = BaseCentralizadaDto::kIdDispositivoVazio;
    const DispositivoCloud dispositivo = tratarCadastroDispositivoCloud(info, idEmpresa);
    row.idDispositivo = dispositivo.id;
    row.codigoDispositivo = dispositivo.codigo;
    // This flag picks the direction of the first exchange: true downloads the company's existing
    // data, false uploads this device's data.
    row.cargaInicial = verificarCargaInicialRealizada(idEmpresa);
    row = salvar(row);
    atualizarInstancia(row);
    return row;
}

bool BaseCentralizadaService::podeCadastrarNaRedeLocal()
{
    const Json r = BaseCentralizadaApi().get(QStringLiteral("empresas/pode-cadastrar"));
    const auto it = r.is_object() ? r.find("podeCadastrar") : r.end();
    // Only an explicit false refuses. A missing, null or non-boolean field allows the
    // registration.
    if (it == r.end() || it->is_null()) return true;
    return it->is_boolean() ? it->get<bool>() : true;
}

std::optional<DispositivoCloud> BaseCentralizadaService::carregarDadosDevicePeloSerial(const QString& serial)
{
    try {
        // Percent-encoding keeps the serial within one path segment, so "A/1" is sent as "A%2F1".
        // Only an empty answer means an unknown device; other errors propagate, so a failed lookup
        // does not lead to a second registration.
        return dispositivoDe(BaseCentralizadaApi().get(QStringLiteral("dispositivos/serial/") + QString::fromUtf8(QUrl::toPercentEncoding(serial))));
    } catch (const NoContentException&) {
        return std::nullopt;
    }
}

// Looks for an existing device before creating one, first by the machine serial and then by the
// "serial" entry of info. An empty serial skips its lookup. A match on the machine serial also
// refreshes the server's record, which then receives the "serial" value used by the second lookup.
DispositivoCloud BaseCentralizadaService::tratarCadastroDispositivoCloud(const QVariantMap& info, const QString& idEmpresa)
{
    const QString serialMaquina = d_.serialMaquina ? d_.serialMaquina() : info.value(QStringLiteral("serialDispositivo")).toString();
    if (!serialMaquina.isEmpty()) {
        if (auto achado = carregarDadosDevicePeloSerial(serialMaquina)) {
            atualizarDispositivo(achado->id, info);
            return *achado;
        }
    }
    const QString serial = info.value(QStringLiteral("serial")).toString();
    if (!serial.isEmpty())
        if (auto achado = carregarDadosDevicePeloSerial(serial)) return *achado;
    return cadastrarDispositivo(idEmpresa, info);
}

DispositivoCloud BaseCentralizadaService::cadastrarDispositivo(const QString& idEmpresa, const QVariantMap& info)
{
    const Json corpo{{"nome", texto(info, "accessFrom")}, {"marca", texto(info, "manufacturer")},
                     {"modelo", texto(info, "accessFrom")}, {"so", texto(info, "operationalSystem")},
                     {"serial", texto(info, "serial")},     {"idEmpresa", idEmpresa.toStdString()}};
    return dispositivoDe(BaseCentralizadaApi().post(QStringLiteral("dispositivos"), corpo));
}

void BaseCentralizadaService::atualizarDispositivo(const QString& id, const QVariantMap& info)
{
    const Json corpo{{"id", id.toStdString()},
                     {"nome", texto(info, "accessFrom")},
                     {"marca", texto(info, "manufacturer")},
                     {"modelo", texto(info, "accessFrom")},
                     {"so", texto(info, "operationalSystem")},
                     {"serial", texto(info, "serial")},
                     {"Ativo", true}};
    try {
        (void)BaseCentralizadaApi().put(QStringLiteral("dispositivos"), corpo);
    } catch (const NoContentException&) {
    }
}

void BaseCentralizadaService::cadastrarDispositivoCliente(const BaseCentralizadaDto& row, Transaction& txn)
{
    DispositivoClienteDto d;
    d.codigoDispositivo = row.codigoDispositivo;
    // Pads the code to two digits: 7 gives "Dispositivo 07", 12 gives "Dispositivo 12", and 123 is
    // left whole.
    d.nome = QStringLiteral("Dispositivo %1").arg(row.codigoDispositivo, 2, 10, QLatin1Char('0'));
    d.idDispositivo = row.idDispositivo;
    // The qualified name calls the base class version directly, bypassing any version the device
    // service defines itself.
    d_.dispositivos->BaseService<DispositivoClienteDto>::saveOrUpdateInTransaction(d, txn);
}

void BaseCentralizadaService::criarFechamentoCaixaDispositivo(const BaseCentralizadaDto& row, Transaction& txn)
{
    // The closing record is tied to the row's device id, so the row must already hold its final id
    // when this is called.
    FechamentoCaixaDto caixa = FechamentoCaixaDto::novo(row.idDispositivo, agora());
    d_.caixas->saveInTransaction(caixa, txn, false);
}

void BaseCentralizadaService::start_sync()
{
    std::optional<AppConfigDto> config = d_.appConfig->getFirst();
    if (!config) throw AppException(QStringLiteral("AppConfig não cadastrado."));
    // This block runs until its flag is stored, then is skipped on later starts. It resolves the
    // device again by serial and moves the row to the id and code found.
    if (!config->migracaoSerialRealizada) {
        std::optional<BaseCentralizadaDto> lida = getFirst();
        if (!lida) throw AppException(QStringLiteral("Configuração da sincronização com a nuvem não encontrada."));
        BaseCentralizadaDto row = *lida;
        if (!row.idEmpresa || row.idEmpresa->isEmpty()) throw AppException(QStringLiteral("Empresa da sincronização não encontrada."));
        const QVariantMap info = d_.deviceInfo ? d_.deviceInfo() : QVariantMap();
        const DispositivoCloud dispositivo = tratarCadastroDispositivoCloud(info, *row.idEmpresa);
        row.idDispositivo = dispositivo.id;
        row.codigoDispositivo = dispositivo.codigo;
        // Both checks use the new device id and run before the transaction opens, as does the
        // server call above, so the transaction covers local writes alone.
        const bool semDispositivo = !d_.dispositivos->getByIdDispositivo(row.idDispositivo).has_value();
        const bool semCaixa = d_.caixas->getFull(QueryOptions{}, row.idDispositivo).empty();
        config->migracaoSerialRealizada = true;
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        row = salvar(row, &txn);
        // The flag is written together with the row and the records that depend on it. If any
        // write fails, nothing is committed and the next start repeats the migration.
        d_.appConfig->repository->updateInTransaction(*config, txn, false);
        if (semDispositivo) cadastrarDispositivoCliente(row, txn);
        if (semCaixa) criarFechamentoCaixaDispositivo(row, txn);
        txn.commit();
        // Published only after the commit, so listeners do not see a device id that was never
        // stored.
        atualizarInstancia(row);
    }
    if (d_.motor) d_.motor->start_sync();
}

void BaseCentralizadaService::stop_sync()
{
    if (d_.motor) d_.motor->stop_sync();
}

void BaseCentralizadaService::invalidarCachesEmpresa()
{
    try {
        (void)BaseCentralizadaApi().get(QStringLiteral("empresas/invalidar-caches"));
    } catch (const NoContentException&) {
    } catch (const std::exception& e) {
        // A failure is reported and then dropped, so callers carry on even when the caches were
        // not invalidated.
        ColetaErrosUtil::invalidarCachesAoTrocarDeAmbiente(textoDoErro(e), Logger::currentStackTrace());
    }
}

// ---- Initial load ----

bool BaseCentralizadaService::podeEnviarCargaInicial(const QString& idDispositivo)
{
    // No content means this device may send the load. A body or a 404 means it may not, and the
    // caller then tells the user that another device has started.
    try {
        (void)BaseCentralizadaApi().get(QStringLiteral("empresas/dispositivo-inicial/") + idDispositivo);
        return false;
    } catch (const NoContentException&) {
        return true;
    } catch (const NotFoundException&) {
        return false;
    }
}

// Errors other than an empty answer propagate, which keeps enviarCargaInicial from committing its
// activation.
void BaseCentralizadaService::postCargaInicialConcluir(const QString& idEmpresa)
{
    try {
        (void)BaseCentralizadaApi().post(QStringLiteral("empresas/carga-inicial/%1/concluir").arg(idEmpresa));
    } catch (const NoContentException&) {
    }
}

qint64 BaseCentralizadaService::buscarUltimoIdSincronizado()
{
    try {
        const Json r = BaseCentralizadaApi().get(QStringLiteral("sincronizacoes/ultimo"));
        const auto it = r.is_object() ? r.find("id") : r.end();
        // A body without an integer id is an error, not a zero cursor. Zero is returned only when
        // the server answers with no content.
        if (it == r.end() || !it->is_number_integer()) throw AppException(QStringLiteral("Resposta da nuvem sem o campo \"id\"."));
        return it->get<qint64>();
    } catch (const NoContentException&) {
        return 0;
    }
}

void BaseCentralizadaService::realizarSincronizacaoInicial(const Progresso& progresso, BaseCentralizadaDto row)
{
    progresso(QStringLiteral("Verificando estado da carga inicial..."));
    if (row.cargaInicial) {
        progresso(QStringLiteral("Buscando a carga inicial..."));
        // The restore point must exist before buscarCargaInicial, which can clear the local
        // tables.
        SQFlitePontoDeRestauracao::criar();
        try {
            buscarCargaInicial(progresso, row);
            SQFlitePontoDeRestauracao::renomearComTimestamp();
            if (d_.estado.recarregarAposCarga) d_.estado.recarregarAposCarga();
        } catch (const LoadingDialogCancelException& e) {
            // The engine is stopped before the database is restored, so it does not work on data
            // that is being replaced.
            stop_sync();
            SQFlitePontoDeRestauracao::restaurar();
            // The row is read again because the restored database holds its own version; the one
            // in memory describes the cancelled load. It is then saved with synchronisation turned
            // off.
            BaseCentralizadaDto restaurada = getFirst().value_or(row);
            restaurada.setAtributosSincronizacaoDesativada();
            restaurada = salvar(restaurada);
            atualizarInstancia(restaurada);
            throw LoadingDialogCancelException(
                QStringLiteral("Você escolheu cancelar a sincronização com a nuvem, seu banco foi restaurado ao estado anterior.\nErro: ") +
                e.message());
        } catch (const AplicativoDesatualizadoParaSincronizar&) {
            throw;
        } catch (const std::exception& e) {
            // The database is not restored here, so a row already saved as sincronizando stays so.
            // The next attempt started from that row continues the load without clearing the
            // tables again.
            throw AppException(QStringLiteral("Houve um erro durante a sincronização.\nErro: ") + textoDoErro(e));
        }
        return;
    }
    // Permission is checked before the server's tables are cleared below, so a refused device does
    // not erase what another one is sending.
    if (!podeEnviarCargaInicial(row.idDispositivo))
        throw AppException(QStringLiteral("Outro dispositivo já iniciou o processo de envio da carga inicial nesta empresa, é "
                                          "necessário que ele termine o envio dos dados para que outros dispositivos possam "
                                          "iniciar a sincronização."));
    CargaInicialSinc::Dependencias cd;
    cd.servicos = d_.motor ? d_.motor->servicos() : std::vector<std::shared_ptr<ISincService>>{};
    cd.baseCentralizada = d_.repositorio;
    // A row still marked sincronizando belongs to an interrupted upload. Clearing is skipped then,
    // so what was already sent is kept.
    if (!row.sincronizando) CargaInicialSinc(cd).limparTodasTabelasApi();
    SQFlitePontoDeRestauracao::criar();
    progresso(QStringLiteral("Realizando carga inicial..."));
    SQFLiteHelper::atualizarIdDispositivo(row.idDispositivo);
    try {
        enviarCargaInicial(progresso, row);
        // Replication is enabled only after the whole upload has succeeded, and only for the
        // replicated local environment.
        if (row.ambienteServidorCloud == EnumAmbienteServidorCloud::redeLocalComReplicacao) habilitarReplicacao();
        SQFlitePontoDeRestauracao::renomearComTimestamp();
    } catch (const LoadingDialogCancelException& e) {
        // Unlike a cancelled download, this keeps the current local database: the restore point is
        // renamed and only the row's synchronisation attributes are reset.
        SQFlitePontoDeRestauracao::renomearComTimestamp();
        BaseCentralizadaDto reset = getFirst().value_or(row);
        reset.setAtributosSincronizacaoDesativada();
        reset = salvar(reset);
        atualizarInstancia(reset);
        throw LoadingDialogCancelException(QStringLiteral("Você escolheu cancelar a sincronização com a nuvem.\nErro: ") + e.message());
    }
}

void BaseCentralizadaService::enviarCargaInicial(const Progresso& progresso, BaseCentralizadaDto& row)
{
    // Saved before anything is sent, so an upload that stops halfway is recognised as unfinished
    // on the next attempt.
    row.sincronizando = true;
    row = salvar(row);
    d_.dispositivos->repository->deleteAll();
    d_.caixas->verificarCaixasAbertos(row.idDispositivo);
    CargaInicialSinc::Dependencias cd;
    cd.servicos = d_.motor ? d_.motor->servicos() : std::vector<std::shared_ptr<ISincService>>{};
    cd.baseCentralizada = d_.repositorio;
    cd.triggersHabilitadas = d_.motor ? &d_.motor->triggersHabilitadas : nullptr;
    // The lambda holds its own copy because row is passed by reference to the load and may change
    // while the version check is still in use.
    const BaseCentralizadaDto copia = row;
    cd.verificarVersao = [copia] { verificarVersaoServidorLocal(copia); };
    CargaInicialSinc(cd).enviarCargaInicial(progresso, row);
    // Read after the upload has ended, so the cursor starts from the server's last id at that
    // point instead of one from before the sending.
    const qint64 ultimo = buscarUltimoIdSincronizado();

    // The activated state is built in a copy, so a failure before the commit leaves the caller's
    // row still marked sincronizando.
    BaseCentralizadaDto final = row;
    final.ativada = true;
    final.mensagemErro.reset();
    final.tabelasSincronizadas = QStringList();
    final.ultimoIdSincronizado = ultimo;
    final.cargaInicial = true;
    final.sincronizando = false;
    final.dataUltimaSincronizacao = agora();
    {
        // The server's completion and the local activation stand or fall together: the one
        // network call made under a transaction, bounded by the client's deadline. The load is
        // modal and the loop is stopped, so nothing else waits for the database meanwhile.
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        final = salvar(final, &txn);
        // The queue is emptied before the four calls below add their initial entries; the reverse
        // order would delete them. They share one timestamp.
        d_.fila->deleteAll(&txn);
        cadastrarDispositivoCliente(final, txn);
        const QDateTime t = agora();
        d_.fila->criarSincronizacaoInicialFotos(txn, t);
        d_.fila->criarSincronizacaoInicialContasReceberAvulsas(txn, t);
        d_.fila->criarSincronizacaoInicialVendas(txn, t);
        d_.fila->criarSincronizacaoInicialVinculoVendasNotasFiscais(txn, t);
        postCargaInicialConcluir(final.idEmpresa.value_or(QString()));
        txn.commit();
    }
    row = final;
    atualizarInstancia(row);
    if (d_.motor) d_.motor->start_sync();
}

void BaseCentralizadaService::buscarCargaInicial(const Progresso& progresso, BaseCentralizadaDto& row)
{
    if (d_.estado.novoSincInfo) d_.estado.novoSincInfo();
    stop_sync();
    // Stopping the engine is followed by waiting for its current run, so the tables are not
    // cleared while that run is still using them.
    if (d_.motor) d_.motor->aguardarExecucao();
    // A fresh load takes the cursor before downloading, so changes the server records during the
    // load come after it and remain for the engine to fetch. A resumed load keeps both its stored
    // cursor and the rows already received.
    if (!row.sincronizando) {
        row.ultimoIdSincronizado = buscarUltimoIdSincronizado();
        row.sincronizando = true;
        row = salvar(row);
        atualizarInstancia(row);
        SQFLiteHelper::limparTabelasDoBanco();
    }
    CargaInicialSinc::Dependencias cd;
    cd.servicos = d_.motor ? d_.motor->servicos() : std::vector<std::shared_ptr<ISincService>>{};
    cd.baseCentralizada = d_.repositorio;
    cd.triggersHabilitadas = d_.motor ? &d_.motor->triggersHabilitadas : nullptr;
    const BaseCentralizadaDto copia = row;
    cd.verificarVersao = [copia] { verificarVersaoServidorLocal(copia); };
    CargaInicialSinc(cd).buscarCargaInicial(progresso, row);

    row.tabelasSincronizadas = QStringList();
    row.mensagemErro.reset();
    row.ativada = true;
    row.sincronizando = false;
    row.dataUltimaSincronizacao = agora();
    row.cargaInicial = true;
    // Checked after the load because the downloaded data may already contain this device and its
    // cash closing. Only what is missing is created, which avoids duplicates.
    const bool semDispositivo = !d_.dispositivos->getByIdDispositivo(row.idDispositivo).has_value();
    const bool semCaixa = d_.caixas->getFull(QueryOptions{}, row.idDispositivo).empty();
    {
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        row = salvar(row, &txn);
        // The synchronisation table is cleared in the transaction that activates the row, so
        // neither change is stored without the other.
        SQFLiteHelper::limparTabelaDeSincronizacao(txn);
        if (semDispositivo) cadastrarDispositivoCliente(row, txn);
        if (semCaixa) criarFechamentoCaixaDispositivo(row, txn);
        txn.commit();
    }
    atualizarInstancia(row);
    if (d_.motor) d_.motor->start_sync();
}

void BaseCentralizadaService::habilitarReplicacao()
{
    invalidarCachesEmpresa();
    try {
        (void)BaseCentralizadaApi().post(QStringLiteral("replicacao/habilitar-replicacao"));
    } catch (const NoContentException&) {
    } catch (const NotFoundException&) {
    } catch (const std::exception& e) {
        // Reported without being thrown: the upload that precedes this call stays valid even when
        // replication could not be enabled.
        ColetaErrosUtil::habilitarReplicacaoRedeLocal(textoDoErro(e), Logger::currentStackTrace());
    }
}

// ---- Environment, local server and password ----

bool BaseCentralizadaService::desabilitarReplicacao(const QString& cpfCnpj)
{
    try {
        // A company the server does not know has nothing to disable, which counts as success.
        // False is returned for unexpected failures, including the error raised for an empty
        // CPF/CNPJ, and tells the caller that a deletion is still pending.
        if (!empresaCadastrada(cpfCnpj)) return true;
        invalidarCachesEmpresa();
        (void)BaseCentralizadaApi().post(QStringLiteral("replicacao/desabilitar-replicacao"));
        return true;
    } catch (const NoContentException&) {
        return true;
    } catch (const NotFoundException&) {
        return true;
    } catch (const std::exception& e) {
        ColetaErrosUtil::desabilitarReplicacaoRedeLocal(textoDoErro(e), Logger::currentStackTrace());
        return false;
    }
}

void BaseCentralizadaService::deletarBancoCliente(const QString& cpfCnpj)
{
    excluirBanco(cpfCnpj, ApiContext::get()->baseCentralizada());
}

void BaseCentralizadaService::atualizaAmbienteServidorCloud(EnumAmbienteServidorCloud anterior, EnumAmbienteServidorCloud novo,
                                                            const std::optional<QString>& ip)
{
    const std::optional<DadosEmpresaDto> empresa = d_.dadosEmpresa->getFirst();
    if (!empresa) throw AppException(QStringLiteral("Dados empresa não cadastrado."));
    const QString cpfCnpj = digitos(empresa->cpfCnpj);
    bool exclusaoPendente = false;
    try {
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        d_.repositorio->atualizaAmbienteServidorCloud(novo, ip, txn);
        // When only the address changes, the row is updated and no database is deleted. A change
        // of environment also asks the server being left to delete the company's database.
        if (anterior != novo) {
            if (anterior == EnumAmbienteServidorCloud::redeLocalComReplicacao) exclusaoPendente = !desabilitarReplicacao(cpfCnpj);
            // Bound to the server being left now, however late it runs.
            auto excluir = [cpfCnpj, deixado = ApiContext::get()->baseCentralizada()] { excluirBanco(cpfCnpj, deixado); };
            if (d_.semEsperar) d_.semEsperar(excluir);
            else excluir();
        }
        txn.commit();
    } catch (const std::exception& e) {
        throw AppException(QStringLiteral("Erro ao atualizar o ambiente do servidor cloud: ") + textoDoErro(e));
    }
    // The callbacks run after the commit, so a failed change leaves the catalogue and the
    // in-memory environment as they were.
    if (d_.desligarCatalogo) d_.desligarCatalogo();
    if (d_.estado.ambienteServidor) d_.estado.ambienteServidor(novo, ip);
    // Leaving redeLocalComReplicacao for nuvem with a failed disable therefore leads to two
    // deletion requests, one to the old server and this one to the new.
    if (exclusaoPendente) {
        // Now to the new environment's server.
        BaseCentralizadaApiInfo novoServidor = ApiContext::get()->baseCentralizada();
        // Environment and address come from the arguments, so the target is right whether or not
        // the callback above has already updated the context.
        novoServidor.ambienteNuvem = !AmbienteServidorCloud::redeLocal(novo);
        novoServidor.ipServidorLocal = ip;
        auto excluir = [cpfCnpj, novoServidor] { excluirBanco(cpfCnpj, novoServidor); };
        if (d_.semEsperar) d_.semEsperar(excluir);
        else excluir();
    }
}

void BaseCentralizadaService::testarConexaoIpServidorLocal(const QString& ip)
{
    const QString host = ip.trimmed();
    static const QRegularExpression valido(QStringLiteral("^[A-Za-z0-9.-]+$"));
    if (!valido.match(host).hasMatch()) throw AppException(QStringLiteral("Não foi possível se conectar com o servidor"));
    HttpRequest req;
    req.url = QStringLiteral("http://%1:%2").arg(host, QLatin1String(BaseCentralizadaApi::kPortaServidorLocal));
    req.timeoutMs = int(d_.tempoLimiteTeste.count());
    req.deadlineMs = int(d_.tempoLimiteTeste.count());
    // Reachability is all that is tested: any exchange that raises no HttpFailure counts as
    // success and its content is ignored.
    try {
        (void)HttpClient::send(req);
    } catch (const HttpFailure& f) {
        switch (f.kind()) {
        // The server answered, but with an error status. Its status text becomes the message, or
        // the number when that text is blank, as in "HTTP 503".
        case HttpFailure::Kind::badResponse: {
            const QString status = f.response() ? f.response()->statusText.trimmed() : QString();
            throw AppException(status.isEmpty() && f.response() ? QStringLiteral("HTTP %1").arg(f.response()->status) : status);
        }
        case HttpFailure::Kind::timeout: throw AppException(QStringLiteral("Tempo limite de conexão excedido."));
        case HttpFailure::Kind::connectionError:
            if (ApiException::networkUnreachableErrorCodes.contains(f.osError()))
                throw AppException(QStringLiteral("Conexão com a internet indisponível."));
            throw AppException(QStringLiteral("Não foi possível se conectar com o servidor"));
        // These kinds leave the switch and reach the generic message below, which includes the
        // failure's own text.
        case HttpFailure::Kind::tooLarge:
        case HttpFailure::Kind::other: break;
        }
        throw AppException(QStringLiteral("Não foi possível se conectar com o servidor: ") + f.message());
    }
}

void BaseCentralizadaService::atualizaSenhaQuelvoCloud()
{
    try {
        std::optional<DadosEmpresaDto> empresa = d_.dadosEmpresa->getFirst();
        if (!empresa) throw AppException(QStringLiteral("Empresa não encontrada."));
        // The old CPF/CNPJ doubles as the mark of a pending change; without it there is nothing to
        // send.
        if (!empresa->cpfCnpjAntigo) return;
        const QString atual = digitos(empresa->cpfCnpj);
        // Both passwords are derived from digits alone, as at enrolment: the old number gives the
        // current password and the present number gives the new one.
        const Json corpo{{"cpfCnpj", atual.toStdString()},
                         {"email", empresa->email.value_or(QString()).toStdString()},
                         {"senha", Encrypt::encrypt(digitos(empresa->cpfCnpjAntigo)).toStdString()},
                         {"senhaNova", Encrypt::encrypt(atual).toStdString()}};
        try {
            (void)BaseCentralizadaApi().post(QStringLiteral("Usuarios/alterar-senha"), corpo);
        } catch (const NoContentException&) {
        }
        // The mark is cleared only after the server has accepted the change. If the request fails,
        // it stays stored and a later call can try again.
        empresa->cpfCnpjAntigo.reset();
        d_.dadosEmpresa->saveOrUpdate(*empresa);
    } catch (const std::exception& e) {
        throw AppException(QStringLiteral("Houve um erro ao atualizar CPF/CNPJ.\nErro: ") + textoDoErro(e));
    }
}
