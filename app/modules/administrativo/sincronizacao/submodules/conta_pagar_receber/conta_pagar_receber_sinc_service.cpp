/*
 * Empties the local receivables and refills them with the server's ones that have no sale. The
 * count is requested before the transaction opens, so a failed count leaves the local table
 * untouched; the deletion and the pages then run inside the transaction, which commits only after
 * aoTerminar.
 */
#include "modules/administrativo/sincronizacao/submodules/conta_pagar_receber/conta_pagar_receber_sinc_service.h"

#include <QDebug>
#include <nlohmann/json.hpp>

qint64 ContaPagarReceberSincService::getCountSemVenda()
{
    qInfo().noquote() << QStringLiteral("GET (get count data): contaPagarReceber");
    const sinc::Json answer = api_.get(endPoint() + QStringLiteral("/count-sem-venda"));
    const sinc::Json* v = answer.is_object() && answer.contains("value") ? &answer["value"] : nullptr;
    // A fraction such as 3.0, a text or a negative number is refused, because the count bounds the
    // download loop.
    if (!v || !v->is_number_integer() || v->get<std::int64_t>() < 0)
        throw sinc::SincContractException(endPoint(), QStringLiteral("value"), QStringLiteral("esperado um número inteiro"));
    return v->get<std::int64_t>();
}

void ContaPagarReceberSincService::buscarCargaInicial(const Progresso& progresso, const AoTerminar& aoTerminar)
{
    const qint64 total = getCountSemVenda();
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    repository->deleteAll();
    qint64 recebidos = 0, guardados = 0;
    // The count is of receivables without a sale; the pages hold both kinds.
    while (guardados < total) {
        progresso(sinc::textoBaixando(getDescricaoEntidade(), guardados, total));
        std::vector<ContaPagarReceberContract> pagina = getWithOffsetAndLimit(recebidos, dadosPorRequisicao());
        std::vector<ContaPagarReceberDto> avulsas;
        for (ContaPagarReceberContract& c : pagina) {
            if (!c.record) sinc::paginaSemRegistro(endPoint());
            if (!c.record->idVenda) avulsas.push_back(std::move(*c.record));
        }
        if (!avulsas.empty()) {
            Batch batch;
            repository->saveInBatch(avulsas, batch);
            batch.commit(txn.db());
        }
        // The offset advances by what was received, the stop count by what was stored: a page of
        // 100 with 3 lacking a sale gives 100 and 3. Using guardados as the offset would request
        // 97 records again.
        recebidos += qint64(pagina.size());
        guardados += qint64(avulsas.size());
        if (qint64(pagina.size()) < dadosPorRequisicao()) break;
    }
    if (aoTerminar) aoTerminar(txn);
    txn.commit();
}

template class BaseSincService<ContaPagarReceberDto, ContaPagarReceberContract>;
template class EntidadeSincService<ContaPagarReceberDto, ContaPagarReceberContract, IContaPagarReceberRepositoryLocal>;
template class EntidadeComCarga<ContaPagarReceberDto, ContaPagarReceberContract, IContaPagarReceberRepositoryLocal>;
