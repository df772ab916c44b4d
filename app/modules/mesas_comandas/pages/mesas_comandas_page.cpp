#include "modules/mesas_comandas/pages/mesas_comandas_page.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/stores/mesa_config_store.h"
#include "modules/mesas_comandas/components/atendimento_avulso_dialog.h"
#include "modules/mesas_comandas/components/card_mesa_comanda.h"
#include "modules/mesas_comandas/components/grid_mesas_comandas.h"
#include "modules/mesas_comandas/components/menu_lateral_mesa_comanda_widget.h"
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"
#include "modules/pdv/pagamento/selecionar_aplicativo_pos_vinculado_dialog.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/dialogs/printer_error_dialog.h"
#include "shared/components/popup_menu/popup_menu.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/pedido_erro_icon_button.h"
#include "shared/module/router.h"
#include "shared/utils/barcode_utils.h"

namespace {

// The band the identifier field sits on: the page colour fading to transparent downwards.
class FaixaIdentificador : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor fundo = palette().color(QPalette::Window);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, fundo);
        g.setColorAt(0.7, fundo);
        fundo.setAlpha(0);
        g.setColorAt(1, fundo);
        p.fillRect(rect(), g);
    }
};

bool produzCaractere(const QKeyEvent* e)
{
    const QString t = e->text();
    if (t.isEmpty()) return false;
    for (const QChar c : t)
        if (!c.isPrint()) return false;
    return !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

}  // namespace

const QString& MesasComandasPage::rotaCadastroMesas()
{
    static const QString rota = QStringLiteral("/configuracoes/mesas_comandas_config/mesa_config");
    return rota;
}

MesasComandasPage::MesasComandasPage(std::shared_ptr<MesasComandasController> controller, Ambiente ambiente, QWidget* parent)
    : QWidget(parent), c_(std::move(controller)), amb_(std::move(ambiente))
{
    setObjectName(QStringLiteral("MesasComandasPage"));
    setFocusPolicy(Qt::StrongFocus);
    c_->setUi(this);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* menu = new QToolButton;
    menu->setObjectName(QStringLiteral("BtnMenuMesasComandas"));
    menu->setToolTip(QStringLiteral("Menu"));
    menu->setText(QStringLiteral("☰"));
    menu->setAutoRaise(true);
    menu->setCursor(Qt::PointingHandCursor);
    menu->setFocusPolicy(Qt::NoFocus);
    menu->setStyleSheet(QStringLiteral("QToolButton { font-size: 22px; padding: 4px 10px; border: none; }"));
    connect(menu, &QToolButton::clicked, this, [this] { abrirMenuLateral(); });
    erros_ = new PedidoErroIconButton(QStringLiteral("BtnPedidosComErro"));
    connect(erros_, &QToolButton::clicked, this, [this] { detach(abrirPedidosComErro()); });
    AppBarWidget::Options o;
    o.actions = {erros_, menu};
    appBar_ = new AppBarWidget(c_->mesasOuComandasText(), o);
    appBar_->setObjectName(QStringLiteral("appBarMesasComandas"));
    col->addWidget(appBar_);

    stack_ = new QStackedWidget;
    carregando_ = new QWidget;
    (new QVBoxLayout(carregando_))->addWidget(new CircularProgress, 0, Qt::AlignCenter);
    stack_->addWidget(carregando_);

    conteudo_ = new QWidget;
    auto* grade = new QGridLayout(conteudo_);
    grade->setContentsMargins(0, 0, 0, 0);
    grid_ = new GridMesasComandas(c_->mesasComandas, conteudo_);
    grid_->onTap = [this](std::shared_ptr<MesaComandaStore> e) { abrirEntrada(e); };
    grid_->onMenu = [this](std::shared_ptr<MesaComandaStore> e, QPoint p) { abrirMenuCard(e, p); };
    grade->addWidget(grid_, 0, 0);

    vazio_ = new QWidget(conteudo_);
    vazio_->setObjectName(QStringLiteral("NenhumRegistro"));
    auto* vl = new QVBoxLayout(vazio_);
    vl->addStretch(1);
    auto* icone = new QLabel;
    AppIcons::setOn(icone, AppIcons::Kind::empty, QColor(0x9e, 0x9e, 0x9e), 72);
    icone->setAlignment(Qt::AlignCenter);
    vl->addWidget(icone);
    vazioTexto_ = new QLabel;
    vazioTexto_->setObjectName(QStringLiteral("NenhumRegistroTexto"));
    vazioTexto_->setAlignment(Qt::AlignCenter);
    vazioTexto_->setWordWrap(true);
    vazioTexto_->setStyleSheet(QStringLiteral("font-size: 15px; color: #555;"));
    vl->addWidget(vazioTexto_);
    cadastrar_ = new QPushButton(QStringLiteral("CADASTRAR MESAS"));
    cadastrar_->setObjectName(QStringLiteral("CADASTRAR MESAS"));
    cadastrar_->setMinimumHeight(40);
    cadastrar_->setMinimumWidth(200);
    cadastrar_->setCursor(Qt::PointingHandCursor);
    connect(cadastrar_, &QPushButton::clicked, this, [this] { detach(cadastrar()); });
    vl->addWidget(cadastrar_, 0, Qt::AlignHCenter);
    vl->addStretch(1);
    grade->addWidget(vazio_, 0, 0);

    faixa_ = new FaixaIdentificador(conteudo_);
    faixa_->setObjectName(QStringLiteral("faixaIdentificador"));
    auto* fl = new QVBoxLayout(faixa_);
    fl->setContentsMargins(20, 12, 20, 22);
    fl->setSpacing(2);
    auto* rotulo = new QLabel(QStringLiteral("Identificador"));
    rotulo->setStyleSheet(QStringLiteral("font-size: 12px; color: #555;"));
    auto* linha = new QHBoxLayout;
    linha->setSpacing(8);
    campo_ = new QLineEdit;
    campo_->setObjectName(QStringLiteral("Identificador"));
    campo_->setMinimumHeight(38);
    campo_->installEventFilter(this);
    connect(campo_, &QLineEdit::returnPressed, this, [this] { detach(submeter()); });
    auto* buscar = new QPushButton(AppIcons::icon(AppIcons::Kind::search, Qt::white, 20), QStringLiteral("Buscar"));
    buscar->setObjectName(QStringLiteral("Buscar"));
    buscar->setMinimumHeight(38);
    buscar->setFocusPolicy(Qt::NoFocus);
    buscar->setCursor(Qt::PointingHandCursor);
    connect(buscar, &QPushButton::clicked, this, [this] { detach(submeter()); });
    linha->addWidget(campo_, 1);
    linha->addWidget(buscar);
    auto* dica = new QLabel(QStringLiteral("[Identificador] + [Enter]"));
    dica->setObjectName(QStringLiteral("dicaIdentificador"));
    dica->setStyleSheet(QStringLiteral("font-size: 11px; color: #777;"));
    auto* caixa = new QWidget;
    caixa->setMaximumWidth(520);
    auto* cl = new QVBoxLayout(caixa);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(2);
    cl->addWidget(rotulo);
    cl->addLayout(linha);
    cl->addWidget(dica);
    auto* centro = new QHBoxLayout;
    centro->addStretch(1);
    centro->addWidget(caixa, 100);
    centro->addStretch(1);
    fl->addLayout(centro);
    grade->addWidget(faixa_, 0, 0, Qt::AlignTop);
    faixa_->raise();
    stack_->addWidget(conteudo_);
    col->addWidget(stack_, 1);

    reacoes_.push_back(std::make_unique<Reaction<QString>>(
        [this] {
            return QStringLiteral("%1|%2|%3|%4").arg(c_->mesasOuComandasText()).arg(c_->loading()).arg(c_->mesasComandas.size()).arg(c_->isMesa());
        },
        [this](const QString&) { atualizarCorpo(); }));
    reacoes_.push_back(std::make_unique<Reaction<QString>>([this] { return QString::number(c_->qtdPedidosComErro()); },
                                                           [this](const QString&) { atualizarErros(); }));
    atualizarCorpo();
    atualizarErros();
}

void MesasComandasPage::atualizarErros()
{
    erros_->setQuantidade(amb_.abrirPedidosComErro ? c_->qtdPedidosComErro.peek() : 0);
}

QCoro::Task<void> MesasComandasPage::abrirPedidosComErro()
{
    if (!amb_.abrirPedidosComErro || abrindoErros_) co_return;
    abrindoErros_ = true;
    auto c = c_;
    std::weak_ptr<bool> vivo = vivo_;
    std::exception_ptr falha;
    try {
        QCoro::Task<void> lista = amb_.abrirPedidosComErro(this);
        co_await std::move(lista);
    } catch (...) {
        falha = std::current_exception();
    }
    // Whatever was done there: counted again.
    c->getQtdPedidosComErro();
    if (vivo.expired()) co_return;
    abrindoErros_ = false;
    setFocus();
    if (falha) mostrarErro(falha, true);
}

MenuLateralMesaComandaWidget* MesasComandasPage::menuLateral() const { return menu_.data(); }

MesasComandasPage::~MesasComandasPage()
{
    *vivo_ = false;
    reacoes_.clear();
    // The grid follows the controller's list: it goes before the controller may.
    delete grid_;
    grid_ = nullptr;
    if (c_) c_->setUi(nullptr);
}

void MesasComandasPage::atualizarCorpo()
{
    appBar_->setTitle(c_->mesasOuComandasText());
    stack_->setCurrentWidget(c_->loading.peek() ? carregando_ : conteudo_);
    const bool vazio = c_->mesasComandas.items().empty();
    grid_->setVisible(!vazio);
    vazio_->setVisible(vazio);
    vazioTexto_->setText(c_->isMesa() ? QStringLiteral("Nenhuma mesa cadastrada.") : QStringLiteral("Nenhuma comanda aberta."));
    auto r = amb_.router.lock();
    cadastrar_->setVisible(c_->isMesa() && r && r->resolves(rotaCadastroMesas()));
}

void MesasComandasPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (carregado_) return;
    carregado_ = true;
    c_->setLoading(true);
    std::weak_ptr<bool> vivo = vivo_;
    QTimer::singleShot(0, this, [this, vivo] {
        if (vivo.expired()) return;
        carregar();
        setFocus();
    });
}

void MesasComandasPage::carregar()
{
    try {
        c_->load();
    } catch (...) {
        mostrarErro(std::current_exception(), true);
    }
}

void MesasComandasPage::mostrarErro(std::exception_ptr erro, bool comStack)
{
    if (comStack) detach(ErrorDialog::show(this, erro));
    else detach(ErrorDialog::show(this, ErrorDialog::textOf(erro)));
}

bool MesasComandasPage::eventFilter(QObject* watched, QEvent* event)
{
    // Keys go back to the page whenever the field lets go of them.
    if (watched == campo_ && event->type() == QEvent::FocusOut) {
        std::weak_ptr<bool> vivo = vivo_;
        QTimer::singleShot(0, this, [this, vivo] {
            if (vivo.expired() || campo_->hasFocus() || ModalRoute::top() || !isVisible()) return;
            QWidget* f = QApplication::focusWidget();
            if (!f || !isAncestorOf(f) || f == this) setFocus();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void MesasComandasPage::keyPressEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat() || campo_->hasFocus()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int k = event->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        detach(submeter());
    } else if (k == Qt::Key_Backspace) {
        const QString t = campo_->text();
        if (!t.trimmed().isEmpty()) campo_->setText(t.left(t.size() - 1));
    } else if (produzCaractere(event)) {
        campo_->setText(campo_->text() + event->text());
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

QCoro::Task<void> MesasComandasPage::submeter()
{
    QString texto = campo_->text();
    if (texto.trimmed().isEmpty()) co_return;
    if (BarcodeUtils::isValidEAN13(texto.trimmed()))
        texto = BarcodeUtils::converterEAN13ToNumeroComanda(texto.trimmed(), texto.trimmed().startsWith(QLatin1Char('3')));
    auto c = c_;
    std::weak_ptr<bool> vivo = vivo_;
    std::exception_ptr falha;
    try {
        auto abrindo = c->buscarMesaComandaOuAtendimentoAvulso(texto);
        co_await std::move(abrindo);
    } catch (...) {
        falha = std::current_exception();
    }
    if (vivo.expired()) co_return;
    // A failed submit keeps the text, so the operator can correct it.
    if (falha) {
        auto mostrando = ErrorDialog::show(this, ErrorDialog::textOf(falha));
        co_await std::move(mostrando);
        co_return;
    }
    campo_->clear();
}

void MesasComandasPage::abrirEntrada(const std::shared_ptr<MesaComandaStore>& entrada)
{
    auto c = c_;
    const QString identificador = entrada->identificador();
    QPointer<MesasComandasPage> self(this);
    detach([](std::shared_ptr<MesasComandasController> c, QString id, QPointer<MesasComandasPage> self) -> QCoro::Task<void> {
        std::exception_ptr falha;
        try {
            auto abrindo = c->buscarMesaComandaOuAtendimentoAvulso(id);
            co_await std::move(abrindo);
        } catch (...) {
            falha = std::current_exception();
        }
        if (falha && self) self->mostrarErro(falha, true);
    }(c, identificador, self));
}

std::vector<MesasComandasPage::ItemMenu> MesasComandasPage::itensMenu(const std::shared_ptr<MesaComandaStore>& entrada)
{
    std::vector<ItemMenu> itens;
    auto c = c_;
    const auto mesa = entrada->mesa.peek();
    const auto atendimento = entrada->atendimento();
    const bool mesas = c->isMesa();
    if (mesas && mesa && !entrada->venda.peek() && !mesa->bloqueada())
        itens.push_back({QStringLiteral("Bloquear"), QStringLiteral("Btn bloquear"), [c, entrada]() -> QCoro::Task<void> {
                             auto bloqueando = c->bloquearMesa(entrada);
                             const auto nova = co_await std::move(bloqueando);
                             entrada->setMesa(nova);
                             entrada->atualizarDisplay();
                         }});
    if (mesas && mesa && mesa->bloqueada())
        itens.push_back({QStringLiteral("Desbloquear"), QStringLiteral("Btn desbloquear"), [c, entrada]() -> QCoro::Task<void> {
                             auto desbloqueando = c->desbloquearMesa(entrada);
                             const auto nova = co_await std::move(desbloqueando);
                             entrada->setMesa(nova);
                             entrada->atualizarDisplay();
                         }});
    if (atendimento && atendimento->emFechamento.peek())
        itens.push_back({QStringLiteral("Reabrir conta"), QStringLiteral("Btn reabrir conta"), [c, entrada]() -> QCoro::Task<void> {
                             auto reabrindo = c->reabrirConta(entrada);
                             const auto novo = co_await std::move(reabrindo);
                             entrada->setAtendimento(novo);
                         }});
    if (atendimento && !atendimento->emFechamento.peek())
        itens.push_back({QStringLiteral("Fechar conta"), QStringLiteral("Btn fechar conta"), [c, entrada]() -> QCoro::Task<void> {
                             auto fechando = c->fecharConta(entrada);
                             const auto novo = co_await std::move(fechando);
                             entrada->setAtendimento(novo);
                         }});
    if (atendimento)
        itens.push_back({QStringLiteral("Imprimir ") + QStringLiteral("Conferência").toLower(), QStringLiteral("Btn imprimir conferencia"),
                         [c, atendimento]() -> QCoro::Task<void> {
                             auto imprimindo = c->imprimirConferencia(atendimento);
                             co_await std::move(imprimindo);
                         }});
    return itens;
}

void MesasComandasPage::abrirMenuCard(const std::shared_ptr<MesaComandaStore>& entrada, QPoint posicao)
{
    QList<DefaultPopupMenuItem> itens;
    QPointer<MesasComandasPage> self(this);
    for (ItemMenu& item : itensMenu(entrada)) {
        DefaultPopupMenuItem m;
        m.text = item.texto;
        m.key = item.key;
        auto acao = item.acao;
        // Busy for as long as the action runs, whether it succeeds or fails.
        m.onTap = [acao, entrada, self]() -> QCoro::Task<QVariant> {
            entrada->setLoading(true);
            std::exception_ptr falha;
            try {
                auto rodando = acao();
                co_await std::move(rodando);
            } catch (...) {
                falha = std::current_exception();
            }
            entrada->setLoading(false);
            if (falha && self) self->mostrarErro(falha, true);
            co_return QVariant();
        };
        itens.append(m);
    }
    if (itens.isEmpty()) return;
    detach([](QPointer<MesasComandasPage> self, QList<DefaultPopupMenuItem> itens, QPoint posicao) -> QCoro::Task<void> {
        if (!self) co_return;
        auto menu = showPopupMenu(self, itens, posicao);
        co_await std::move(menu);
    }(self, itens, posicao));
}

void MesasComandasPage::abrirMenuLateral()
{
    if (menu_) return;
    MenuLateralMesaComandaWidget::Acoes acoes;
    auto c = c_;
    QPointer<MesasComandasPage> self(this);
    acoes.novoAtendimentoAvulso = [c, self] {
        detach([](std::shared_ptr<MesasComandasController> c, QPointer<MesasComandasPage> self) -> QCoro::Task<void> {
            std::exception_ptr falha;
            try {
                auto pedindo = c->fazerPedidoAvulso();
                co_await std::move(pedindo);
            } catch (...) {
                falha = std::current_exception();
            }
            if (falha && self) self->mostrarErro(falha, true);
        }(c, self));
    };
    if (c->podeFinalizarAtendimentos())
        acoes.finalizarAtendimentos = [c, self] {
            if (self) self->fecharMenuLateral();
            detach([](std::shared_ptr<MesasComandasController> c, QPointer<MesasComandasPage> self) -> QCoro::Task<void> {
                std::exception_ptr falha;
                try {
                    auto abrindo = c->finalizarComandas();
                    co_await std::move(abrindo);
                } catch (...) {
                    falha = std::current_exception();
                }
                if (falha && self) self->mostrarErro(falha, true);
            }(c, self));
        };
    menu_ = new MenuLateralMesaComandaWidget(this, std::move(acoes));
    detach([](QPointer<MesasComandasPage> self, QPointer<MenuLateralMesaComandaWidget> menu) -> QCoro::Task<void> {
        if (!menu) co_return;
        auto aberto = menu->showAndWait();
        co_await std::move(aberto);
        if (self && !ModalRoute::top()) self->setFocus();
    }(self, menu_));
}

void MesasComandasPage::fecharMenuLateral()
{
    if (menu_ && !menu_->isClosed()) menu_->dismiss();
}

QCoro::Task<void> MesasComandasPage::cadastrar()
{
    std::weak_ptr<bool> vivo = vivo_;
    try {
        auto aberta = push(rotaCadastroMesas(), {{QStringLiteral("abrirCadastro"), true}});
        co_await std::move(aberta);
    } catch (...) {
        if (!vivo.expired()) mostrarErro(std::current_exception(), true);
    }
    if (vivo.expired()) co_return;
    carregar();
}

QCoro::Task<QVariant> MesasComandasPage::push(const QString& rota, const QVariantMap& argumentos)
{
    auto r = amb_.router.lock();
    if (!r) co_return QVariant();
    auto aberta = r->push(rota, argumentos);
    co_return co_await std::move(aberta);
}

// ---- IMesasComandasUi ----

QCoro::Task<void> MesasComandasPage::emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao)
{
    auto rodando = LoadingDialog::inProgress<void>(this, mensagem, [operacao](LoadingDialogController&) { return operacao(); });
    co_await std::move(rodando);
}

QCoro::Task<bool> MesasComandasPage::confirmar(QString titulo, QString texto, QString botao)
{
    auto pergunta = ConfirmDialog::confirm(this, titulo, texto, botao);
    co_return co_await std::move(pergunta);
}

QCoro::Task<std::optional<OrdemPagamentoConfigPosDto>> MesasComandasPage::escolherTerminal(std::vector<OrdemPagamentoConfigPosDto> terminais)
{
    SelecionarAplicativoPOSVinculadoDialog::Dispositivos dispositivos;
    for (const auto& t : terminais) dispositivos.push_back(std::make_shared<OrdemPagamentoConfigPosDto>(t));
    SelecionarPosVinculadoOpcoes opcoes;
    opcoes.possuiIgnorar = true;
    auto escolha = SelecionarAplicativoPOSVinculadoDialog::show(this, dispositivos, QStringLiteral("Ordem de Pagamento"), opcoes);
    const std::shared_ptr<IDispositivoPOSVinculado> escolhido = co_await std::move(escolha);
    const auto terminal = std::dynamic_pointer_cast<OrdemPagamentoConfigPosDto>(escolhido);
    if (!terminal) co_return std::nullopt;
    co_return *terminal;
}

QCoro::Task<QString> MesasComandasPage::pedirAtendimentoAvulso(std::vector<std::shared_ptr<MesaComandaStore>> entradas)
{
    auto pedindo = AtendimentoAvulsoDialog::show(this, entradas);
    co_return co_await std::move(pedindo);
}

QCoro::Task<void> MesasComandasPage::abrirPdv(std::shared_ptr<VendaStore> venda, std::optional<EnumStatusMesaComanda> status, bool informarStatus)
{
    QVariantMap argumentos{{QStringLiteral("tipoVenda"), static_cast<int>(EnumTipoVenda::atendimento)},
                           {QStringLiteral("venda"), QVariant::fromValue(venda)}};
    if (informarStatus) argumentos.insert(QStringLiteral("statusMesaComanda"), status ? QVariant(static_cast<int>(*status)) : QVariant());
    auto aberta = push(QStringLiteral("/pdv/"), argumentos);
    co_await std::move(aberta);
}

QCoro::Task<void> MesasComandasPage::abrirFinalizarComandas()
{
    auto aberta = push(QStringLiteral("/mesas_comandas/finalizar_comandas"));
    co_await std::move(aberta);
}

QCoro::Task<void> MesasComandasPage::falhaImpressao(std::exception_ptr erro, std::function<QCoro::Task<void>()> tentarNovamente)
{
    QPointer<MesasComandasPage> self(this);
    PrinterErrorDialog::Retry retry = [tentarNovamente, self]() -> QCoro::Task<void> {
        std::exception_ptr falha;
        try {
            auto rodando = tentarNovamente();
            co_await std::move(rodando);
        } catch (...) {
            falha = std::current_exception();
        }
        if (falha && self) self->mostrarErro(falha, true);
    };
    auto dialogo = PrinterErrorDialog::show(this, erro, retry);
    co_await std::move(dialogo);
}
