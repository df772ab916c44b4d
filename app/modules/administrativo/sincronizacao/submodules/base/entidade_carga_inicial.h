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

// The positions of `n` records in a stable order of creation (records never stored first); empty
// when they are in that order already.
std::vector<std::size_t> ordemPorCriacao(std::size_t n, const FuncaoRef<const std::optional<QDateTime>&(std::size_t)>& criado);

// The download of one entity: `limpar` and the pages in one transaction with `aoTerminar`.
// `pagina` reads the page at an offset into its batch and gives how many records the server sent
// (0 ends the walk early).
void buscarPaginas(ISincService& servico, const ICargaInicialSinc::Progresso& progresso, const ICargaInicialSinc::AoTerminar& aoTerminar,
                   qint64 total, const FuncaoRef<void()>& limpar, const FuncaoRef<qint64(qint64, Batch&)>& pagina);

// The upload of one entity: `total` rows, in pages by key after the last one sent. `ler` reads one
// page with the options and gives its size and its last key; `enviar` sends the page read.
void enviarPaginas(ISincService& servico, const ICargaInicialSinc::Progresso& progresso, qint64 total, const FuncaoRef<QString()>& colunaId,
                   const FuncaoRef<qint64(const QueryOptions&, std::optional<QString>&)>& ler, const FuncaoRef<void()>& enviar);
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
        std::vector<T> pagina;
        sinc::enviarPaginas(
            *this, progresso, total, [&] { return this->repository->getIdColumnName(); },
            [&](const QueryOptions& o, std::optional<QString>& ultimo) {
                pagina = this->repository->getFull(o);
                if (!pagina.empty()) ultimo = pagina.back().base.id;
                return qint64(pagina.size());
            },
            [&] {
                ordenarPorCriacao(pagina);
                cargaInicial(pagina);
            });
    }

    // POST "<endPoint>/carga-inicial" with one page of records.
    void cargaInicial(const std::vector<T>& pagina)
    {
        this->postarCarga(pagina.size(), [&](std::size_t i, const SincEndpoint::UsarContrato& usar) { usar(this->createContract(pagina[i])); });
    }

    static void ordenarPorCriacao(std::vector<T>& pagina)
    {
        const std::vector<std::size_t> ordem = sinc::ordemPorCriacao(
            pagina.size(), [&](std::size_t i) -> const std::optional<QDateTime>& { return pagina[i].base.dataHoraCriado; });
        if (ordem.empty()) return;
        std::vector<T> ordenada;
        ordenada.reserve(pagina.size());
        for (std::size_t i : ordem) ordenada.push_back(std::move(pagina[i]));
        pagina = std::move(ordenada);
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
        sinc::buscarPaginas(
            *this, progresso, aoTerminar, total,
            // On this thread the shared connection is the transaction's.
            [&] { this->repository->deleteAll(); },
            [&](qint64 recebidos, Batch& batch) {
                std::vector<C> pagina = this->getWithOffsetAndLimit(recebidos, this->dadosPorRequisicao());
                if (pagina.empty()) return qint64(0);
                std::vector<T> registros;
                registros.reserve(pagina.size());
                for (C& c : pagina) {
                    if (!c.record) sinc::paginaSemRegistro(this->endPoint());
                    if (!manter || manter(*c.record)) registros.push_back(std::move(*c.record));
                }
                salvar(registros, batch);
                return qint64(pagina.size());
            });
    }
};
