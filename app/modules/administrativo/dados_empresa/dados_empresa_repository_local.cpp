/*
 * Maps the company record to its table row and back, and checks it by the rules for natural
 * persons. The row holds only the id of the city, so fromMap() builds a city with nothing but that
 * id, and getAll() then replaces it with the full city from the city repository. Code that calls
 * fromMap() directly gets no state or city name.
 */
#include "modules/administrativo/dados_empresa/dados_empresa_repository_local.h"

#include "modules/administrativo/dados_empresa/dados_empresa_schema.h"
#include "utilvano/extensions/string_extension.h"

namespace {

// None becomes a null QVariant and so a NULL column, which keeps it apart from an empty text.
QVariant texto(const std::optional<QString>& t) { return t ? QVariant(*t) : QVariant(); }

}  // namespace

DadosEmpresaRepositoryLocal::DadosEmpresaRepositoryLocal(std::shared_ptr<ICidadeRepositoryLocal> cidades)
    : cidades_(std::move(cidades))
{
}

void DadosEmpresaRepositoryLocal::create(Batch& batch) const { dadosEmpresaTable().create(batch); }

ColumnValues DadosEmpresaRepositoryLocal::toMap(const DadosEmpresaDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    const EnderecoDto& e = r.endereco;
    // None both without a city and for a city that has no id; the column is then NULL.
    const std::optional<QString> idCidade = e.cidade ? e.cidade->base.id : std::nullopt;
    m.push_back({QStringLiteral("razao_social"), texto(r.razaoSocial)});
    m.push_back({QStringLiteral("nome"), texto(r.nome)});
    // The mask is removed here, so the column holds digits only: a masked CNPJ of 18 characters is
    // stored as 14. The earlier document below is written as it comes.
    m.push_back({QStringLiteral("cpf_cnpj"), r.cpfCnpj ? QVariant(StringExtension::extractNumbers(*r.cpfCnpj)) : QVariant()});
    m.push_back({QStringLiteral("cpf_cnpj_antigo"), texto(r.cpfCnpjAntigo)});
    m.push_back({QStringLiteral("inscricao_estadual"), texto(r.inscricaoEstadual)});
    m.push_back({QStringLiteral("contato"), texto(r.contato)});
    m.push_back({QStringLiteral("fone"), texto(r.fone)});
    m.push_back({QStringLiteral("logradouro"), texto(e.logradouro)});
    m.push_back({QStringLiteral("numero"), texto(e.numero)});
    m.push_back({QStringLiteral("cep"), texto(e.cep)});
    m.push_back({QStringLiteral("complemento"), texto(e.complemento)});
    m.push_back({QStringLiteral("bairro"), texto(e.bairro)});
    m.push_back({QStringLiteral("id_cidade"), texto(idCidade)});
    m.push_back({QStringLiteral("email"), texto(r.email)});
    m.push_back({QStringLiteral("logo_empresa"), r.logoEmpresa ? QVariant(*r.logoEmpresa) : QVariant()});
    return m;
}

DadosEmpresaDto DadosEmpresaRepositoryLocal::fromMap(const Row& row) const
{
    DadosEmpresaDto r;
    r.base = baseFromMap(row);
    r.razaoSocial = row.optText(u"razao_social");
    r.nome = row.optText(u"nome");
    r.cpfCnpj = row.optText(u"cpf_cnpj");
    r.cpfCnpjAntigo = row.optText(u"cpf_cnpj_antigo");
    r.inscricaoEstadual = row.optText(u"inscricao_estadual");
    r.contato = row.optText(u"contato");
    r.fone = row.optText(u"fone");
    r.endereco.logradouro = row.optText(u"logradouro");
    r.endereco.numero = row.optText(u"numero");
    r.endereco.cep = row.optText(u"cep");
    r.endereco.complemento = row.optText(u"complemento");
    r.endereco.bairro = row.optText(u"bairro");
    // Without an id the city stays none, rather than becoming an empty city.
    if (const auto idCidade = row.optText(u"id_cidade")) {
        CidadeDto c;
        c.base.id = idCidade;
        r.endereco.cidade = c;
    }
    r.email = row.optText(u"email");
    const QByteArray logo = row.value(u"logo_empresa").toByteArray();
    // A NULL column and an empty blob both read as no logo.
    if (!logo.isEmpty()) r.logoEmpresa = logo;
    return r;
}

// Refuses a record that is not a legal person but has a legal name or state registration. The
// controller's toDto() clears both beforehand, so this mainly stops records that come by another
// way.
void DadosEmpresaRepositoryLocal::validate(const DadosEmpresaDto& r, bool) const
{
    if (!r.isPessoaJuridica() && r.razaoSocial && !r.razaoSocial->isEmpty())
        throw AppException(QStringLiteral("Cadastro de pessoa física não pode conter \"Razão Social\"."));
    if (r.isPessoaFisica() && r.inscricaoEstadual && !r.inscricaoEstadual->trimmed().isEmpty())
        throw AppException(QStringLiteral("Cadastro de pessoa física não pode conter \"Inscrição Estadual\"."));
}

std::vector<DadosEmpresaDto> DadosEmpresaRepositoryLocal::getAll(const QueryOptions& options,
                                                                 const std::function<bool(const DadosEmpresaDto&)>& test) const
{
    std::vector<DadosEmpresaDto> all = IDadosEmpresaRepositoryLocal::getAll(options, test);
    for (DadosEmpresaDto& r : all) {
        if (!r.endereco.cidade || !r.endereco.cidade->base.id) continue;
        // If the city is not found, the one with only the id stays, so the reference is not lost
        // when the record is saved again.
        if (auto cidade = cidades_->getById(r.endereco.cidade->base.id, true)) r.endereco.cidade = std::move(*cidade);
    }
    return all;
}

DadosEmpresaRepositoryLocal::~DadosEmpresaRepositoryLocal() = default;

// Explicit instantiation: the members of the base templates are compiled here for this record
// type, so their definitions must be visible in this file.
template class BaseRepositoryLocal<DadosEmpresaDto>;
template class EntityRepositoryLocal<DadosEmpresaDto>;
template class SingleTableRepositoryLocal<DadosEmpresaDto>;
