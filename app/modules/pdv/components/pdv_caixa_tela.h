#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include "modules/pdv/pdv_caixa_tipos.h"

class ISolicitarPermissaoAdmin;
class PdvController;
class QWidget;

// The sale screen's side of the cash commands: their dialogs, sheets and pages over the sale
// page. It lives as a child of the page and leaves the controller when the page goes.
class PdvCaixaTela : public QObject, public IPdvCaixaUi {
public:
    struct Ambiente {
        // Throws OperadorNaoPodeCancelarException when the logged operator needs authorisation.
        std::function<void()> verificaOperadorPodeCancelar;
        std::shared_ptr<ISolicitarPermissaoAdmin> supervisor;
        // Closes the routes above the destination.
        std::function<void(PdvDestino)> navegar;
        // Opens a page by path over the sale screen; completes with what it closed with.
        std::function<QCoro::Task<QVariant>(QString path, QVariantMap args)> abrir;
    };

    PdvCaixaTela(QWidget* pagina, std::shared_ptr<PdvController> controller, Ambiente ambiente);
    ~PdvCaixaTela() override;

    QCoro::Task<void> abrirSangriaSuprimento(SangriaSuprimentoType tipo, double disponivelEmCaixa) override;
    QCoro::Task<void> emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao) override;
    QCoro::Task<bool> confirmarCancelarOperacao(std::function<QCoro::Task<bool>()> autorizar) override;
    QCoro::Task<bool> confirmarDescarteSaida(std::function<QCoro::Task<bool>()> autorizar) override;
    QCoro::Task<bool> confirmarExclusaoNegociacao(const ExclusaoNegociacaoResumo& resumo) override;
    QCoro::Task<bool> confirmar(QString titulo, QString texto, QString botaoConfirmar) override;
    QCoro::Task<void> stepperExclusao(std::vector<std::shared_ptr<StepStore>> passos) override;
    QCoro::Task<void> abrirTotaisCaixa(QString idDispositivo) override;
    QCoro::Task<void> abrirSangriasSuprimentos() override;
    QCoro::Task<void> abrirBuscaVendas() override;
    QCoro::Task<void> abrirNfeConfig() override;
    QCoro::Task<std::shared_ptr<VendaStore>> abrirPedidosCliente(QString idCliente) override;
    QCoro::Task<void> numeroAtendimento(ConfigComprovantesDto& copia, std::function<QCoro::Task<void>(ConfigComprovantesDto&)> salvar) override;
    QCoro::Task<std::shared_ptr<IDispositivoPOSVinculado>> escolherTerminalOrdemPagamento(
        std::vector<std::shared_ptr<IDispositivoPOSVinculado>> terminais) override;
    QCoro::Task<void> abrirMenuFiscal() override;
    QCoro::Task<void> abrirTaxasServico(std::shared_ptr<VendaStore> venda) override;
    QCoro::Task<void> mostrarErro(std::exception_ptr erro) override;
    void voltarPara(PdvDestino destino) override;

    // The sheet of both questions: `autorizar` runs with the sheet open; a refusal closes it
    // only when `fecharSeRecusado`.
    static QCoro::Task<bool> perguntaComAutorizacao(QWidget* context, QString titulo, QString voltar, QString confirmar,
                                                    std::function<QCoro::Task<bool>()> autorizar, bool fecharSeRecusado);

private:
    QWidget* contexto() const;
    QPointer<QWidget> pagina_;
    std::weak_ptr<PdvController> c_;
    Ambiente amb_;
};
