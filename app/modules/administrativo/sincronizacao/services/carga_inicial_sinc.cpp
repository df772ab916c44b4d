/*
 * Runs the first synchronisation service by service, in the order of d_.servicos, for download and
 * upload. Finished end points are recorded in row.tabelasSincronizadas and in the database, so a
 * later run skips them and carries on with the rest. Download also removes the database triggers
 * for services that do not need them and puts them back at the end; a flag tells whether they
 * exist, so the two trigger methods act only on a change.
 */
#include "modules/administrativo/sincronizacao/services/carga_inicial_sinc.h"

#include "modules/administrativo/base_centralizada/repositories/base_centralizada_repository_local.h"
#include "modules/administrativo/sincronizacao/submodules/base/i_sinc_service.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqflite_utils.h"

namespace {
// Sales and stock adjustments are stored with the triggers that compute stock and the rows
// a sale drives.
bool comTriggers(const ISincService& s)
{
    return s.getNomeEntidade() == QLatin1String("venda") || s.getNomeEntidade() == QLatin1String("prod_ajuste_estoque");
}
}  // namespace

CargaInicialSinc::CargaInicialSinc(Dependencias d) : d_(std::move(d))
{
    if (!d_.triggersHabilitadas) d_.triggersHabilitadas = &proprio_;
}

void CargaInicialSinc::habilitarTriggers(Database& db)
{
    // exchange returns the previous value: true means the triggers are already there. The flag
    // changes before the work, so a failure has to reset it or the next call would skip the
    // creation.
    if (d_.triggersHabilitadas->exchange(true)) return;
    try {
        Batch batch;
        SQFLiteHelper::habilitarTriggers(batch);
        batch.commit(db);
    } catch (...) {
        *d_.triggersHabilitadas = false;
        throw;
    }
}

void CargaInicialSinc::deleteTriggers(Database& db)
{
    if (!d_.triggersHabilitadas->exchange(false)) return;
    try {
        SQFliteUtils::removerTodasTriggers(db);
    } catch (...) {
        *d_.triggersHabilitadas = true;
        throw;
    }
}

void CargaInicialSinc::buscarCargaInicial(const ICargaInicialSinc::Progresso& progresso, BaseCentralizadaDto& row)
{
    if (d_.verificarVersao) d_.verificarVersao();
    auto db = SQFLiteHelper::getDb();
    db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    struct Restaurar {
        CargaInicialSinc* self;
        Database& db;
        // Runs on normal exit and on exceptions, so it must not throw itself. Separate try blocks
        // let the foreign keys come back even if the triggers fail.
        ~Restaurar()
        {
            try {
                self->habilitarTriggers(db);
            } catch (...) {
            }
            try {
                db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
            } catch (...) {
            }
        }
    } restaurar{this, *db};
    deleteTriggers(*db);
    for (const auto& s : d_.servicos) {
        auto* carga = dynamic_cast<ICargaInicialSinc*>(s.get());
        if (!carga || !carga->participaDaBuscaInicial()) continue;
        if (row.tabelasSincronizadas.contains(s->endPoint())) continue;
        if (comTriggers(*s)) habilitarTriggers(*db);
        else deleteTriggers(*db);
        // Works on a copy so that row gains the end point only after the service returns; if it
        // throws, row still shows the service as pending.
        BaseCentralizadaDto depois = row;
        depois.tabelasSincronizadas.append(s->endPoint());
        carga->buscarCargaInicial(progresso, [&](Transaction& txn) { d_.baseCentralizada->updateInTransaction(depois, txn, false); });
        // Committed with the entity's rows.
        row = depois;
    }
}

void CargaInicialSinc::enviarCargaInicial(const ICargaInicialSinc::Progresso& progresso, BaseCentralizadaDto& row)
{
    if (d_.verificarVersao) d_.verificarVersao();
    for (const auto& s : d_.servicos) {
        auto* carga = dynamic_cast<ICargaInicialSinc*>(s.get());
        if (!carga || !carga->participaDoEnvioInicial()) continue;
        if (row.tabelasSincronizadas.contains(s->endPoint())) continue;
        carga->enviarCargaInicial(progresso);
        row.tabelasSincronizadas.append(s->endPoint());
        // Saved per service: if the third upload throws, the first two stay recorded and are not
        // sent again.
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        d_.baseCentralizada->updateInTransaction(row, txn, false);
        txn.commit();
    }
}

void CargaInicialSinc::limparTodasTabelasApi()
{
    // Goes backwards through the load order: services A, B, C are cleared as C, B, A, so what was
    // filled last is emptied first.
    for (auto it = d_.servicos.rbegin(); it != d_.servicos.rend(); ++it) (*it)->limparTabela();
}
