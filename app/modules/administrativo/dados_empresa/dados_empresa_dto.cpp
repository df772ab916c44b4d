/*
 * Classifies the company's document by its digits alone, so a masked number and a bare one give
 * the same answer.
 */
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"

#include "utilvano/extensions/string_extension.h"

const QString kCnpjFabricante = QStringLiteral("00000000000000");

bool DadosEmpresaDto::isPessoaJuridica() const
{
    return cpfCnpj && StringExtension::extractNumbers(*cpfCnpj).size() == 14;
}

bool DadosEmpresaDto::deveMostrarDialogProducao(bool modoHomologacao) const
{
    if (!cpfCnpj || modoHomologacao) return false;
    return StringExtension::extractNumbers(*cpfCnpj) == kCnpjFabricante;
}
