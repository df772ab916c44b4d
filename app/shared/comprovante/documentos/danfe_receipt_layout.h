#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QCoro/QCoroFwd>

#include "cupomaro/src/class/dados_cabecalho.h"
#include "fiskaro/src/nfe/nfe.h"

namespace cupomaro {
class IComprovante;
}

// The NFC-e's DANFE written line by line on a receipt.
class IComprovanteDanfe {
public:
    virtual ~IComprovanteDanfe() = default;
    // Every line, the cut, then the print; printer errors reach the caller.
    virtual QCoro::Task<void> build() = 0;
};

class ComprovanteDanfe : public IComprovanteDanfe {
public:
    ComprovanteDanfe(cupomaro::IComprovante& comprovante, std::function<QCoro::Task<bool>()> imprimir)
        : comprovante(comprovante), imprimir(std::move(imprimir))
    {
    }

    cupomaro::DadosCabecalho cabecalho;
    fiskaro::NFe nfe;
    QString protocolo;
    QDateTime dataAutorizacao;
    std::optional<bool> viaConsumidor;
    QString mensagemFisco;
    QString observacao;
    std::optional<int> numeroAtendimento;
    QString fonteNcm;
    QByteArray logo;
    bool logoHabilitada = false;
    bool impressoraEstreita = false;
    cupomaro::IComprovante& comprovante;
    std::function<QCoro::Task<bool>()> imprimir;

    QCoro::Task<void> build() override;
    // The lines of one item.
    void _item(const fiskaro::Det& det);

    bool isContingenciaOffline() const;
};

// "CONSUMIDOR - <label>: <document>" and the name with the address.
class ConsumidorNFeBloco {
public:
    ConsumidorNFeBloco(cupomaro::IComprovante& comprovante, const fiskaro::Dest& dest) : comprovante_(comprovante), dest_(dest) {}
    cupomaro::IComprovante& build();

private:
    cupomaro::IComprovante& comprovante_;
    const fiskaro::Dest& dest_;
};

// The copy line when a flag is given, then the contingency notice.
class ContingenciaBloco {
public:
    ContingenciaBloco(cupomaro::IComprovante& comprovante, std::optional<bool> viaConsumidor)
        : comprovante_(comprovante), viaConsumidor_(viaConsumidor)
    {
    }
    cupomaro::IComprovante& build();

private:
    cupomaro::IComprovante& comprovante_;
    std::optional<bool> viaConsumidor_;
};
