/*
 * Holds the rules a printer settings record must meet and the compiled copy of its repository
 * templates.
 */
#include "modules/administrativo/impressora_config/impressora_config_repository_local.h"

namespace {
bool vazio(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }
}  // namespace

void ImpressoraConfigRepositoryLocal::validate(const ImpressoraConfigDto& r, bool) const
{
    // An absent flag counts as disabled here, so none of the checks below apply to it.
    if (r.impressoraHabilitada != true) return;
    const auto tipo = r.tipoComunicacaoImpressora;
    if (tipo == EnumPrinterType::bluetooth && vazio(r.nomeImpressora))
        throw AppException(QStringLiteral("Nome da impressora bluetooth é obrigatório."));
    if (tipo == EnumPrinterType::bluetooth && vazio(r.serialImpressora))
        throw AppException(QStringLiteral("Serial da impressora bluetooth é obrigatório."));
    if (tipo == EnumPrinterType::usbSerial && vazio(r.portaComunicacao))
        throw AppException(QStringLiteral("Porta de comunicação da impressora é obrigatório."));
    if (tipo == EnumPrinterType::network && vazio(r.ipComunicacao))
        throw AppException(QStringLiteral("IP de comunicação da impressora é obrigatório."));
    // Asked of every connection type, including sdk and an absent type, which pass the address
    // checks above.
    if (!r.numeroColunas) throw AppException(QStringLiteral("Número de colunas da impressora é obrigatório."));
}

ImpressoraConfigRepositoryLocal::ImpressoraConfigRepositoryLocal() = default;
ImpressoraConfigRepositoryLocal::~ImpressoraConfigRepositoryLocal() = default;

// The header declares these extern, so units that include it rely on the instantiations made here;
// without them the program may not link.
template class BaseRepositoryLocal<ImpressoraConfigDto>;
template class EntityRepositoryLocal<ImpressoraConfigDto>;
template class SingleTableRepositoryLocal<ImpressoraConfigDto>;
