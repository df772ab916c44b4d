/*
 * Puts the questions of paying and finishing a sale to the user: the sale flow calls the
 * IPdvFinalizacaoUi interface and awaits the coroutine it gets back. Page opening, services and
 * leaving the screen are handed in through Ambiente. The page and the controller are held by
 * pointers that do not own them, so either can be gone when a step resumes.
 */
#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "modules/pdv/pdv_finalizacao.h"

class ClienteService;
class IOperadorService;
class PdvController;

// The dialogs of paying and finishing, opened over the sale screen's window.
class PdvFinalizacaoUi : public QObject, public IPdvFinalizacaoUi {
public:
    struct Ambiente {
        // Opens a page by its full path; completes when it closes.
        std::function<QCoro::Task<void>(const QString& path)> abrir;
        std::shared_ptr<IOperadorService> operadores;
        std::shared_ptr<ClienteService> clientes;
        std::function<void()> sair;
    };
    PdvFinalizacaoUi(QWidget* pagina, std::shared_ptr<PdvController> controller, Ambiente ambiente);
    ~PdvFinalizacaoUi() override;

    QCoro::Task<void> abrirPagina(QString nome) override;
    QCoro::Task<std::optional<OperadorDto>> selecionarAtendente() override;
    QCoro::Task<bool> confirmar(QString titulo, QString mensagem, QString textoConfirmar, QString textoCancelar) override;
    QCoro::Task<bool> confirmarTroco(QString mensagem) override;
    QCoro::Task<std::optional<DocumentoClienteResponse>> informarCpfCnpjCliente() override;
    // Three outcomes: true, false or no value. Test the optional first, as an answer of false
    // still makes the optional itself true.
    QCoro::Task<std::optional<bool>> informarCpfCnpjNota(bool antesDeFinalizar) override;
    QCoro::Task<bool> confirmarHomologacao(EnumModelo modelo) override;
    QCoro::Task<bool> confirmarProducao(EnumModelo modelo) override;
    QCoro::Task<bool> clienteBuscarCadastrar(std::shared_ptr<VendaClienteStore> cliente) override;
    QCoro::Task<std::optional<ClienteDto>> buscarCliente() override;
    QCoro::Task<std::shared_ptr<VendaClienteStore>> clienteDelivery(std::shared_ptr<VendaClienteStore> atual,
                                                                      bool enderecoObrigatorio) override;
    // The work comes as a function because a QCoro task starts running as soon as it is called;
    // this way it begins when the implementation chooses.
    QCoro::Task<void> emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao) override;
    QCoro::Task<void> stepper(std::vector<std::shared_ptr<StepStore>> steps) override;
    QCoro::Task<bool> stepperCobranca(std::vector<std::shared_ptr<StepStore>> steps, std::function<void()> cancelar) override;
    QCoro::Task<void> showError(std::exception_ptr erro) override;
    QCoro::Task<std::optional<int>> menu(std::vector<PdvOpcaoMenu> opcoes, QPoint posicao) override;
    void voltarAosAtendimentos() override;

private:
    QWidget* contexto() const;
    // Turns null when the page is destroyed, which can happen during a co_await.
    QPointer<QWidget> pagina_;
    // Weak, so this object does not prolong the controller's life; lock() gives null once its
    // owners are gone.
    std::weak_ptr<PdvController> c_;
    Ambiente amb_;
};
