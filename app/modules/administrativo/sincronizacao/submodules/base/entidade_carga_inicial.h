#pragma once

// The entity-service base with the whole-table loads of the initial synchronisation. Only the
// sync services include this header.

#include <algorithm>

#include "modules/administrativo/sincronizacao/submodules/base/carga_inicial.h"
#include "modules/administrativo/sincronizacao/submodules/base/entidade_sinc_service.h"

namespace sinc {
// "Sincronizando <description>\n<received> de <total> baixados"
QString textoBaixando(const QString& descricao, qint64 recebidos, qint64 total);
// "Enviando <description>\n<sent> de <total> já enviados."
QString textoEnviando(const QString& descricao, qint64 enviados, qint64 total);
// The record of a contract read from a page; a page element without one is an error.
[[noreturn]] void paginaSemRegistro(const QString& endPoint);
}  // namespace sinc

template <typename T, typename C, typename R = EntityRepositoryLocal<T>>
class EntidadeComCarga : public EntidadeSincService<T, C, R>, public ICargaInicialSinc {
public:
    using EntidadeSincService<T, C, R>::EntidadeSincService;

    void buscarCargaInicial(const Progresso& progresso, const AoTerminar& aoTerminar) override
    {
        buscarPaginas(progresso, aoTerminar, this->getCountData(), [this](std::vector<T>& r, Batch& b) { salvarPagina(r, b); });
    }

    void enviarCargaInicial(const Progresso& progresso) override
    {
        const qint64 total = this->repository->getNumberOfRows(true).value_or(0);
        if (total <= 0) return;
        this->limparTabela();
        qint64 enviados = 0;
        std::optional<QString> ultimo;
        while (enviados < total) {
            // Pages by key after the last one sent: an offset would re-read every earlier row.
            QueryOptions o;
            o.deleted = true;
            o.limit = this->dadosPorRequisicao();
            o.orderBy = this->repository->getIdColumnName();
            if (ultimo) {
                o.where = this->repository->getIdColumnName() + QStringLiteral(" > ?");
                o.whereArgs = {*ultimo};
            }
            std::vector<T> pagina = this->repository->getFull(o);
            // Rows deleted meanwhile: the count is never reached.
            if (pagina.empty()) break;
            ultimo = pagina.back().base.id;
            if (!ultimo) break;
            ordenarPorCriacao(pagina);
            progresso(sinc::textoEnviando(this->getDescricaoEntidade(), enviados, total));
            cargaInicial(pagina);
            enviados += qint64(pagina.size());
        }
    }

    // POST "<endPoint>/carga-inicial" with one page of records.
    void cargaInicial(const std::vector<T>& pagina)
    {
        sinc::Json lista = sinc::Json::array();
        for (const T& r : pagina) lista.push_back(this->createContract(r).toJson());
        this->api_.post(this->endPoint() + QStringLiteral("/carga-inicial"), lista);
    }

    static void ordenarPorCriacao(std::vector<T>& pagina)
    {
        std::stable_sort(pagina.begin(), pagina.end(), [](const T& a, const T& b) {
            if (!a.base.dataHoraCriado) return bool(b.base.dataHoraCriado);
            if (!b.base.dataHoraCriado) return false;
            return *a.base.dataHoraCriado < *b.base.dataHoraCriado;
        });
    }

protected:
    // A page's records into its batch; sales put their receivables in with them.
    virtual void salvarPagina(std::vector<T>& registros, Batch& batch) { this->repository->saveInBatch(registros, batch); }

    // Clears the table and stores `total` rows page by page, all in one transaction with
    // `aoTerminar`; stops early on an empty page.
    template <typename Salvar>
    void buscarPaginas(const Progresso& progresso, const AoTerminar& aoTerminar, qint64 total, Salvar&& salvar,
                       const std::function<bool(const T&)>& manter = {})
    {
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        // On this thread the shared connection is the transaction's.
        this->repository->deleteAll();
        qint64 recebidos = 0;
        while (recebidos < total) {
            progresso(sinc::textoBaixando(this->getDescricaoEntidade(), recebidos, total));
            std::vector<C> pagina = this->getWithOffsetAndLimit(recebidos, this->dadosPorRequisicao());
            if (pagina.empty()) break;
            std::vector<T> registros;
            registros.reserve(pagina.size());
            for (C& c : pagina) {
                if (!c.record) sinc::paginaSemRegistro(this->endPoint());
                if (!manter || manter(*c.record)) registros.push_back(std::move(*c.record));
            }
            Batch batch;
            salvar(registros, batch);
            batch.commit(txn.db());
            recebidos += qint64(pagina.size());
        }
        if (aoTerminar) aoTerminar(txn);
        txn.commit();
    }
};
