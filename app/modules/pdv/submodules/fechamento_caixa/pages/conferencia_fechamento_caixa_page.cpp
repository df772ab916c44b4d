#include "modules/pdv/submodules/fechamento_caixa/pages/conferencia_fechamento_caixa_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/pdv/submodules/fechamento_caixa/controllers/conferencia_fechamento_caixa_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

namespace {
// One operation: its time, its description and amount (red when negative), the card kind.
QWidget* operacaoFormaPagamento(const FechamentoCaixaOperacaoItem& op)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("OperacaoFormaPagamentoWidget"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(16, 8, 16, 8);
    col->setSpacing(2);
    const QString cor = op.valor < 0 ? QStringLiteral("color: #D32F2F;") : QString();
    const auto quando = op.dataHoraCriado();
    auto* hora = new QLabel(quando ? DateTimeExtension::formatted(*quando) : QString());
    hora->setStyleSheet(QStringLiteral("font-weight: 300;") + cor);
    col->addWidget(hora);
    auto* linha = new QHBoxLayout;
    auto* desc = new QLabel(op.getDescricao());
    desc->setObjectName(QStringLiteral("descricaoOperacao"));
    desc->setStyleSheet(QStringLiteral("font-weight: 300;") + cor);
    linha->addWidget(desc, 1);
    auto* valor = new QLabel(DoubleExtension::money(op.valor));
    valor->setStyleSheet(QStringLiteral("font-weight: 300;") + cor);
    linha->addWidget(valor);
    col->addLayout(linha);
    if (op.formaPagamento == EnumFormaPagamento::cartaoCredito && op.tipoParcelamento) {
        auto* cartao = new QLabel(QStringLiteral("▭ ") + FormaPagamentoCartaoCredito::descricao(*op.tipoParcelamento) + QStringLiteral(" ") +
                                  op.getParcelasToDisplay());
        cartao->setStyleSheet(QStringLiteral("color: #9E9E9E; font-size: 12px;"));
        col->addWidget(cartao);
    }
    return w;
}
}  // namespace

ConferenciaFechamentoCaixaPage::ConferenciaFechamentoCaixaPage(std::shared_ptr<ConferenciaFechamentoCaixaController> controller,
                                                               std::shared_ptr<FechamentoCaixaStore> fechamentoCaixa,
                                                               EnumFormaPagamento formaPagamento, const QString& nomeDispositivo,
                                                               QWidget* parent)
    : QWidget(parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("conferenciaFechamentoCaixaPage"));
    c_->setInfo(std::move(fechamentoCaixa), formaPagamento, nomeDispositivo);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    compartilhar = new QToolButton;
    compartilhar->setObjectName(QStringLiteral("Btn Compartilhar"));
    compartilhar->setText(QStringLiteral("Compartilhar"));
    imprimir = new QToolButton;
    imprimir->setObjectName(QStringLiteral("Btn Imprimir"));
    imprimir->setText(QStringLiteral("Imprimir"));
    AppBarWidget::Options bar;
    bar.actions = {compartilhar, imprimir};
    col->addWidget(new AppBarWidget(FormaPagamento::descricao(formaPagamento), bar, this));
    if (c_->operacoes.empty()) {
        auto* vazio = new QLabel(QStringLiteral("Nenhuma operação realizada com a forma de pagamento selecionada."));
        vazio->setObjectName(QStringLiteral("listaVazia"));
        vazio->setAlignment(Qt::AlignCenter);
        vazio->setWordWrap(true);
        col->addWidget(vazio, 1);
    } else {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* lista = new QWidget;
        auto* l = new QVBoxLayout(lista);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        for (size_t i = 0; i < c_->operacoes.size(); ++i) {
            if (i) {
                auto* f = new QFrame;
                f->setFrameShape(QFrame::HLine);
                f->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
                l->addWidget(f);
            }
            l->addWidget(operacaoFormaPagamento(c_->operacoes[i]));
        }
        l->addStretch();
        scroll->setWidget(lista);
        col->addWidget(scroll, 1);
    }
    connect(compartilhar, &QToolButton::clicked, this, [this] { detach(rodar(c_->compartilharFechamentoCaixa(), false)); });
    connect(imprimir, &QToolButton::clicked, this, [this] { detach(rodar(c_->imprimirConferenciaCaixa(), true)); });
}

QCoro::Task<void> ConferenciaFechamentoCaixaPage::rodar(QCoro::Task<void> acao, bool comProgresso)
{
    QPointer<ConferenciaFechamentoCaixaPage> self(this);
    if (comProgresso) imprimir->setEnabled(false);
    std::exception_ptr falha;
    try {
        co_await std::move(acao);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!self) co_return;
    if (comProgresso) imprimir->setEnabled(true);
    if (falha) {
        QCoro::Task<void> mostrando = ErrorDialog::show(self, falha);
        co_await std::move(mostrando);
    }
}
