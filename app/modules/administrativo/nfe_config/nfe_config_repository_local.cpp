#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"

#include "modules/administrativo/nfe_config/config_nfe_schema.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/table_schema.h"

void NfeConfigRepositoryLocal::create(Batch& batch) const { configNfeTable().create(batch); }

ColumnValues NfeConfigRepositoryLocal::toMap(const NfeConfigDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("nfc_habilitada"), r.isNfcHabilitada ? 1 : 0});
    m.push_back({QStringLiteral("tipo_emissao_nfce"), static_cast<int>(r.tipoEmissaoNfce)});
    m.push_back({QStringLiteral("data_hora_entrada_em_contingencia"), DbTime::toVariant(r.dataHoraEntradaEmContingencia)});
    m.push_back({QStringLiteral("uuid_certificado_digital"), r.uuidCertificadoDigital ? QVariant(*r.uuidCertificadoDigital) : QVariant()});
    m.push_back({QStringLiteral("id_csc"), r.idCsc});
    m.push_back({QStringLiteral("csc"), r.csc});
    const CertificadoDigitalDto c = r.certificadoDigital.value_or(CertificadoDigitalDto{});
    m.push_back({QStringLiteral("senha"), c.senha});
    m.push_back({QStringLiteral("vencimento"), DbTime::toVariant(c.vencimento)});
    m.push_back({QStringLiteral("sujeito"), c.nome.isEmpty() ? QVariant() : QVariant(c.nome)});
    m.push_back({QStringLiteral("certificado_digital_arquivo"), c.arquivo.isNull() ? QByteArray("") : c.arquivo});
    return m;
}

NfeConfigDto NfeConfigRepositoryLocal::fromMap(const Row& row) const
{
    NfeConfigDto d;
    d.base = baseFromMap(row);
    d.isNfcHabilitada = row.boolean(u"nfc_habilitada");
    d.tipoEmissaoNfce = row.integer(u"tipo_emissao_nfce") == static_cast<int>(EnumTipoEmissaoNfce::contingencia)
                            ? EnumTipoEmissaoNfce::contingencia
                            : EnumTipoEmissaoNfce::normal;
    d.dataHoraEntradaEmContingencia = DbTime::fromVariant(row.value(u"data_hora_entrada_em_contingencia"));
    d.uuidCertificadoDigital = row.optText(u"uuid_certificado_digital");
    d.idCsc = static_cast<int>(row.integer(u"id_csc"));
    d.csc = row.text(u"csc");
    // A row without a certificate file holds no certificate.
    const QByteArray arquivo = row.value(u"certificado_digital_arquivo").toByteArray();
    if (!arquivo.isEmpty()) {
        CertificadoDigitalDto c;
        c.arquivo = arquivo;
        c.senha = row.text(u"senha");
        c.vencimento = DbTime::fromVariant(row.value(u"vencimento"));
        c.nome = row.text(u"sujeito");
        d.certificadoDigital = c;
    }
    return d;
}

QString NfeConfigDto::toString() const
{
    const auto data = [](const std::optional<QDateTime>& v) { return v ? v->toString(Qt::ISODate) : QStringLiteral("null"); };
    QString certificado = QStringLiteral("null");
    if (certificadoDigital)
        certificado = QStringLiteral("CertificadoDigitalDto(nome: %1, vencimento: %2)").arg(certificadoDigital->nome, data(certificadoDigital->vencimento));
    return QStringLiteral("NfeConfigDto(id: %1, nfcHabilitada: %2, tipoEmissaoNfce: %3, dataHoraEntradaEmContingencia: %4, "
                          "uuidCertificadoDigital: %5, idCsc: %6, certificadoDigital: %7)")
        .arg(base.id.value_or(QStringLiteral("null")), isNfcHabilitada ? QStringLiteral("true") : QStringLiteral("false"),
             QString::number(static_cast<int>(tipoEmissaoNfce)), data(dataHoraEntradaEmContingencia),
             uuidCertificadoDigital.value_or(QStringLiteral("null")), QString::number(idCsc), certificado);
}

NfeConfigDto INfeConfigService::saveOrUpdate(NfeConfigDto&)
{
    throw AppException(QStringLiteral("Não foi possível salvar as configurações da NF-e."));
}

NfeConfigService::NfeConfigService() : repository_(std::make_unique<NfeConfigRepositoryLocal>()) {}
NfeConfigService::~NfeConfigService() = default;

std::optional<NfeConfigDto> NfeConfigService::getFirst() { return repository_->getFirst(); }

NfeConfigDto NfeConfigService::saveOrUpdate(NfeConfigDto& record)
{
    // Only an existing row is changed here: a new one needs the whole settings page.
    if (record.base.isNew()) throw AppException(QStringLiteral("Configurações da NF-e não encontradas."));
    // With the centralised base on, the row goes there first; without its client nothing is
    // written, so the devices never disagree.
    if (BaseCentralizadaContext::ativada())
        throw AppException(QStringLiteral("A sincronização das configurações da NF-e com a base centralizada não está disponível."));
    repository_->update(record);
    return record;
}
