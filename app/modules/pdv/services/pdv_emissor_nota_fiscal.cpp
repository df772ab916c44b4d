/*
 * Issues a sale's note as a background job and returns the note's id, or an empty string when the
 * result has none.
 */
#include "modules/pdv/services/pdv_emissor_nota_fiscal.h"

#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "shared/classes/background.h"

QCoro::Task<QString> PdvEmissorNotaFiscal::emitir(std::shared_ptr<VendaDto> venda, EnumModelo, bool tentarNovamente, bool offline)
{
    auto vendas = vendas_;
    // The worker gets its own copy; the caller's record takes what it left, also on failure.
    auto copia = std::make_shared<VendaDto>(*venda);
    // The exception is held back so that the fields below reach the caller's record before it is
    // rethrown.
    std::exception_ptr falha;
    QString id;
    try {
        auto emitindo = Background::run([vendas, copia, tentarNovamente, offline] {
            EmitirNotaFiscalOpcoes o;
            o.tentarNovamente = tentarNovamente;
            o.emitirNotaOffline = offline;
            return vendas->emitirNotaFiscal(*copia, o).base.id.value_or(QString());
        });
        id = co_await std::move(emitindo);
    } catch (...) {
        falha = std::current_exception();
    }
    // Only these three fields return to the caller; other changes made to the copy end with it.
    venda->idNotaFiscal = copia->idNotaFiscal;
    venda->versao = copia->versao;
    venda->atendimento = copia->atendimento;
    if (falha) std::rethrow_exception(falha);
    co_return id;
}
