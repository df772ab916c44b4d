/*
 * Stores the NF-e settings row in SQLite, keeps the process-wide live copy in step with it and
 * holds the service that puts the centralised base ahead of the local write. toMap picks the
 * columns of a write by the insert flag and the issuing switch; NfeConfigLiveCopy::atualizar then
 * passes the written record to the copy. Inside a caller's transaction a rollback hook holding the
 * old copy is registered between the two. The service sends to the base first, so a refusal there
 * stops the local write.
 */
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"

#include <mutex>

#include "modules/administrativo/nfe_config/nfe_config_live_copy.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "shared/services/logger.h"
#include "utilvano/utils/encrypt.h"

namespace {

// Rows written by earlier builds hold the password in clear: it is read as it is and encrypted
// at the row's next write.
QString senhaGuardada(const QString& coluna)
{
    try {
        return Encrypt::decrypt(coluna);
    } catch (const AppException&) {
        return coluna;
    }
}

}  // namespace

namespace {
// Set while a new row is inserted: the switched-off form below is an update's only.
thread_local bool inserindo = false;

// Scope guard around an insert. toMap receives the record alone and learns from this thread's flag
// that the write is an insert. The destructor clears it even when the insert throws; otherwise the
// thread's next update would be mapped as a new row. Guards do not nest: the inner one's end
// clears the flag for the outer.
struct Inserindo {
    Inserindo() { inserindo = true; }
    ~Inserindo() { inserindo = false; }
    Inserindo(const Inserindo&) = delete;
    Inserindo& operator=(const Inserindo&) = delete;
};

// A new switched-off row: what is set, and the columns' defaults (QR-code version 3 and the like)
// for the rest.
ColumnValues novaLinhaDesligada(const ColumnValues& colunas)
{
    ColumnValues map;
    // Leaving a column out lets SQLite apply its default. A set nfc_habilitada becomes 0 whatever
    // it held, which adicionarCertificado relies on when it passes true.
    for (const auto& [coluna, valor] : colunas)
        if (!valor.isNull()) map.emplace_back(coluna, coluna == u"nfc_habilitada" ? QVariant(0) : valor);
    return map;
}
// A write inside a longer transaction refreshes the live copy at once; if that transaction rolls
// back, the copy goes back to the record the database still holds.
void desfazerCopiaNoRollback(Transaction& txn)
{
    const std::shared_ptr<INfeConfigLiveCopy> copy = NfeConfigLiveCopy::current();
    if (!copy) return;
    txn.onRollback([antes = copy->nfeConfigDto()] { NfeConfigLiveCopy::restaurar(antes); });
}
}  // namespace

ColumnValues NfeConfigRepositoryLocal::toMap(const NfeConfigDto& r) const
{
    // An unset switch counts as off here. An update of such a record yields the single column
    // nfc_habilitada = 0, and edits to its other fields are not written.
    if (!r.habilitada()) {
        // Switching issuing off keeps every other setting of the row, its change time included.
        if (!inserindo) return {{QStringLiteral("nfc_habilitada"), 0}};
        return novaLinhaDesligada(declared().toMap(r));
    }
    // A new row takes the columns' defaults for what the screen left unset (the POS flags the
    // user never ticked): an explicit NULL would fail their NOT NULL.
    if (inserindo) {
        ColumnValues map;
        for (auto& [coluna, valor] : declared().toMap(r))
            if (!valor.isNull()) map.emplace_back(coluna, valor);
        return map;
    }
    // An update with issuing on writes nulls as well, so a setting emptied in the record is
    // emptied in the row.
    return declared().toMap(r);
}

NfeConfigDto NfeConfigRepositoryLocal::fromMap(const Row& row) const
{
    NfeConfigDto d = declared().fromMap(row);
    // A row without a certificate file holds no certificate, whatever password it stores.
    const QByteArray arquivo = row.value(u"certificado_digital_arquivo").toByteArray();
    if (!arquivo.isEmpty()) {
        CertificadoDigitalDto c;
        c.senha = senhaGuardada(row.text(u"senha"));
        c.vencimento = DbTime::fromVariant(row.value(u"vencimento"));
        c.sujeito = row.optText(u"sujeito");
        c.certificadoDigitalArquivo = arquivo;
        d.certificadoDigital = c;
    }
    return d;
}

void NfeConfigRepositoryLocal::validate(const NfeConfigDto& r, bool) const
{
    // Only an explicit false skips the checks: an unset switch is validated like true, although
    // habilitada() reads it as off.
    if (r.nfcHabilitada == false) return;
    const auto falha = [](const char* texto) { throw AppException(QString::fromUtf8(texto)); };
    // falha throws, so each check may dereference what the ones above it found present; keep their
    // order.
    if (!r.certificadoDigital || !r.certificadoDigital->certificadoDigitalArquivo) falha("Certificado Digital não encontrado");
    if (!r.certificadoDigital->senha) falha("Senha do certificado não encontrada");
    if (!r.versaoQrCode) falha("Versão do QR Code não configurada");
    // Version 2 needs the CSC and an id of at least 1, so an unset id, read as 0, fails; version 3
    // passes without either.
    if (r.versaoQrCode == EnumVersaoQrCode::versao2) {
        if (r.idCsc.value_or(0) < 1) falha("Id CSC não configurado");
        if (!r.csc) falha("CSC não configurado");
    }
    if (!r.tipoEmissaoNfce) falha("Tipo emissão não configurado");
}

QString NfeConfigRepositoryLocal::save(NfeConfigDto& record, bool sincronizacao)
{
    QString id;
    {
        // The inner block ends the insert flag before the live copy is refreshed. A throw from the
        // insert skips the refresh, so the copy keeps the previous record.
        Inserindo guarda;
        id = SingleTableRepositoryLocal::save(record, sincronizacao);
    }
    NfeConfigLiveCopy::atualizar(record);
    return id;
}

int NfeConfigRepositoryLocal::update(NfeConfigDto& record, bool sincronizacao)
{
    const int n = SingleTableRepositoryLocal::update(record, sincronizacao);
    NfeConfigLiveCopy::atualizar(record);
    return n;
}

QString NfeConfigRepositoryLocal::saveInTransaction(NfeConfigDto& record, Transaction& txn, bool sincronizacao)
{
    QString id;
    {
        Inserindo guarda;
        id = SingleTableRepositoryLocal::saveInTransaction(record, txn, sincronizacao);
    }
    // The order matters: write, hook, refresh. A failed write leaves the copy alone, and the hook
    // reads the old record when it is registered, so after the refresh it would hold the new one.
    desfazerCopiaNoRollback(txn);
    NfeConfigLiveCopy::atualizar(record);
    return id;
}

int NfeConfigRepositoryLocal::updateInTransaction(NfeConfigDto& record, Transaction& txn, bool sincronizacao)
{
    const int n = SingleTableRepositoryLocal::updateInTransaction(record, txn, sincronizacao);
    desfazerCopiaNoRollback(txn);
    NfeConfigLiveCopy::atualizar(record);
    return n;
}

// Stores a certificate in a transaction of its own, into the existing row or a new switched-off
// one, and returns the row as read back. It builds the SQL itself because toMap, with issuing off,
// would give an update just the switch and lose the certificate. validate is not called here, so
// the other settings may still be incomplete.
NfeConfigDto NfeConfigRepositoryLocal::adicionarCertificado(NfeConfigDto record)
{
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    // The settings are one row: the record's own, else the first live one.
    std::optional<NfeConfigDto> existente;
    if (record.base.id) existente = getById(record.base.id);
    // An id that finds no row falls back to the first one, so no second settings row is inserted
    // beside it.
    if (!existente) existente = getFirst();
    QString id;
    if (existente) {
        // Only the certificate changes; the row keeps its switch and every other setting.
        NfeConfigDto comCertificado = *existente;
        comCertificado.certificadoDigital = record.certificadoDigital;
        if (record.uuidCertificadoDigital) comCertificado.uuidCertificadoDigital = record.uuidCertificadoDigital;
        comCertificado.nfcHabilitada = true;  // full column map
        ColumnValues map = declared().toMap(comCertificado);
        ColumnValues certificado;
        // The filter drops the nfc_habilitada forced to true above, so the row's own switch stays
        // as it is; the change time is dropped too and added by hand below.
        for (auto& [coluna, valor] : map)
            if (coluna == u"senha" || coluna == u"vencimento" || coluna == u"sujeito" ||
                coluna == u"certificado_digital_arquivo" || coluna == u"uuid_certificado_digital")
                certificado.emplace_back(coluna, valor);
        certificado.emplace_back(QStringLiteral("data_hora_ultima_alteracao"), DbTime::nowText());
        QVariantList args;
        const QString sql = repo_detail::updateSql(getTableName(), certificado, getIdColumnName(), *existente->base.id, args);
        try {
            txn.db().execute(sql, args);
        } catch (const SqliteException& e) {
            SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), existente->base.id, Operacao::Update);
        }
        id = *existente->base.id;
    } else {
        // A new row keeps issuing off until the settings are completed on their screen.
        record.base.generateInitialFields();
        record.nfcHabilitada = true;  // full column map
        // The switch forced to true comes out as 0 here.
        const ColumnValues map = novaLinhaDesligada(declared().toMap(record));
        QVariantList args;
        const QString sql = repo_detail::insertSql(getTableName(), map, args);
        try {
            txn.db().execute(sql, args);
        } catch (const SqliteException& e) {
            SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), record.base.id, Operacao::Insert);
        }
        id = *record.base.id;
    }
    // Reading through the same transaction sees the row just written, column defaults included.
    QueryOptions o;
    o.id = id;
    o.txn = &txn;
    std::vector<NfeConfigDto> lido = getFull(o);
    txn.commit();
    if (lido.empty()) throw AppException(QStringLiteral("Nenhum registro atualizado"));
    NfeConfigLiveCopy::atualizar(lido.front());
    return lido.front();
}

// Writes three columns of the row with the record's id and leaves the rest, the switch and the
// certificate among them, as stored. An unset issue type goes in as NULL.
void NfeConfigRepositoryLocal::updateNfcContingenciaOffline(const NfeConfigDto& r)
{
    // A row that is not there any more must not pass for a stored change.
    const int alteradas = SQFLiteHelper::getDb()->execute(
        QStringLiteral("UPDATE config_nfe SET data_hora_entrada_em_contingencia = ?, justificativa_contingencia_nfce = ?, "
                       "tipo_emissao_nfce = ? WHERE id_config_nfe = ?"),
        {DbTime::toVariant(r.dataHoraEntradaEmContingencia), schema::Convert<std::optional<QString>>::to(r.justificativaContingenciaNfce),
         r.tipoEmissaoNfce ? QVariant(NfeConfigEnums::value(*r.tipoEmissaoNfce)) : QVariant(), repo_detail::idVariant(r.base.id)});
    if (alteradas == 0) throw AppException(QStringLiteral("Configuração da nota fiscal não encontrada."));
}

void NfeConfigRepositoryLocal::avancarUltimoNumero(bool nfce, int numero, Transaction& txn)
{
    const QString coluna = nfce ? QStringLiteral("ultimo_numero_nfce") : QStringLiteral("ultimo_numero_nfe");
    // The two-argument MAX never lowers the counter: with 120 stored, 118 leaves 120 and 125 makes
    // it 125, so numbers arriving out of order do not set it back. It runs in the caller's
    // transaction and is undone with it.
    txn.db().execute(QStringLiteral("UPDATE config_nfe SET %1 = MAX(%1, ?) WHERE data_hora_deletado IS NULL AND "
                                    "id_config_nfe = (SELECT id_config_nfe FROM config_nfe WHERE data_hora_deletado IS NULL "
                                    "LIMIT 1)")
                         .arg(coluna),
                     {numero});
}

void NfeConfigRepositoryLocal::recuarUltimoNumero(bool nfce, int numero, Transaction& txn)
{
    const QString coluna = nfce ? QStringLiteral("ultimo_numero_nfce") : QStringLiteral("ultimo_numero_nfe");
    // Steps back only while numero is still the last one: with 125 stored, giving back 125 leaves
    // 124. If 126 has been taken meanwhile, the WHERE matches no row and the counter stays at 126.
    txn.db().execute(QStringLiteral("UPDATE config_nfe SET %1 = ? WHERE %1 = ? AND id_config_nfe = (SELECT id_config_nfe "
                                    "FROM config_nfe WHERE data_hora_deletado IS NULL LIMIT 1)")
                         .arg(coluna),
                     {numero - 1, numero});
}

// ---- live copy ----

namespace {
// Guards the pointer, not the copy behind it, whose methods are called without this lock.
std::mutex liveMutex;
std::shared_ptr<INfeConfigLiveCopy>& liveCopy()
{
    static std::shared_ptr<INfeConfigLiveCopy> copy;
    return copy;
}
}  // namespace

namespace NfeConfigLiveCopy {

void install(std::shared_ptr<INfeConfigLiveCopy> copy)
{
    std::lock_guard lock(liveMutex);
    liveCopy() = std::move(copy);
}

std::shared_ptr<INfeConfigLiveCopy> current()
{
    std::lock_guard lock(liveMutex);
    // Returned by value: the caller's share keeps the copy alive even if install replaces it
    // meanwhile.
    return liveCopy();
}

void atualizar(const NfeConfigDto& escrito)
{
    const std::shared_ptr<INfeConfigLiveCopy> copy = current();
    if (!copy) return;
    const std::optional<NfeConfigDto> atual = copy->nfeConfigDto();
    // No record, no certificate and no file all read as none, so two records without a certificate
    // compare equal and nothing is opened.
    const auto bytes = [](const std::optional<NfeConfigDto>& c) -> std::optional<QByteArray> {
        if (!c || !c->certificadoDigital) return std::nullopt;
        return c->certificadoDigital->certificadoDigitalArquivo;
    };
    // A switched-off write changed only the switch: the rest of the held copy stays true.
    NfeConfigDto novo = escrito;
    // The merge applies only to the record already held, matched by id; with another id or an
    // empty copy the written record is taken whole.
    if (!escrito.habilitada() && atual && atual->base.id == escrito.base.id) {
        novo = *atual;
        novo.nfcHabilitada = escrito.nfcHabilitada;
    }
    const bool mesmoCertificado = bytes(atual) == bytes(novo);
    // Set first, because atualizarInstanciaCertificadoDigital opens the certificate of the record
    // the copy holds.
    copy->setNfeConfigDto(novo);
    if (mesmoCertificado) return;
    try {
        copy->atualizarInstanciaCertificadoDigital();
    } catch (const std::exception& e) {
        // The settings are stored; the issuing steps report the certificate when they open it.
        Logger::saveLogFile(QStringLiteral("Não foi possível carregar o certificado digital: ") + QString::fromUtf8(e.what()), {});
    }
}

void restaurar(const std::optional<NfeConfigDto>& antes)
{
    const std::shared_ptr<INfeConfigLiveCopy> copy = current();
    if (!copy) return;
    const auto bytes = [](const std::optional<NfeConfigDto>& c) -> std::optional<QByteArray> {
        if (!c || !c->certificadoDigital) return std::nullopt;
        return c->certificadoDigital->certificadoDigitalArquivo;
    };
    // Compared before the copy is set: the held record is read from the copy itself, and after the
    // next line both sides would be the same.
    const bool mesmoCertificado = bytes(copy->nfeConfigDto()) == bytes(antes);
    copy->setNfeConfigDto(antes);
    if (mesmoCertificado || !antes) return;
    try {
        copy->atualizarInstanciaCertificadoDigital();
    } catch (const std::exception& e) {
        Logger::saveLogFile(QStringLiteral("Não foi possível carregar o certificado digital: ") + QString::fromUtf8(e.what()), {});
    }
}

}  // namespace NfeConfigLiveCopy

// ---- service ----

NfeConfigDto INfeConfigService::saveOrUpdate(NfeConfigDto&)
{
    // The interface's write methods refuse by throwing, so an implementation that overrides only
    // the reads cannot lose a write silently.
    throw AppException(QStringLiteral("Não foi possível salvar as configurações da NF-e."));
}
NfeConfigDto INfeConfigService::adicionarCertificado(NfeConfigDto)
{
    throw AppException(QStringLiteral("Não foi possível salvar as configurações da NF-e."));
}
void INfeConfigService::updateNfcContingenciaOffline(const NfeConfigDto&)
{
    throw AppException(QStringLiteral("Não foi possível salvar as configurações da NF-e."));
}
INfeConfigService::RemoteSave INfeConfigService::saveOrUpdateRemoto(const NfeConfigDto&)
{
    throw AppException(QStringLiteral("Não foi possível salvar as configurações da NF-e."));
}
NfeConfigDto INfeConfigService::saveOrUpdateInTransaction(RemoteSave&, Transaction&)
{
    throw AppException(QStringLiteral("Não foi possível salvar as configurações da NF-e."));
}

namespace {
std::shared_ptr<INfeConfigRepositoryLocal> ouPadrao(std::shared_ptr<INfeConfigRepositoryLocal> r)
{
    // This fallback lets NfeConfigService() be built without arguments, as the module does after
    // the settings close.
    return r ? r : std::make_shared<NfeConfigRepositoryLocal>();
}
}  // namespace

// local_ is taken from this->repository, not from the parameter, which may be null. The static
// cast holds because ouPadrao yields an INfeConfigRepositoryLocal in both cases.
NfeConfigService::NfeConfigService(std::shared_ptr<INfeConfigRepositoryLocal> repository, std::shared_ptr<INfeConfigSincService> sinc)
    : BaseService<NfeConfigDto>(ouPadrao(repository)),
      local_(std::static_pointer_cast<INfeConfigRepositoryLocal>(this->repository)),
      sinc_(std::move(sinc))
{
}
NfeConfigService::~NfeConfigService() = default;

std::optional<NfeConfigDto> NfeConfigService::getFirst() { return BaseService::getFirst(); }

NfeConfigDto NfeConfigService::saveOrUpdate(NfeConfigDto& record) { return BaseService::saveOrUpdate(record); }

NfeConfigDto NfeConfigService::adicionarCertificado(NfeConfigDto record)
{
    // The centralised base goes first: a throw there leaves the local row untouched. A record with
    // issuing off comes back unsent and is stored locally.
    if (BaseCentralizadaContext::ativada()) record = onPostBaseCentralizada(record);
    return local_->adicionarCertificado(std::move(record));
}

void NfeConfigService::updateNfcContingenciaOffline(const NfeConfigDto& record) { local_->updateNfcContingenciaOffline(record); }

NfeConfigService::RemoteSave NfeConfigService::saveOrUpdateRemoto(const NfeConfigDto& record)
{
    // An incomplete record never reaches the centralised base.
    local_->validate(record, false);
    return saveRemote(record);
}

NfeConfigDto NfeConfigService::saveOrUpdateInTransaction(RemoteSave& answer, Transaction& txn)
{
    // Second half of a save: takes the answer of saveOrUpdateRemoto, so the remote call is over
    // before the caller's transaction needs to open.
    return BaseService::saveOrUpdateInTransaction(answer, txn);
}

INfeConfigSincService& NfeConfigService::sinc() const
{
    // Without its client nothing is written while the base is active, so the devices never disagree.
    if (!sinc_)
        throw AppException(QStringLiteral("A sincronização das configurações da NF-e com a base centralizada não está disponível."));
    return *sinc_;
}

NfeConfigDto NfeConfigService::onPostBaseCentralizada(const NfeConfigDto& record)
{
    // Switched-off settings are not sent, so they need no sync client.
    if (!record.habilitada()) return record;
    NfeConfigDto out = record;
    // Of the answer only the base fields are taken; the settings stay those of the record.
    out.base = sinc().post(record).base;
    return out;
}

NfeConfigDto NfeConfigService::onPutBaseCentralizada(const NfeConfigDto& record, Transaction* txn)
{
    if (!record.habilitada()) return record;
    NfeConfigDto out = record;
    out.base = sinc().put(record).base;
    return BaseService::onPutBaseCentralizada(out, txn);
}

QString NfeConfigDto::toString() const
{
    const auto data = [](const std::optional<QDateTime>& v) { return v ? v->toString(Qt::ISODate) : QStringLiteral("null"); };
    const auto texto = [](const std::optional<QString>& v) { return v.value_or(QStringLiteral("null")); };
    const auto flag = [](std::optional<bool> v) { return v ? (*v ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null"); };
    QString certificado = QStringLiteral("null");
    if (certificadoDigital)
        certificado = QStringLiteral("CertificadoDigitalDto(sujeito: %1, vencimento: %2)")
                          .arg(texto(certificadoDigital->sujeito), data(certificadoDigital->vencimento));
    // The first arg call fills %1 to %9 in one pass; the second fills the lowest numbers left, %10
    // to %12. The arguments must therefore follow the order of the numbers, and a new field needs
    // its place in both.
    return QStringLiteral("NfeConfigDto(id: %1, nfcHabilitada: %2, tipoEmissaoNfce: %3, dataHoraEntradaEmContingencia: %4, "
                          "uuidCertificadoDigital: %5, idCsc: %6, ambiente: %7, serieNfce: %8, ultimoNumeroNfce: %9, "
                          "serieNfe: %10, ultimoNumeroNfe: %11, certificadoDigital: %12)")
        .arg(texto(base.id), flag(nfcHabilitada),
             tipoEmissaoNfce ? NfeConfigEnums::toString(*tipoEmissaoNfce) : QStringLiteral("null"), data(dataHoraEntradaEmContingencia),
             texto(uuidCertificadoDigital), idCsc ? QString::number(*idCsc) : QStringLiteral("null"),
             ambiente ? NfeConfigEnums::toString(*ambiente) : QStringLiteral("null"),
             serieNfce ? QString::number(*serieNfce) : QStringLiteral("null"),
             ultimoNumeroNfce ? QString::number(*ultimoNumeroNfce) : QStringLiteral("null"))
        .arg(serieNfe ? QString::number(*serieNfe) : QStringLiteral("null"),
             ultimoNumeroNfe ? QString::number(*ultimoNumeroNfe) : QStringLiteral("null"), certificado);
}

NfeConfigRepositoryLocal::NfeConfigRepositoryLocal() = default;
NfeConfigRepositoryLocal::~NfeConfigRepositoryLocal() = default;

template class BaseRepositoryLocal<NfeConfigDto>;
template class EntityRepositoryLocal<NfeConfigDto>;
template class SingleTableRepositoryLocal<NfeConfigDto>;
