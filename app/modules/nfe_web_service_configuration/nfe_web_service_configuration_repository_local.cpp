/*
 * Maps web-service configuration rows to and from their DTO, taking the table name and creation
 * from the shared schema. toMap and fromMap mirror each other column by column, so a new field
 * needs an entry in both as well as in the schema. The generic repository code is instantiated
 * here once for this DTO.
 */
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_repository_local.h"

#include "modules/nfe_web_service_configuration/nfe_web_service_schema.h"

QString NFeWebServiceConfigurationRepositoryLocal::getTableName() const { return nfeWebServiceTable().name; }

void NFeWebServiceConfigurationRepositoryLocal::create(Batch& batch) const { nfeWebServiceTable().create(batch); }

namespace {
// Keeps absent and empty apart: nullopt becomes an invalid QVariant, while an empty string stays a
// valid value.
QVariant opt(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
}  // namespace

ColumnValues NFeWebServiceConfigurationRepositoryLocal::toMap(const NFeWebServiceConfigurationDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    // Stored as the text code and not the enum's number: NFe is written as "55" and NFCe as "65".
    m.emplace_back(QStringLiteral("modelo"), r.modelo ? QVariant(NFeWebServiceModelo::codigo(*r.modelo)) : QVariant());
    m.emplace_back(QStringLiteral("uf"), r.uf);
    m.emplace_back(QStringLiteral("ambiente"), r.ambiente ? QVariant(Ambiente::value(*r.ambiente)) : QVariant());
    m.emplace_back(QStringLiteral("versao"), r.versao);
    m.emplace_back(QStringLiteral("endereco_qrcode"), opt(r.enderecoQrcode));
    m.emplace_back(QStringLiteral("endereco_danfe"), opt(r.enderecoDanfe));
    m.emplace_back(QStringLiteral("endereco_nfe_autorizacao"), opt(r.enderecoNfeAutorizacao));
    m.emplace_back(QStringLiteral("endereco_nfe_consulta"), opt(r.enderecoNfeConsulta));
    m.emplace_back(QStringLiteral("endereco_nfe_recepcao_evento"), opt(r.enderecoNfeRecepcaoEvento));
    m.emplace_back(QStringLiteral("endereco_nfe_inutilizacao"), opt(r.enderecoNfeInutilizacao));
    m.emplace_back(QStringLiteral("proxy_api"), opt(r.proxyApi));
    m.emplace_back(QStringLiteral("endereco_nfe_ret_autorizacao"), opt(r.enderecoNfeRetAutorizacao));
    m.emplace_back(QStringLiteral("transmissao_sincrona"), r.transmissaoSincrona ? 1 : 0);
    m.emplace_back(QStringLiteral("endereco_dfe_consulta"), opt(r.enderecoDfeConsulta));
    m.emplace_back(QStringLiteral("endereco_dfe_recepcao"), opt(r.enderecoDfeRecepcao));
    return m;
}

NFeWebServiceConfigurationDto NFeWebServiceConfigurationRepositoryLocal::fromMap(const Row& row) const
{
    NFeWebServiceConfigurationDto r;
    r.base = baseFromMap(row);
    // An unknown code reads as none, so the original text is lost: a row holding "57" would be
    // written back by toMap with no model.
    r.modelo = NFeWebServiceModelo::getByModelo(row.text(u"modelo"));
    r.uf = row.text(u"uf");
    // Null is tested first so that a missing environment stays none and is not looked up as a
    // number.
    r.ambiente = row.isNull(u"ambiente") ? std::nullopt : Ambiente::getByValue(row.integer(u"ambiente"));
    r.versao = row.text(u"versao");
    r.enderecoQrcode = row.optText(u"endereco_qrcode");
    r.enderecoDanfe = row.optText(u"endereco_danfe");
    r.enderecoNfeAutorizacao = row.optText(u"endereco_nfe_autorizacao");
    r.enderecoNfeRetAutorizacao = row.optText(u"endereco_nfe_ret_autorizacao");
    r.enderecoNfeConsulta = row.optText(u"endereco_nfe_consulta");
    r.enderecoNfeRecepcaoEvento = row.optText(u"endereco_nfe_recepcao_evento");
    r.enderecoNfeInutilizacao = row.optText(u"endereco_nfe_inutilizacao");
    r.enderecoDfeConsulta = row.optText(u"endereco_dfe_consulta");
    r.enderecoDfeRecepcao = row.optText(u"endereco_dfe_recepcao");
    // Only a stored 1 means true; null and other numbers read as false, matching the 1 or 0
    // written by toMap.
    r.transmissaoSincrona = !row.isNull(u"transmissao_sincrona") && row.integer(u"transmissao_sincrona") == 1;
    r.proxyApi = row.optText(u"proxy_api");
    return r;
}

NFeWebServiceConfigurationRepositoryLocal::NFeWebServiceConfigurationRepositoryLocal() = default;
NFeWebServiceConfigurationRepositoryLocal::~NFeWebServiceConfigurationRepositoryLocal() = default;

// These definitions satisfy the extern template declarations in the header; removing one leaves
// other units with unresolved symbols at link time.
template class BaseRepositoryLocal<NFeWebServiceConfigurationDto>;
template class EntityRepositoryLocal<NFeWebServiceConfigurationDto>;
template class SingleTableRepositoryLocal<NFeWebServiceConfigurationDto>;
