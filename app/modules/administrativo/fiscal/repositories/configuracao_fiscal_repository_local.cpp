/*
 * Translates the tax settings between the record and its config_fiscal row, and hands table and
 * trigger creation to the schema functions. Situations are stored as codes and resolved to the
 * fixed list entries on reading. Empty values are stored as NULL.
 */
#include "modules/administrativo/fiscal/repositories/configuracao_fiscal_repository_local.h"

#include "modules/administrativo/fiscal/config_fiscal_schema.h"
#include "shared/sqflite/table_schema.h"

void ConfiguracaoFiscalRepositoryLocal::create(Batch& batch) const { configFiscalTable().create(batch); }

void ConfiguracaoFiscalRepositoryLocal::createTrigger(Batch& batch) { createConfigFiscalTriggers(batch); }

namespace {
// An invalid QVariant is bound as NULL, which keeps an unset percentage apart from a real 0.
QVariant percentual(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }
std::optional<double> percentual(const Row& row, QStringView coluna)
{
    const QVariant v = row.value(coluna);
    if (v.isNull()) return std::nullopt;
    return v.toDouble();
}
}  // namespace

ColumnValues ConfiguracaoFiscalRepositoryLocal::toMap(const ConfiguracaoFiscalDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    // The column names here must match those read in fromMap().
    m.push_back({QStringLiteral("cst_icms"), r.sitTribIcms ? QVariant(r.sitTribIcms->codigo) : QVariant()});
    m.push_back({QStringLiteral("p_red_bc_efet_icms"), percentual(r.pRedBcEfetIcms)});
    m.push_back({QStringLiteral("p_aliq_efet_icms"), percentual(r.pAliqEfetIcms)});
    m.push_back({QStringLiteral("cst_pis_cofins"), r.sitTribPisCofins ? QVariant(r.sitTribPisCofins->codigo) : QVariant()});
    return m;
}

ConfiguracaoFiscalDto ConfiguracaoFiscalRepositoryLocal::fromMap(const Row& row) const
{
    ConfiguracaoFiscalDto d;
    d.base = baseFromMap(row);
    // Without a stored code the pointer stays null; with one, getByCodigo() either finds the entry
    // or throws.
    if (const auto cst = row.optText(u"cst_icms")) d.sitTribIcms = &SituacaoTributariaIcmsDto::getByCodigo(*cst);
    d.pRedBcEfetIcms = percentual(row, u"p_red_bc_efet_icms");
    d.pAliqEfetIcms = percentual(row, u"p_aliq_efet_icms");
    if (const auto cst = row.optText(u"cst_pis_cofins")) d.sitTribPisCofins = &SituacaoTributariaPisCofinsDto::getByCodigo(*cst);
    return d;
}

ConfiguracaoFiscalRepositoryLocal::ConfiguracaoFiscalRepositoryLocal() = default;
ConfiguracaoFiscalRepositoryLocal::~ConfiguracaoFiscalRepositoryLocal() = default;

// These definitions answer the extern template declarations in the header. Without them, units
// that include the header would rely on instantiations that nobody provides, and linking could
// fail.
template class BaseRepositoryLocal<ConfiguracaoFiscalDto>;
template class EntityRepositoryLocal<ConfiguracaoFiscalDto>;
template class SingleTableRepositoryLocal<ConfiguracaoFiscalDto>;
