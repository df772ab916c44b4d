/*
 * Maps sale kinds to fixed CFOP codes and back, and gives each kind its texts. Both lookups scan
 * the one table built by lista() and return references into it, so callers share its entries
 * instead of owning copies. A lookup that finds nothing throws AppException; the one by kind puts
 * the text from getDescription into its message.
 */
#include "modules/administrativo/fiscal/dtos/configuracao_fiscal_cfop_dto.h"

#include "shared/exceptions/app_exception.h"

QString EnumTipoCfopHelper::getDescription(EnumTipoCfop tipo)
{
    switch (tipo) {
    case EnumTipoCfop::VendaCompraNormal: return QStringLiteral("Venda/Compra normal");
    case EnumTipoCfop::VendaCompraSubstituicao: return QStringLiteral("Venda/Compra substituição");
    case EnumTipoCfop::VendaCompraRecebidaConsignacao: return QStringLiteral("Venda/Compra recebida em consignação");
    case EnumTipoCfop::VendaCompraProducaoPropriaNormal: return QStringLiteral("Venda/Compra produção própria normal");
    case EnumTipoCfop::VendaCompraProducaoPropriaSubstituicao: return QStringLiteral("Venda/Compra produção própria substituição");
    case EnumTipoCfop::VendaCompraCombustivel: return QStringLiteral("Venda/Compra combustível");
    // These kinds are listed without a default label, so a compiler that checks enum switches can
    // point here when a kind is added. They leave the switch and get the empty string.
    case EnumTipoCfop::VendaCompraCombustivelOutraUF:
    case EnumTipoCfop::VendaCompraNormalForaDoEstabelecimento:
    case EnumTipoCfop::VendaCompraProducaoPropriaNormalForaDoEstabelecimento: break;
    }
    return {};
}

QString EnumTipoCfopHelper::toString(EnumTipoCfop tipo)
{
    // Stays empty for a value that matches no case, which then gives just the prefix
    // "EnumTipoCfop.".
    const char* nome = "";
    switch (tipo) {
    case EnumTipoCfop::VendaCompraNormal: nome = "VendaCompraNormal"; break;
    case EnumTipoCfop::VendaCompraSubstituicao: nome = "VendaCompraSubstituicao"; break;
    case EnumTipoCfop::VendaCompraRecebidaConsignacao: nome = "VendaCompraRecebidaConsignacao"; break;
    case EnumTipoCfop::VendaCompraProducaoPropriaNormal: nome = "VendaCompraProducaoPropriaNormal"; break;
    case EnumTipoCfop::VendaCompraProducaoPropriaSubstituicao: nome = "VendaCompraProducaoPropriaSubstituicao"; break;
    case EnumTipoCfop::VendaCompraCombustivel: nome = "VendaCompraCombustivel"; break;
    case EnumTipoCfop::VendaCompraCombustivelOutraUF: nome = "VendaCompraCombustivelOutraUF"; break;
    case EnumTipoCfop::VendaCompraNormalForaDoEstabelecimento: nome = "VendaCompraNormalForaDoEstabelecimento"; break;
    case EnumTipoCfop::VendaCompraProducaoPropriaNormalForaDoEstabelecimento:
        nome = "VendaCompraProducaoPropriaNormalForaDoEstabelecimento";
        break;
    }
    // The names above are spelled by hand, so renaming an enumerator means changing its string
    // too.
    return QStringLiteral("EnumTipoCfop.") + QLatin1String(nome);
}

const std::vector<ConfiguracaoFiscalCfopDto>& ConfiguracaoFiscalCfopDto::lista()
{
    using T = EnumTipoCfop;
    // Built once, on the first call, and const from then on, so the references handed out by the
    // lookups stay valid while the program runs.
    static const std::vector<ConfiguracaoFiscalCfopDto> itens{
        {5101, T::VendaCompraProducaoPropriaNormal},
        {5102, T::VendaCompraNormal},
        {5103, T::VendaCompraProducaoPropriaNormalForaDoEstabelecimento},
        {5104, T::VendaCompraNormalForaDoEstabelecimento},
        {5115, T::VendaCompraRecebidaConsignacao},
        {5405, T::VendaCompraSubstituicao},
        {5656, T::VendaCompraCombustivel},
        {5667, T::VendaCompraCombustivelOutraUF},
    };
    return itens;
}

// Scans in table order: VendaCompraNormal passes over 5101 and returns the 5102 entry.
// VendaCompraProducaoPropriaSubstituicao has no entry, so asking for it throws.
const ConfiguracaoFiscalCfopDto& ConfiguracaoFiscalCfopDto::getByTipo(EnumTipoCfop tipo)
{
    for (const auto& c : lista())
        if (c.tipo == tipo) return c;
    throw AppException(QStringLiteral("Nenhuma configuração de CFOP encontrada para o tipo ") + EnumTipoCfopHelper::getDescription(tipo) +
                       QStringLiteral("."));
}

// Matches the whole number: 5405 gives VendaCompraSubstituicao, while 5403 is not in the table and
// throws with 5403 in the message.
const ConfiguracaoFiscalCfopDto& ConfiguracaoFiscalCfopDto::getByCodigo(int codigo)
{
    for (const auto& c : lista())
        if (c.codigo == codigo) return c;
    throw AppException(QStringLiteral("Nenhuma configuração de CFOP encontrada para o código ") + QString::number(codigo) +
                       QStringLiteral("."));
}
