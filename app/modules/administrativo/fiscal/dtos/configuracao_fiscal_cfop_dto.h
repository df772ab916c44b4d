#pragma once

#include <vector>

#include <QString>

// The kind of sale a CFOP stands for; in memory only, never stored.
enum class EnumTipoCfop {
    VendaCompraNormal,
    VendaCompraSubstituicao,
    VendaCompraRecebidaConsignacao,
    VendaCompraProducaoPropriaNormal,
    VendaCompraProducaoPropriaSubstituicao,
    VendaCompraCombustivel,
    VendaCompraCombustivelOutraUF,
    VendaCompraNormalForaDoEstabelecimento,
    VendaCompraProducaoPropriaNormalForaDoEstabelecimento,
};

struct EnumTipoCfopHelper {
    // "" for the kinds without a description.
    static QString getDescription(EnumTipoCfop tipo);
    // "EnumTipoCfop.<name>".
    static QString toString(EnumTipoCfop tipo);
};

// One entry of the fixed CFOP table.
struct ConfiguracaoFiscalCfopDto {
    int codigo = 0;
    EnumTipoCfop tipo = EnumTipoCfop::VendaCompraNormal;

    static const std::vector<ConfiguracaoFiscalCfopDto>& lista();
    // The first entry of the kind; throws "Nenhuma configuração de CFOP encontrada para o tipo <descrição>.".
    static const ConfiguracaoFiscalCfopDto& getByTipo(EnumTipoCfop tipo);
    // Throws "Nenhuma configuração de CFOP encontrada para o código <n>.".
    static const ConfiguracaoFiscalCfopDto& getByCodigo(int codigo);
};
