/*
 * Reads and maintains the settings row that holds this device's name and serial. Creating and
 * renaming both start from the first row and store through saveOrUpdate; a serial is generated
 * only when there is no row, so a rename does not change the device's identity. lerSemEsperar
 * instead queries the table directly under a lock it merely tries to take.
 */
#include "modules/pagamento_integrado/services/pagamento_integrado_services.h"

#include <pwd.h>
#include <unistd.h>

#include <QUuid>

#include "modules/administrativo/base_centralizada/dispositivo_cliente_repository_local.h"
#include "modules/administrativo/base_centralizada/dtos/base_centralizada_dto.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace {
QString loginDoSistema()
{
    // The user database comes before USER, which can be unset or changed. getpwuid returns static
    // storage, so the name is copied at once.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}
}  // namespace

QString PagamentoIntegradoSerial::novo() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

PagamentoIntegradoConfigService::PagamentoIntegradoConfigService(std::shared_ptr<PagamentoIntegradoConfigRepositoryLocal> repository,
                                                                 std::shared_ptr<IDispositivoClienteRepositoryLocal> dispositivos)
    : BaseService<PagamentoIntegradoConfigDto>(std::move(repository)), nomeUsuarioSistema(&loginDoSistema),
      dispositivos_(dispositivos ? std::move(dispositivos) : std::make_shared<DispositivoClienteRepositoryLocal>())
{
}

// A stored row wins even if its name is empty. With the base active, a registration that is found
// also ends the search, so the login name applies only when there is neither.
QString PagamentoIntegradoConfigService::getNomeDispositivo(const BaseCentralizadaDto& base) const
{
    if (const auto row = getFirst()) return row->nomeDispositivo;
    if (base.ativada) {
        if (const auto d = dispositivos_->getByIdDispositivo(base.idDispositivo)) return d->nome.value_or(QString());
    }
    return nomeUsuarioSistema ? nomeUsuarioSistema() : QString();
}

PagamentoIntegradoConfigDto PagamentoIntegradoConfigService::getOuCriar(const BaseCentralizadaDto& base)
{
    if (auto row = getFirst()) return *row;
    PagamentoIntegradoConfigDto novo;
    novo.nomeDispositivo = getNomeDispositivo(base);
    novo.serialDispositivo = PagamentoIntegradoSerial::novo();
    return saveOrUpdate(novo);
}

std::optional<PagamentoIntegradoConfigService::NomeESerial> PagamentoIntegradoConfigService::lerSemEsperar() const
{
    const auto db = SQFLiteHelper::getDb();
    // The lock is held until the function returns, so it covers the query and the reading of its
    // row.
    std::unique_lock livre(db->mutex(), std::try_to_lock);
    if (!livre.owns_lock()) return std::nullopt;
    // The row getFirst gives: the first live one.
    const auto rows = db->query(QStringLiteral("SELECT nome_dispositivo, serial_dispositivo FROM %1 WHERE data_hora_deletado IS NULL LIMIT 1")
                                    .arg(repository->getTableName()));
    if (rows.empty()) return std::nullopt;
    return NomeESerial{rows.front().text(u"nome_dispositivo"), rows.front().text(u"serial_dispositivo")};
}

PagamentoIntegradoConfigDto PagamentoIntegradoConfigService::alterarNomeDispositivo(const QString& nome)
{
    PagamentoIntegradoConfigDto row;
    // Starting from the stored row keeps its other fields through the save.
    if (auto atual = getFirst()) row = *atual;
    else row.serialDispositivo = PagamentoIntegradoSerial::novo();
    row.nomeDispositivo = nome.trimmed();
    return saveOrUpdate(row);
}
