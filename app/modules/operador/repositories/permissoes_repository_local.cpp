#include "modules/operador/repositories/permissoes_repository_local.h"

#include "modules/operador/repositories/permissoes_operadores_schema.h"
#include "shared/sqflite/table_schema.h"

void PermissoesRepositoryLocal::create(Batch& batch) const { permissoesOperadoresTable().create(batch); }

ColumnValues PermissoesRepositoryLocal::toMap(const PermissoesDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    auto flag = [](bool v) { return v ? 1 : 0; };
    m.push_back({QStringLiteral("validar_cancelamento"), flag(r.validarCancelamentos)});
    m.push_back({QStringLiteral("validar_desconto"), flag(r.validarDesconto)});
    m.push_back({QStringLiteral("valor_maximo_desconto"), r.valorMaximoDesconto});
    m.push_back({QStringLiteral("validar_reimpressao_ticket"), flag(r.validarReimpressaoTicket)});
    m.push_back({QStringLiteral("validar_cadastro_item_complemento"), flag(r.validarCadastroItemComplemento)});
    m.push_back({QStringLiteral("validar_transferencia_itens_atendimento"), flag(r.validarTransferenciaItensAtendimento)});
    return m;
}

PermissoesDto PermissoesRepositoryLocal::fromMap(const Row& row) const
{
    auto flag = [&row](QStringView coluna) { return row.contains(coluna) && row.integer(coluna) == 1; };
    PermissoesDto p;
    p.base = baseFromMap(row);
    p.validarCancelamentos = flag(u"validar_cancelamento");
    p.validarDesconto = flag(u"validar_desconto");
    p.valorMaximoDesconto = row.contains(u"valor_maximo_desconto") ? row.real(u"valor_maximo_desconto", 0) : 0.0;
    p.validarReimpressaoTicket = flag(u"validar_reimpressao_ticket");
    p.validarCadastroItemComplemento = flag(u"validar_cadastro_item_complemento");
    p.validarTransferenciaItensAtendimento = flag(u"validar_transferencia_itens_atendimento");
    return p;
}

void PermissoesRepositoryLocal::validate(const PermissoesDto& r, bool) const
{
    if (r.valorMaximoDesconto > 100)
        throw AppException(QStringLiteral("O valor de desconto deve ser menor ou igual a 100."));
}

PermissoesRepositoryLocal::PermissoesRepositoryLocal() = default;
PermissoesRepositoryLocal::~PermissoesRepositoryLocal() = default;

template class BaseRepositoryLocal<PermissoesDto>;
template class EntityRepositoryLocal<PermissoesDto>;
template class SingleTableRepositoryLocal<PermissoesDto>;
