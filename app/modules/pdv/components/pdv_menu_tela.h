#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include "modules/pdv/pdv_menu_tipos.h"

class IComprovanteService;
class IConfigComprovantesService;
class ISolicitarPermissaoAdmin;
class PdvController;
class QWidget;

// The sale screen's side of the menu's print, conference, contingency, receivables and
// customisation entries. A child of the sale page; it leaves the controller with the page.
class PdvMenuTela : public QObject, public IPdvMenuUi {
public:
    struct Ambiente {
        std::shared_ptr<IComprovanteService> comprovantes;
        std::shared_ptr<IConfigComprovantesService> configComprovantes;
        std::shared_ptr<ISolicitarPermissaoAdmin> supervisor;
        // Throws OperadorNaoPodeReimprimirTicket when the operator needs authorisation.
        std::function<void()> verificaReimpressaoTicket;
        // Opens a page by path over the sale screen; completes with what it closed with.
        std::function<QCoro::Task<QVariant>(QString path, QVariantMap args)> abrir;
    };

    PdvMenuTela(QWidget* pagina, std::shared_ptr<PdvController> controller, Ambiente ambiente);
    ~PdvMenuTela() override;

    QCoro::Task<void> imprimirComprovantes(VendaDto venda, DadosEmpresaDto empresa) override;
    QCoro::Task<void> visualizarConferencia(std::shared_ptr<VendaStore> venda) override;
    QCoro::Task<std::optional<QString>> informarJustificativaOffline(QString inicial) override;
    QCoro::Task<bool> confirmarDesabilitarOffline() override;
    QCoro::Task<std::optional<std::vector<RecebimentoPagamentoDto>>> selecionarRecebimentos(VendaDto venda) override;
    QCoro::Task<bool> abrirCustomizacao() override;

private:
    QWidget* contexto() const;
    QPointer<QWidget> pagina_;
    std::weak_ptr<PdvController> c_;
    Ambiente amb_;
};
