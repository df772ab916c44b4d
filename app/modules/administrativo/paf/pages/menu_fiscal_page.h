/*
 * Declares the menu page and the set of factories it is built with; the page stores the factories
 * and calls one at each opening, so it creates no controller until an entry is chosen.
 */
#pragma once

#include <functional>
#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

// Forward declarations are enough here, as the factories just name these types inside shared_ptr;
// the source file includes the full headers.
class IdentificacaoPAFNFCeController;
class MesasAbertasPAFNFCeController;
class QListWidget;
class RegistroPAFNFCeController;
class TransferenciaEntreMesasPAFNFCeController;
class VendasIdentificadasPeloCpfCnpjPAFNFCeController;

// "Menu fiscal": five entries, each opening its dialog over a new controller.
class MenuFiscalPage : public QWidget {
    Q_OBJECT
public:
    // An empty function throws std::bad_function_call when its entry is opened, so the five need
    // to be set.
    struct Controladores {
        std::function<std::shared_ptr<IdentificacaoPAFNFCeController>()> identificacao;
        std::function<std::shared_ptr<RegistroPAFNFCeController>()> registro;
        std::function<std::shared_ptr<VendasIdentificadasPeloCpfCnpjPAFNFCeController>()> vendasIdentificadas;
        std::function<std::shared_ptr<MesasAbertasPAFNFCeController>()> mesasAbertas;
        std::function<std::shared_ptr<TransferenciaEntreMesasPAFNFCeController>()> transferenciaEntreMesas;
    };
    explicit MenuFiscalPage(Controladores controladores, QWidget* parent = nullptr);

    QListWidget* lista() const { return lista_; }
    QCoro::Task<void> identificacaoPaf();
    QCoro::Task<void> registroPaf();
    QCoro::Task<void> vendasIdentificadasPeloCpfCnpj();
    QCoro::Task<void> mesasAbertas();
    QCoro::Task<void> transferenciaEntreMesas();
    QCoro::Task<void> abrirLinha(int linha);

private:
    Controladores c_;
    QListWidget* lista_;
};
