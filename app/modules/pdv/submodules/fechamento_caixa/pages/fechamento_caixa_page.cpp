#include "modules/pdv/submodules/fechamento_caixa/pages/fechamento_caixa_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/pdv/submodules/fechamento_caixa/controllers/fechamento_caixa_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/printer_error_dialog.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_dialog.h"
#include "shared/repositories/base_centralizada_context.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// The body's looks, set once on its container: a style sheet of its own on each of its widgets
// parsed and applied that sheet again for every line built.
const char* const kEstiloCorpo =
    "QLabel[caixa=\"forma\"] { font-size: 15px; }"
    "QLabel[caixa=\"sub\"] { color: #616161; margin-left: 4px; }"
    "QLabel[caixa=\"nome\"] { font-size: 18px; font-weight: 500; }"
    "QLabel[caixa=\"total\"] { font-weight: 700; font-size: 16px; }"
    "QFrame[caixa=\"recuo\"] { border-left: 1px solid #BDBDBD; margin-left: 4px; }"
    "QFrame[caixa=\"divisor\"] { color: #E0E0E0; }"
    "QToolButton[caixa=\"seta\"] { font-size: 20px; }"
    "QToolButton[caixa=\"seta\"]:disabled { color: #BDBDBD; }";

QLabel* textoCaixa(QWidget* pai, const QString& t, const char* estilo = nullptr)
{
    auto* l = new QLabel(t, pai);
    l->setObjectName(QStringLiteral("linhaCaixa"));
    if (estilo) l->setProperty("caixa", QLatin1String(estilo));
    return l;
}

// One form of payment: its description and amount, its breakdown behind a thin rule, an arrow.
QWidget* linhaForma(QWidget* pai, const QString& descricao, double valor, const std::vector<std::tuple<QString, double, bool>>& sub,
                    std::function<void()> tocar)
{
    auto* w = new QFrame(pai);
    w->setObjectName(QStringLiteral("TotalPorFormaPagamentoListTile"));
    auto* linha = new QHBoxLayout(w);
    linha->setContentsMargins(16, 8, 8, 8);
    auto* col = new QVBoxLayout;
    auto* topo = new QHBoxLayout;
    topo->addWidget(textoCaixa(w, descricao, "forma"), 1);
    topo->addWidget(textoCaixa(w, DoubleExtension::money(valor), "forma"));
    col->addLayout(topo);
    if (!sub.empty()) {
        auto* recuo = new QFrame(w);
        recuo->setProperty("caixa", QStringLiteral("recuo"));
        auto* subCol = new QVBoxLayout(recuo);
        subCol->setContentsMargins(12, 2, 0, 2);
        subCol->setSpacing(0);
        for (const auto& [d, v, semIntegracao] : sub) {
            auto* s = new QHBoxLayout;
            auto* dl = textoCaixa(recuo, d + (semIntegracao ? QStringLiteral(" ⓘ") : QString()), "sub");
            if (semIntegracao) dl->setToolTip(QStringLiteral("Pagamento realizado sem integração com o sistema."));
            s->addWidget(dl, 1);
            s->addWidget(textoCaixa(recuo, DoubleExtension::money(v), "sub"));
            subCol->addLayout(s);
        }
        col->addWidget(recuo);
    }
    linha->addLayout(col, 1);
    const bool toca = valor > 0;
    auto* seta = new QToolButton(w);
    seta->setText(QStringLiteral("›"));
    seta->setAutoRaise(true);
    seta->setProperty("caixa", QStringLiteral("seta"));
    seta->setEnabled(toca);
    if (toca && tocar) QObject::connect(seta, &QToolButton::clicked, seta, tocar);
    linha->addWidget(seta);
    return w;
}

QFrame* divisorCaixa(QWidget* pai)
{
    auto* f = new QFrame(pai);
    f->setFrameShape(QFrame::HLine);
    f->setProperty("caixa", QStringLiteral("divisor"));
    return f;
}

}  // namespace

FechamentoCaixaPage::FechamentoCaixaPage(std::shared_ptr<FechamentoCaixaController> controller, std::optional<QString> idDispositivo,
                                         std::optional<QString> nomeDispositivo, bool readOnly, QWidget* parent)
    // Only this device's cash register is opened and closed here: another device's shows read-only.
    : QWidget(parent), c_(std::move(controller)),
      readOnly_(readOnly || (idDispositivo && *idDispositivo != BaseCentralizadaContext::idDispositivo())),
      comNome_(nomeDispositivo.has_value())
{
    setObjectName(QStringLiteral("fechamentoCaixaPage"));
    c_->idDispositivo = idDispositivo.value_or(BaseCentralizadaContext::idDispositivo());
    c_->nomeDispositivo = nomeDispositivo.value_or(QString());

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    compartilhar = new QToolButton;
    compartilhar->setObjectName(QStringLiteral("Btn Compartilhar"));
    compartilhar->setText(QStringLiteral("Compartilhar"));
    compartilhar->setToolTip(QStringLiteral("Compartilhar"));
    imprimir = new QToolButton;
    imprimir->setObjectName(QStringLiteral("Btn Imprimir"));
    imprimir->setText(QStringLiteral("Imprimir"));
    imprimir->setToolTip(QStringLiteral("Imprimir"));
    AppBarWidget::Options bar;
    bar.actions = {compartilhar, imprimir};
    col->addWidget(new AppBarWidget(QStringLiteral("Totais em caixa"), bar, this));

    pilha_ = new QStackedWidget;
    auto* carregando = new QWidget;
    auto* cl = new QVBoxLayout(carregando);
    auto* barra = new QProgressBar;
    barra->setRange(0, 0);
    barra->setTextVisible(false);
    barra->setFixedSize(160, 6);
    cl->addWidget(barra, 0, Qt::AlignCenter);
    pilha_->addWidget(carregando);
    rolagem_ = new QScrollArea;
    rolagem_->setWidgetResizable(true);
    rolagem_->setFrameShape(QFrame::NoFrame);
    pilha_->addWidget(rolagem_);
    col->addWidget(pilha_, 1);

    auto* nav = new QHBoxLayout;
    nav->setContentsMargins(12, 6, 12, 6);
    anterior = new QPushButton(QStringLiteral("← ANTERIOR"));
    anterior->setObjectName(QStringLiteral("Btn Anterior"));
    anterior->setProperty("variant", "text");
    proximo = new QPushButton(QStringLiteral("PRÓXIMO →"));
    proximo->setObjectName(QStringLiteral("Btn Proximo"));
    proximo->setProperty("variant", "text");
    nav->addWidget(anterior);
    nav->addStretch();
    nav->addWidget(proximo);
    col->addLayout(nav);
    if (!readOnly_) {
        abrirFechar = new QPushButton;
        abrirFechar->setObjectName(QStringLiteral("Btn Abrir Fechar Caixa"));
        abrirFechar->setMinimumHeight(44);
        auto* base = new QHBoxLayout;
        base->setContentsMargins(12, 0, 12, 12);
        base->addWidget(abrirFechar);
        col->addLayout(base);
        connect(abrirFechar, &QPushButton::clicked, this, [this] {
            if (!c_->hasNext() && c_->caixaAberto()) detach(fecharCaixa());
            else detach(rodar(c_->abrirCaixaAction(this)));
        });
    }
    connect(anterior, &QPushButton::clicked, this, [this] { detach(rodar(c_->sendToPrevious())); });
    connect(proximo, &QPushButton::clicked, this, [this] { detach(rodar(c_->sendToNext())); });
    connect(compartilhar, &QToolButton::clicked, this, [this] { detach(rodar(c_->compartilharFechamento())); });
    connect(imprimir, &QToolButton::clicked, this, [this] {
        QPointer<FechamentoCaixaPage> self(this);
        detach([](QPointer<FechamentoCaixaPage> self) -> QCoro::Task<void> {
            std::exception_ptr falha;
            try {
                std::function<QCoro::Task<void>(LoadingDialogController&)> op = [self](LoadingDialogController&) {
                    return self->c_->imprimirFechamento();
                };
                QCoro::Task<void> imprimindo = LoadingDialog::inProgress<void>(self, QStringLiteral("Imprimindo fechamento"), op);
                co_await std::move(imprimindo);
            } catch (...) {
                falha = std::current_exception();
            }
            if (!falha || !self) co_return;
            QCoro::Task<std::optional<bool>> erro = PrinterErrorDialog::show(self, falha, [self]() -> QCoro::Task<void> {
                if (self) return self->c_->imprimirFechamento();
                return []() -> QCoro::Task<void> { co_return; }();
            });
            co_await std::move(erro);
        }(self));
    });

    reacao_ = std::make_unique<Reaction<QString>>(
        [c = c_.get()] {
            QString s = QString::number(c->isLoading()) + QString::number(c->hasPrevious()) + QString::number(c->hasNext());
            if (const auto& atual = c->current()) {
                s += QString::number(quintptr(atual.get())) + QString::number(c->caixaAberto()) +
                     QString::number(atual->dataFechamento().has_value()) + QString::number(atual->valorTotal());
            }
            return s;
        },
        [this](const QString&) { atualizar(); });
    atualizar();
}

FechamentoCaixaPage::~FechamentoCaixaPage() = default;

void FechamentoCaixaPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (carregado_) return;
    carregado_ = true;
    detach(carregar());
}

QCoro::Task<void> FechamentoCaixaPage::rodar(QCoro::Task<void> acao)
{
    QPointer<FechamentoCaixaPage> self(this);
    std::exception_ptr falha;
    try {
        co_await std::move(acao);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && self) {
        QCoro::Task<void> mostrando = ErrorDialog::show(self, falha);
        co_await std::move(mostrando);
    }
}

QCoro::Task<void> FechamentoCaixaPage::carregar()
{
    QCoro::Task<void> t = rodar(c_->load());
    co_await std::move(t);
}

QCoro::Task<void> FechamentoCaixaPage::fecharCaixa()
{
    QPointer<FechamentoCaixaPage> self(this);
    DefaultDialog::Options o;
    o.title = QStringLiteral("Confirmar fechamento?");
    o.isConfirmation = true;
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.actions = {DialogAction::text(QStringLiteral("CONFIRMAR FECHAMENTO"), [](DefaultDialog& d) { d.closeWith(true); },
                                    QStringLiteral("btn confirmar"))};
    o.key = QStringLiteral("confirmarFechamentoCaixa");
    auto* texto = new QLabel(QStringLiteral("Os totais em caixa serão zerados após o fechamento."));
    texto->setWordWrap(true);
    auto* d = new DefaultDialog(this, texto, std::move(o));
    d->setBarrierDismissible(false);
    const QVariant r = co_await d->showAndWait();
    if (!r.toBool() || !self) co_return;
    // The closing and, when it prints by itself, the report; the dialog stays for the operator.
    QCoro::Task<void> passos = StepperLoadingDialog::show(self, c_->passosFechamento(), {}, false);
    co_await std::move(passos);
}

bool FechamentoCaixaPage::carregando() const { return pilha_->currentIndex() == 0; }

QStringList FechamentoCaixaPage::linhas() const
{
    QStringList out;
    if (QWidget* corpo = rolagem_->widget())
        for (auto* l : corpo->findChildren<QLabel*>(QStringLiteral("linhaCaixa"))) out << l->text();
    return out;
}

void FechamentoCaixaPage::atualizar()
{
    FechamentoCaixaController& c = *c_;
    const auto atual = c.current.peek();
    const bool fechado = atual && atual->dataFechamento.peek().has_value();
    compartilhar->setVisible(fechado);
    imprimir->setVisible(fechado && c.podeImprimir());
    anterior->setEnabled(c.previous.peek().has_value());
    proximo->setEnabled(c.next.peek().has_value());
    if (abrirFechar) {
        const bool fechar = !c.next.peek().has_value() && c.caixaAberto();
        abrirFechar->setText(fechar ? QStringLiteral("Fechar caixa") : QStringLiteral("Abrir caixa"));
        abrirFechar->setEnabled(fechar || (!c.caixaAberto() && !c.next.peek().has_value() && c.podeAbrirCaixa()));
    }
    pilha_->setCurrentIndex(c.isLoading.peek() ? 0 : 1);
    // The body is built once the session is in, not for every step of its loading, nor under
    // the first loading indicator.
    if (c.isLoading.peek()) return;

    // Built apart and put in at once: lines added one by one to the body on screen were each
    // shown, polished and laid out again on their own.
    auto* conteudo = new QWidget(rolagem_->viewport());
    conteudo->setStyleSheet(QLatin1String(kEstiloCorpo));
    auto* corpo = new QVBoxLayout(conteudo);
    corpo->setContentsMargins(16, 12, 16, 12);
    corpo->setSpacing(4);
    if (comNome_)
        corpo->addWidget(textoCaixa(conteudo, c.nomeDispositivo, "nome"));
    const auto abertura = atual ? atual->dataAbertura.peek() : std::nullopt;
    corpo->addWidget(textoCaixa(conteudo, QStringLiteral("Abertura: ") +
                                (abertura ? DateTimeExtension::formatted(*abertura) : QStringLiteral("-"))));
    if (fechado) corpo->addWidget(textoCaixa(conteudo, QStringLiteral("Fechamento: ") + DateTimeExtension::formatted(*atual->dataFechamento.peek())));
    corpo->addSpacing(8);
    if (atual) {
        const auto credito = atual->operacoesCartaoCreditoSomadas();
        for (const auto& f : atual->formasPagamento.peek()) {
            double valor = f->valor.peek();
            std::vector<std::tuple<QString, double, bool>> sub;
            if (f->formaPagamento == EnumFormaPagamento::cartaoCredito) {
                valor = 0;
                for (const auto& l : credito) valor += l.valor;
                if (valor > 0)
                    for (const auto& l : credito) {
                        const bool indefinido = l.tipoParcelamento == EnumFormaPagamentoCartaoCredito::indefinido;
                        if (indefinido && l.valor == 0) continue;
                        sub.emplace_back(FormaPagamentoCartaoCredito::descricao(*l.tipoParcelamento), l.valor, indefinido);
                    }
            } else if (f->formaPagamento == EnumFormaPagamento::dinheiro) {
                for (const auto& l : atual->operacoesEmDinheiroSomadas())
                    sub.emplace_back(TipoOperacaoFechamentoCaixa::descricao(l.tipoOperacao), l.valor, false);
            }
            const EnumFormaPagamento forma = f->formaPagamento;
            corpo->addWidget(linhaForma(conteudo, FormaPagamento::descricao(forma), valor, sub,
                                        [this, forma] { c_->visualizarConferenciaFormaPagamento(forma); }));
            corpo->addWidget(divisorCaixa(conteudo));
        }
    }
    auto* total = new QHBoxLayout;
    auto* totalW = new QWidget(conteudo);
    total->addWidget(textoCaixa(totalW, QStringLiteral("Total"), "total"), 1);
    total->addWidget(textoCaixa(totalW, DoubleExtension::money(atual ? atual->valorTotal.peek() : 0.0), "total"));
    totalW->setLayout(total);
    corpo->addWidget(totalW);
    corpo->addStretch();
    // The lines gone may hold the arrow whose tap got here: freed once it has returned.
    if (QWidget* antes = rolagem_->takeWidget()) antes->deleteLater();
    rolagem_->setWidget(conteudo);
}
