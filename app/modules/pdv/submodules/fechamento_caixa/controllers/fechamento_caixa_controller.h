#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/pdv/submodules/fechamento_caixa/stores/fechamento_caixa_store.h"

class IDadosEmpresaService;
class IFechamentoCaixaService;
class QWidget;
class StepStore;

// The cash totals page: the session shown, its neighbours, opening, closing, printing and
// sharing. Every service call runs off the UI thread; the observables change on it.
class FechamentoCaixaController {
public:
    struct Dependencias {
        std::shared_ptr<IFechamentoCaixaService> service;
        std::shared_ptr<IDadosEmpresaService> dadosEmpresa;
        // The cash-opening dialog of the sale screen; completes when it closes.
        std::function<QCoro::Task<void>(QWidget* context)> abrirCaixaDialog;
        // Prints the closing report (session, device name); absent while no receipt layout does.
        std::function<QCoro::Task<void>(FechamentoCaixaDto sessao, QString nomeDispositivo)> imprimirFechamento;
        // Whether a closing prints its report by itself (printer enabled and the receipt setting on).
        std::function<bool()> imprimirAoFechar;
        // An attendant may look at the totals but neither open nor close the cash register.
        std::function<bool()> operadorAtendente;
        // Opens the conference of one form of payment of the session shown.
        std::function<void(std::shared_ptr<FechamentoCaixaStore> sessao, EnumFormaPagamento forma, QString nomeDispositivo)>
            abrirConferencia;
    };

    explicit FechamentoCaixaController(Dependencias dependencias);
    ~FechamentoCaixaController();

    QString idDispositivo;
    QString nomeDispositivo;

    Observable<bool> isLoading{true};
    Observable<std::shared_ptr<FechamentoCaixaStore>> current;
    Observable<std::optional<FechamentoCaixaDto>> previous;
    Observable<std::optional<FechamentoCaixaDto>> next;

    bool hasPrevious() const { return previous().has_value(); }
    bool hasNext() const { return next().has_value(); }
    bool caixaAberto() const
    {
        const auto& c = current();
        return c && c->dataAbertura().has_value() && !c->dataFechamento().has_value();
    }
    bool podeImprimir() const { return bool(deps_.imprimirFechamento); }
    bool podeAbrirCaixa() const { return bool(deps_.abrirCaixaDialog); }

    QCoro::Task<void> load();
    QCoro::Task<void> sendToPrevious();
    QCoro::Task<void> sendToNext();
    QCoro::Task<void> abrirCaixaAction(QWidget* context);
    // Refuses a session with post-dated operations, closes, then shows the closed session.
    QCoro::Task<void> fecharCaixa(QString idDispositivo);
    QCoro::Task<void> imprimirFechamento();
    QCoro::Task<void> compartilharFechamento();
    void visualizarConferenciaFormaPagamento(EnumFormaPagamento forma);
    // The steps of a closing: "Fechar caixa", then the report when it prints by itself.
    std::vector<std::shared_ptr<StepStore>> passosFechamento();

private:
    void exigirCaixaOuAdmin() const;
    // The session a device that never opened its cash register shows: eight zero totals.
    std::shared_ptr<FechamentoCaixaStore> placeholder() const;
    Dependencias deps_;
};
