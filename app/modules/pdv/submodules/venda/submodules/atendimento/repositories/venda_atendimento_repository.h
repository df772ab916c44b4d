#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "modules/pdv/submodules/venda/submodules/atendimento/dtos/venda_atendimento_dto.h"
#include "shared/repositories/query_options.h"

class Transaction;

// The attendance queries. The row itself is a child of its sale; here it is written alone only
// for downloaded attendances and the closing flag.
class VendaAtendimentoRepository {
public:
    virtual ~VendaAtendimentoRepository() = default;

    QString getTableName() const { return QStringLiteral("venda_atendimento"); }
    // `sincronizacao`: the record came from the centralised base.
    QString save(VendaAtendimentoDto& record, bool sincronizacao = false);
    void update(VendaAtendimentoDto& record, bool sincronizacao = false);
    std::vector<VendaAtendimentoDto> getFull(const QueryOptions& options = {},
                                             const std::function<bool(const VendaAtendimentoDto&)>& test = {}) const;
    // Writes the flag and the version on the shared connection; the count is not checked.
    VendaAtendimentoDto updateEmFechamento(const VendaAtendimentoDto& record);
    // The version alone, inside the caller's transaction.
    void updateVersao(const VendaAtendimentoDto& record, Transaction& txn);
    // An attendance whose sale is neither finished nor deleted; `avulsos` counts walk-ins.
    virtual bool existsAtendimentoAberto(bool avulsos = true) const;
    // True when no table or tab of the configured kind has the identifier as its number and no
    // open attendance has it, ignoring case and surrounding spaces.
    virtual bool verificaIdentificadorDisponivelAtendimentoAvulso(const QString& identificador) const;
};
using IVendaAtendimentoRepository = VendaAtendimentoRepository;
