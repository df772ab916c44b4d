#include "modules/pdv/components/step_nfe.h"

#include <QDomDocument>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include "modules/pdv/components/nota_fiscal_erros.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_controller.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/utils/export_utils.h"

namespace {

std::exception_ptr desembrulhar(std::exception_ptr bruto)
{
    try {
        if (bruto) std::rethrow_exception(bruto);
    } catch (const ExcEmissaoNotaFiscal& e) {
        return e.cause() ? e.cause() : bruto;
    } catch (...) {
    }
    return bruto;
}

template <typename E>
const E* como(const std::exception_ptr& e)
{
    try {
        if (e) std::rethrow_exception(e);
    } catch (const E& x) {
        return &x;
    } catch (...) {
    }
    return nullptr;
}

class ReacaoPasso : public QObject {
public:
    ReacaoPasso(QWidget* dono, std::function<QString()> sinal, std::function<void()> efeito) : QObject(dono)
    {
        reacao_ = std::make_unique<Reaction<QString>>(std::move(sinal), [efeito](const QString&) { efeito(); });
        efeito();
    }

private:
    std::unique_ptr<Reaction<QString>> reacao_;
};

}  // namespace

StepNFe::StepNFe(QString label, QString labelLoading, QString labelSuccess, Emissao tarefa, std::function<QCoro::Task<void>()> editarCliente)
    : StepStore(std::move(label), std::move(labelLoading), std::move(tarefa), std::move(labelSuccess), true),
      editarCliente_(std::move(editarCliente))
{
}

StepNFe::StepNFe(Emissao tarefa, std::function<QCoro::Task<void>()> editarCliente)
    : StepNFe(QStringLiteral("Emitir NF-e"), QStringLiteral("Emitindo NF-e..."), QStringLiteral("NF-e emitida"), std::move(tarefa),
              std::move(editarCliente))
{
}

std::shared_ptr<StepNFe> StepNFe::consultaLote(Emissao tarefa, std::function<QCoro::Task<void>()> editarCliente)
{
    return std::shared_ptr<StepNFe>(new StepNFe(QStringLiteral("Consultar lote NF-e"), QStringLiteral("Consultando lote NF-e..."),
                                                QStringLiteral("Lote consultado"), std::move(tarefa), std::move(editarCliente)));
}

std::vector<StepNFe::Opcao> StepNFe::opcoes() const
{
    std::vector<Opcao> out;
    const std::exception_ptr causa = desembrulhar(exception.peek());
    if (!causa) return out;
    const auto* rejeicao = como<ExcRejeicao>(causa);
    const bool cliente = como<VendaClienteNotaFiscalException>(causa) || como<ClienteVendaNotaFiscalException>(causa) ||
                         (rejeicao && rejeicao->codigo() == QStringLiteral("232"));
    if (cliente && editarCliente_) out.push_back(Opcao::editarCliente);
    if (rejeicao) out.push_back(Opcao::compartilharXml);
    return out;
}

QString StepNFe::textoOpcao(Opcao opcao)
{
    return opcao == Opcao::editarCliente ? QStringLiteral("EDITAR CLIENTE") : QStringLiteral("COMPARTILHAR XML");
}

QCoro::Task<void> StepNFe::executarOpcao(Opcao opcao, QWidget* context)
{
    if (statusLoading()) co_return;
    const std::exception_ptr causa = desembrulhar(exception.peek());
    std::exception_ptr falha;
    try {
        if (opcao == Opcao::editarCliente) {
            QCoro::Task<void> editando = editarCliente_();
            co_await std::move(editando);
            if (controller) detach(controller->init(false));
        } else if (const auto* r = como<ExcRejeicao>(causa)) {
            QDomDocument doc;
            doc.setContent(r->xml());
            QCoro::Task<std::optional<SharePluginResponse>> compartilhando = XmlUtils::shareXML(doc.documentElement());
            co_await std::move(compartilhando);
        }
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        QCoro::Task<void> mostrando = ErrorDialog::show(context, falha);
        co_await std::move(mostrando);
    }
}

QWidget* StepNFe::trailOptions(QWidget* parent)
{
    auto* caixa = new QWidget(parent);
    auto* linha = new QHBoxLayout(caixa);
    linha->setContentsMargins(0, 0, 0, 0);
    auto* botao = new QToolButton(caixa);
    botao->setObjectName(QStringLiteral("btn opcoes nfe"));
    botao->setText(QStringLiteral("⋮"));
    botao->setAutoRaise(true);
    botao->setPopupMode(QToolButton::InstantPopup);
    botao->setStyleSheet(QStringLiteral("QToolButton { font-size: 20px; font-weight: 700; padding: 0 6px; }"
                                        "QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(botao);
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 24px; }"));
    botao->setMenu(menu);
    linha->addWidget(botao);
    menu_ = menu;
    QPointer<QWidget> contexto = parent;
    new ReacaoPasso(
        caixa, [this] { return QString::number(int(status())) + rawMessageError(); },
        [this, botao, menu, contexto, caixa] {
            menu->clear();
            for (Opcao o : opcoes()) {
                QAction* a = menu->addAction(textoOpcao(o));
                a->setObjectName(textoOpcao(o));
                a->setEnabled(!statusLoading());
                QObject::connect(a, &QAction::triggered, menu,
                                 [this, o, contexto] { detach(executarOpcao(o, contexto ? contexto->window() : nullptr)); });
            }
            const bool tem = !opcoes().empty() && !statusSuccess();
            botao->setVisible(tem);
            caixa->setFixedWidth(tem ? botao->sizeHint().width() : 0);
        });
    return caixa;
}
