#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include <QMultiHash>
#include <QString>
#include <QStringList>

#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/repositories/query_options.h"
#include "shared/sqflite/sqflite_helper.h"

// What a table or tab number screen changed since it opened.
template <typename Dto>
struct AlteracoesNumeros {
    std::vector<Dto> novos;
    // Ids of stored numbers removed and added back before saving.
    std::vector<QString> reativados;
    // Ids of stored numbers removed.
    std::vector<QString> removidos;
    bool vazia() const { return novos.empty() && reativados.empty() && removidos.empty(); }
};

// Writes a number screen's changes, all or nothing. Rows the screen did not touch are left
// alone; a revived or removed row is written from what is stored now (its block flag and version
// may have changed on the grid or on another device meanwhile), and only when it is not already
// in the state asked for. A number that already has another live row is refused rather than
// given a second one. With the centralised base active its calls come first, outside the
// transaction. `nome` names the entity in messages ("mesa", "comanda").
template <typename Dto, typename Service, typename Repo>
void gravarAlteracoesNumeros(Service& service, const Repo& repo, const AlteracoesNumeros<Dto>& alteracoes, const QString& nome)
{
    using RemoteSave = typename Service::RemoteSave;
    if (alteracoes.vazia()) return;
    // The live rows of the numbers written, read in a few queries rather than one per number.
    const auto vivos = [&](const std::vector<const Dto*>& registros) {
        QMultiHash<qint64, QString> porNumero;
        constexpr size_t kLote = 500;
        for (size_t i = 0; i < registros.size(); i += kLote) {
            QueryOptions o;
            QStringList marcas;
            for (size_t j = i; j < std::min(registros.size(), i + kLote); ++j) {
                marcas << QStringLiteral("?");
                o.whereArgs << registros[j]->numero;
            }
            o.where = QStringLiteral("numero IN (") + marcas.join(QLatin1Char(',')) + QLatin1Char(')');
            for (const Dto& v : repo.getFull(o)) porNumero.insert(v.numero, v.base.id.value_or(QString()));
        }
        return porNumero;
    };
    const auto conferir = [&](const std::vector<const Dto*>& registros) {
        const QMultiHash<qint64, QString> porNumero = vivos(registros);
        for (const Dto* r : registros)
            for (auto it = porNumero.constFind(r->numero); it != porNumero.constEnd() && it.key() == r->numero; ++it)
                if (*it != r->base.id.value_or(QString()))
                    throw AppException(QStringLiteral("Já existe uma %1 com o número %2.").arg(nome).arg(r->numero));
    };
    std::vector<Dto> gravar;
    std::vector<Dto> excluir;
    const auto planejar = [&] {
        gravar = alteracoes.novos;
        for (const QString& id : alteracoes.reativados) {
            std::optional<Dto> salvo = repo.getById(id, true);
            if (!salvo || !salvo->base.isDeleted()) continue;
            salvo->base.dataHoraDeletado.reset();
            gravar.push_back(std::move(*salvo));
        }
        std::vector<const Dto*> conferidos;
        for (const Dto& r : gravar) conferidos.push_back(&r);
        conferir(conferidos);
        for (const QString& id : alteracoes.removidos) {
            std::optional<Dto> salvo = repo.getById(id, true);
            if (salvo && !salvo->base.isDeleted()) excluir.push_back(std::move(*salvo));
        }
    };
    std::vector<RemoteSave> respostas;
    const auto remoto = [&] {
        respostas.reserve(gravar.size());
        for (Dto& r : gravar) respostas.push_back(service.saveRemote(r));
        for (Dto& r : excluir) r = service.deleteRemote(r);
    };
    const auto local = [&](Transaction& txn) {
        for (RemoteSave& r : respostas) service.saveOrUpdateInTransaction(r, txn);
        for (Dto& r : excluir) service.deleteInTransaction(r, txn);
        txn.commit();
    };

    auto db = SQFLiteHelper::getDb();
    if (!BaseCentralizadaContext::ativada()) {
        // Nothing leaves the machine: read and write under one lock.
        Transaction txn(*db);
        planejar();
        remoto();
        local(txn);
        return;
    }
    planejar();
    remoto();
    Transaction txn(*db);
    // A number may have arrived from another device while the calls were out.
    std::vector<const Dto*> respondidos;
    for (const RemoteSave& r : respostas) respondidos.push_back(&r.record);
    conferir(respondidos);
    local(txn);
}
