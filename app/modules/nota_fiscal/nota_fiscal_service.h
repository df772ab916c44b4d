#pragma once

#include <functional>

#include <QString>

class Database;

// The fiscal notes as the settings screens reach them.
class INotaFiscalService {
public:
    using Progresso = std::function<void(const QString& mensagem)>;
    virtual ~INotaFiscalService() = default;
    // Clears the four stored XML documents of every authorised, denied or cancelled note and
    // gives back how many notes were cleared. Blocking: run it off the UI thread.
    virtual int limparXmls(const Progresso& progresso) = 0;
};

class NotaFiscalService : public INotaFiscalService {
public:
    int limparXmls(const Progresso& progresso) override;
    // The purge over a given connection, in batches of `lote` notes.
    static int limparXmls(Database& db, const Progresso& progresso, int lote = 200);
};
