#pragma once

#include <functional>

#include <QString>

class Transaction;

// The whole-table loads of one entity, used when a device joins the centralised base: the
// download replaces the local table with the server's, the upload sends every local row.
// Blocking; never on the UI thread.
class ICargaInicialSinc {
public:
    // Shows a progress text; a cancelled dialog makes it throw, which ends the load.
    using Progresso = std::function<void(const QString&)>;
    // Runs inside the entity's download transaction, after its last page (the walk's record of
    // the finished entity), so a crash leaves the entity either whole and recorded or neither.
    using AoTerminar = std::function<void(Transaction&)>;

    virtual ~ICargaInicialSinc() = default;
    // Count, clear and pages in one transaction; ends at the announced count or an empty page.
    virtual void buscarCargaInicial(const Progresso& progresso, const AoTerminar& aoTerminar) = 0;
    // Clears the server's table when there is anything to send, then sends pages of rows;
    // ends when everything counted was sent or a page comes back empty.
    virtual void enviarCargaInicial(const Progresso& progresso) = 0;
    // False for entities queued one by one after an upload, or never loaded whole.
    virtual bool participaDoEnvioInicial() const { return true; }
    virtual bool participaDaBuscaInicial() const { return true; }
};
