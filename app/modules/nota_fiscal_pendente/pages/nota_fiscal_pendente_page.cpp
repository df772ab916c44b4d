#include "modules/nota_fiscal_pendente/pages/nota_fiscal_pendente_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/nota_fiscal_pendente/controllers/nota_fiscal_pendente_controller.h"
#include "modules/nota_fiscal_pendente/stores/nota_fiscal_store.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "shared/components/filtros/filtro_widgets.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/popup_menu/popup_menu.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/module/router.h"

namespace nota_fiscal_pendente_detail {
// The reactions a widget keeps while it lives.
class Reacoes {
public:
    template <typename F, typename E>
    void add(F expr, E efeito)
    {
        lista_.push_back(std::make_unique<Reaction<QString>>(std::move(expr), std::move(efeito)));
    }

private:
    std::vector<std::unique_ptr<Reaction<QString>>> lista_;
};
}  // namespace nota_fiscal_pendente_detail


namespace {

const QColor kCinzaPendente(0x9E, 0x9E, 0x9E);
const QColor kVerdePendente(0x2E, 0x7D, 0x32);
const QColor kErroPendente(0xB0, 0x00, 0x20);

QString flagPendente(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }

QString iconePendenteHtml(AppIcons::Kind k)
{
    // The glyph in the icon font, the size of the title.
    const QString familia = AppIcons::fontFamily();
    if (familia.isEmpty()) return {};
    return QStringLiteral(" <span style=\"font-family:'%1'; color:%2; font-size:16px;\">%3</span>")
        .arg(familia, kCinzaPendente.name(), QString::fromUcs4(std::u32string(1, AppIcons::codepoint(AppIcons::name(k))).c_str(), 1));
}

QCoro::Task<void> mostrarResultadoPendente(QPointer<QWidget> contexto, bool ok, QString sucesso, QString erro)
{
    if (!contexto) co_return;
    co_await ConfirmDialog::ok(contexto, ok ? sucesso : erro, ok ? QStringLiteral("Sucesso") : QStringLiteral("Erro"));
}

// A free coroutine: the menu's callback is gone once the menu has closed.
QCoro::Task<QVariant> transmitirPeloMenuPendente(std::shared_ptr<NotaFiscalStore> s, NotaFiscalPendenteController* c,
                                                 QPointer<QWidget> contexto)
{
    QString falha;
    bool falhou = false;
    bool ok = false;
    try {
        ok = co_await c->transmitirNotaFiscal(s);
    } catch (const std::exception&) {
        falhou = true;
        falha = ErrorDialog::textOf(std::current_exception());
    }
    if (!contexto) co_return QVariant();
    if (falhou)
        co_await ConfirmDialog::ok(contexto, QStringLiteral("Ocorreu um erro: %1 %2").arg(falha, s->descricaoProdutoErro.peek()),
                                   QStringLiteral("Erro"));
    else
        co_await ConfirmDialog::ok(contexto,
                                   ok ? QStringLiteral("Nota fiscal transmitida com sucesso.")
                                      : QStringLiteral("A nota fiscal apresenta erro e não foi transmitida. Por favor, corrija o erro e "
                                                       "tente novamente."),
                                   ok ? QStringLiteral("Sucesso") : QStringLiteral("Erro"));
    co_return QVariant();
}

}  // namespace

// ---- row ----

NotaFiscalPendenteItem::NotaFiscalPendenteItem(std::shared_ptr<NotaFiscalStore> store, NotaFiscalPendenteController* controller,
                                               QWidget* parent)
    : QWidget(parent), store_(std::move(store)), controller_(controller), reacoes_(std::make_unique<nota_fiscal_pendente_detail::Reacoes>())
{
    setObjectName(QStringLiteral("notaFiscalPendenteItem"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(8, 6, 4, 6);
    check_ = new QCheckBox(this);
    check_->setAccessibleName(QStringLiteral("Selecionar nota"));
    connect(check_, &QCheckBox::toggled, this, [this](bool v) { store_->setSelecionado(v); });
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    titulo_ = new QLabel(this);
    titulo_->setObjectName(QStringLiteral("tituloPendente"));
    subtitulo_ = new QLabel(this);
    subtitulo_->setObjectName(QStringLiteral("subtituloPendente"));
    msg_ = new QLabel(this);
    msg_->setObjectName(QStringLiteral("msgPendente"));
    msg_->setWordWrap(true);
    col->addWidget(titulo_);
    col->addWidget(subtitulo_);
    col->addWidget(msg_);
    trailing_ = new QStackedWidget(this);
    trailing_->setFixedSize(48, 48);
    menu_ = new QToolButton(this);
    menu_->setIcon(AppIcons::icon(AppIcons::Kind::moreVert, QColor(0x55, 0x55, 0x55)));
    menu_->setAutoRaise(true);
    menu_->setFixedSize(48, 48);
    menu_->setAccessibleName(QStringLiteral("Opções da nota"));
    connect(menu_, &QToolButton::clicked, this, [this] { abrirMenu(menu_->mapTo(window(), QPoint(0, menu_->height()))); });
    auto* progresso = new QProgressBar(this);
    progresso->setRange(0, 0);
    progresso->setTextVisible(false);
    progresso->setFixedSize(32, 6);
    auto* caixa = new QWidget(this);
    auto* cl = new QVBoxLayout(caixa);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(progresso, 0, Qt::AlignCenter);
    trailing_->addWidget(menu_);
    trailing_->addWidget(caixa);
    h->addWidget(check_, 0, Qt::AlignVCenter);
    h->addLayout(col, 1);
    h->addWidget(trailing_, 0, Qt::AlignVCenter);

    NotaFiscalStore* s = store_.get();
    reacoes_->add(
        [s] {
            return QStringList{flagPendente(s->selecionado()), QString::number(s->numero()), QString::number(s->serie()), flagPendente(s->isArquivada()),
                               flagPendente(s->isOffline()), s->dataHoraEmissao() ? s->dataHoraEmissao()->toString() : QString(),
                               s->situacao() ? QString::number(static_cast<int>(*s->situacao())) : QString(), s->msgDisplay(),
                               QString::number(static_cast<int>(s->status())), flagPendente(s->executandoAcao())}
                .join(QLatin1Char('|'));
        },
        [this](const QString&) { atualizar(); });
    atualizar();
}

NotaFiscalPendenteItem::~NotaFiscalPendenteItem() = default;

void NotaFiscalPendenteItem::atualizar()
{
    const NotaFiscalStore& s = *store_;
    {
        const QSignalBlocker bloqueio(check_);
        check_->setChecked(s.selecionado.peek());
    }
    QString t = QStringLiteral("Núm/Série: %1/%2").arg(s.numero.peek()).arg(s.serie.peek());
    if (s.isArquivada.peek()) t += iconePendenteHtml(AppIcons::Kind::archive);
    if (!s.isOffline.peek()) t += iconePendenteHtml(AppIcons::Kind::highlightOff);
    // Rich text only for the icons: a text document per row made opening 500 notes slow.
    titulo_->setTextFormat(s.isArquivada.peek() || !s.isOffline.peek() ? Qt::RichText : Qt::PlainText);
    titulo_->setText(t);
    const std::optional<QDateTime> emissao = s.dataHoraEmissao.peek();
    const std::optional<EnumSituacaoNotaFiscal> situacao = s.situacao.peek();
    subtitulo_->setText((emissao ? emissao->date().toString(QStringLiteral("dd/MM/yyyy")) : QString()) + QStringLiteral(" - ") +
                        (situacao ? SituacaoNotaFiscal::descricao(*situacao) : QString()));
    const QString m = s.msgDisplay.peek();
    msg_->setVisible(!m.isEmpty());
    msg_->setText(m);
    const bool erro = s.status.peek() != NotaFiscalStore::Status::Ocioso;
    if (msg_->property("erro").toBool() != erro || !msg_->property("erro").isValid()) {
        msg_->setProperty("erro", erro);
        msg_->style()->unpolish(msg_);
        msg_->style()->polish(msg_);
    }
    const bool ativo = s.executandoAcao.peek();
    if (ativo && menu_->hasFocus()) setFocus(Qt::OtherFocusReason);
    trailing_->setCurrentIndex(ativo ? 1 : 0);
    setAccessibleName(QStringLiteral("Núm/Série: %1/%2").arg(s.numero.peek()).arg(s.serie.peek()) + QLatin1Char(' ') + subtitulo_->text());
}

void NotaFiscalPendenteItem::tocar()
{
    if (store_->status.peek() != NotaFiscalStore::Status::Erro) return;
    const QString texto = store_->textoErro() + QLatin1Char('\n') + store_->descricaoProdutoErro.peek();
    std::optional<DialogAction> ncm;
    if (store_->erroDeNcm()) {
        QPointer<NotaFiscalPendenteItem> self(this);
        ncm = DialogAction::text(QStringLiteral("VERIFICAÇÃO DE NCM"), [self](DefaultDialog& d) {
            d.dismiss();
            if (!self) return;
            if (Router* r = Router::of(self)) detach([](Router* r) -> QCoro::Task<void> {
                QCoro::Task<QVariant> aberta = r->push(QStringLiteral("/configuracoes/ncm_produtos_invalidos"));
                co_await std::move(aberta);
            }(r));
        });
    }
    detach(ErrorDialog::show(this, texto, QString(), ncm));
}

void NotaFiscalPendenteItem::abrirMenu(QPoint posicao)
{
    std::shared_ptr<NotaFiscalStore> s = store_;
    NotaFiscalPendenteController* c = controller_;
    QPointer<QWidget> contexto(window());
    QList<DefaultPopupMenuItem> itens;
    DefaultPopupMenuItem arquivar;
    arquivar.icon = AppIcons::icon(s->isArquivada.peek() ? AppIcons::Kind::unarchive : AppIcons::Kind::archive, QColor(0x55, 0x55, 0x55));
    arquivar.text = s->isArquivada.peek() ? QStringLiteral("Restaurar") : QStringLiteral("Arquivar");
    arquivar.onTap = [s]() -> QCoro::Task<QVariant> {
        detach(s->arquivarDesarquivar());
        co_return QVariant();
    };
    DefaultPopupMenuItem consultar;
    consultar.icon = AppIcons::icon(AppIcons::Kind::search, QColor(0x55, 0x55, 0x55));
    consultar.text = QStringLiteral("Consultar");
    consultar.onTap = [s]() -> QCoro::Task<QVariant> {
        detach(s->atualizarSituacaoBySefaz());
        co_return QVariant();
    };
    DefaultPopupMenuItem transmitir;
    transmitir.icon = AppIcons::icon(AppIcons::Kind::send, QColor(0x55, 0x55, 0x55));
    transmitir.text = QStringLiteral("Transmitir");
    transmitir.onTap = [s, c, contexto] { return transmitirPeloMenuPendente(s, c, contexto); };
    itens << arquivar << consultar << transmitir;
    QPointer<NotaFiscalPendenteItem> self(this);
    detach([](QPointer<NotaFiscalPendenteItem> self, QPointer<QWidget> contexto, QList<DefaultPopupMenuItem> itens,
              QPoint posicao) -> QCoro::Task<void> {
        std::exception_ptr erro;
        try {
            if (self) co_await showPopupMenu(self, itens, posicao);
        } catch (...) {
            erro = std::current_exception();
        }
        if (erro && contexto) co_await ErrorDialog::show(contexto, erro);
    }(self, contexto, itens, posicao));
}

void NotaFiscalPendenteItem::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tocar();
}

void NotaFiscalPendenteItem::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        tocar();
        return;
    case Qt::Key_Space:
        check_->toggle();
        return;
    case Qt::Key_Menu:
        if (!store_->executandoAcao.peek()) abrirMenu(mapTo(window(), QPoint(width() - 48, height())));
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// ---- selection panel ----

NotasFiscaisSelecionadasOpcoesWidget::NotasFiscaisSelecionadasOpcoesWidget(NotaFiscalPendenteController* controller, QWidget* parent)
    : QFrame(parent), controller_(controller)
{
    setObjectName(QStringLiteral("notasFiscaisSelecionadasOpcoes"));
    setStyleSheet(QStringLiteral("#notasFiscaisSelecionadasOpcoes { background: white; border-top-left-radius: 16px; "
                                 "border-top-right-radius: 16px; border: 1px solid #DDD; } "
                                 "QToolButton { color: #555; padding: 4px; } QToolButton:disabled { color: #BBB; } "
                                 "QToolButton:focus { background: #E8E6F4; border-radius: 8px; }"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(12, 6, 12, 8);
    v->setSpacing(4);
    auto* alca = new QFrame(this);
    alca->setFixedSize(40, 4);
    alca->setStyleSheet(QStringLiteral("background: #CCC; border-radius: 2px;"));
    auto* titulo = new QLabel(QStringLiteral("Itens selecionados"), this);
    titulo->setStyleSheet(QStringLiteral("font-weight: 600; color: black;"));
    v->addWidget(alca, 0, Qt::AlignHCenter);
    v->addWidget(titulo, 0, Qt::AlignHCenter);
    auto* h = new QHBoxLayout;
    auto botao = [this, h](const QString& texto, AppIcons::Kind k) {
        auto* t = new QToolButton(this);
        t->setText(texto);
        t->setIcon(AppIcons::icon(k, QColor(0x75, 0x75, 0x75)));
        t->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        t->setAutoRaise(true);
        t->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        h->addWidget(t, 1);
        return t;
    };
    arquivar_ = botao(QStringLiteral("Arquivar"), AppIcons::Kind::archive);
    consultar_ = botao(QStringLiteral("Consultar"), AppIcons::Kind::search);
    transmitir_ = botao(QStringLiteral("Transmitir"), AppIcons::Kind::send);
    v->addLayout(h);
    connect(arquivar_, &QToolButton::clicked, this, [this] { detach(controller_->arquivarDesarquivarNotasSelecionadas()); });
    connect(consultar_, &QToolButton::clicked, this, [this] { detach(controller_->consultarNotasSelecionadas()); });
    connect(transmitir_, &QToolButton::clicked, this, [this] {
        detach([](NotaFiscalPendenteController* c, QPointer<QWidget> contexto) -> QCoro::Task<void> {
            QString falha;
            bool falhou = false;
            bool ok = false;
            try {
                ok = co_await c->transmitirNotasSelecionadas();
            } catch (const std::exception&) {
                falhou = true;
                falha = ErrorDialog::textOf(std::current_exception());
            }
            if (!contexto) co_return;
            if (falhou)
                co_await ConfirmDialog::ok(contexto, QStringLiteral("Ocorreu um erro: %1").arg(falha), QStringLiteral("Erro"));
            else
                co_await mostrarResultadoPendente(contexto, ok, QStringLiteral("Notas fiscais transmitidas com sucesso."),
                                          QStringLiteral("Algumas notas fiscais apresentaram erro e não foram transmitidas. Por favor, "
                                                         "corrija os erros e tente novamente."));
        }(controller_, QPointer<QWidget>(window())));
    });
}

void NotasFiscaisSelecionadasOpcoesWidget::atualizar()
{
    const bool naoArquivados = controller_->temItensNaoArquivadosSelecionados();
    const bool arquivados = controller_->temItensArquivadosSelecionados.peek();
    arquivar_->setText(naoArquivados ? QStringLiteral("Arquivar") : QStringLiteral("Restaurar"));
    arquivar_->setIcon(AppIcons::icon(naoArquivados ? AppIcons::Kind::archive : AppIcons::Kind::unarchive, QColor(0x75, 0x75, 0x75)));
    arquivar_->setEnabled(naoArquivados != arquivados);
}

// ---- page ----

NotaFiscalPendentePage::NotaFiscalPendentePage(std::shared_ptr<NotaFiscalPendenteController> controller, std::optional<int> serie,
                                               bool abrirFiltrado, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), abrirFiltrado_(abrirFiltrado), reacoes_(std::make_unique<nota_fiscal_pendente_detail::Reacoes>())
{
    setObjectName(QStringLiteral("notaFiscalPendentePage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    corpo_ = new QStackedWidget;
    semFiltro_ = NenhumRegistroWidget::semFiltragem();
    vazio_ = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum registro encontrado."));
    listaPane_ = new QWidget;
    auto* lv = new QVBoxLayout(listaPane_);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    todas_ = new QCheckBox(QStringLiteral("Selecionar todas"));
    todas_->setTristate(true);
    todas_->setContentsMargins(8, 8, 8, 8);
    todas_->setStyleSheet(QStringLiteral("QCheckBox { padding: 10px 8px; } QCheckBox:focus { background: #E8E6F4; }"));
    // Every press runs the toggle of the controller; the box then shows its result.
    connect(todas_, &QCheckBox::clicked, this, [this] {
        controller_->selecionarDesselecionarTodos();
        atualizar();
    });
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    linhas_ = new QWidget;
    // One sheet for every row: a sheet per row made opening 500 notes take a second.
    linhas_->setStyleSheet(QStringLiteral("#notaFiscalPendenteItem { border-bottom: 1px solid #E0E0E0; } "
                                          "#notaFiscalPendenteItem:focus { background: #E8E6F4; } "
                                          "QLabel#tituloPendente { font-size: 15px; color: black; } "
                                          "QLabel#subtituloPendente { color: #666; } "
                                          "QLabel#msgPendente[erro=\"false\"] { color: %1; } "
                                          "QLabel#msgPendente[erro=\"true\"] { color: %2; }")
                               .arg(kVerdePendente.name(), kErroPendente.name()));
    linhasLayout_ = new QVBoxLayout(linhas_);
    linhasLayout_->setContentsMargins(0, 0, 0, 0);
    linhasLayout_->setSpacing(0);
    linhasLayout_->addStretch(1);
    scroll->setWidget(linhas_);
    opcoes_ = new NotasFiscaisSelecionadasOpcoesWidget(controller_.get());
    lv->addWidget(todas_);
    lv->addWidget(scroll, 1);
    lv->addWidget(opcoes_);
    corpo_->addWidget(semFiltro_);
    corpo_->addWidget(vazio_);
    corpo_->addWidget(listaPane_);

    FiltrosHost::Options o;
    o.filtros = [this] { return construirFiltros(); };
    o.aplicar = [this] { aplicar(); };
    host_ = new FiltrosHost(corpo_, o);
    col->addWidget(new AppBarWidget(QStringLiteral("Notas pendentes"), {{host_->filterAction()}, nullptr, nullptr, true}));
    col->addWidget(host_, 1);

    overlay_ = new QWidget(this);
    overlay_->setObjectName(QStringLiteral("carregando"));
    overlay_->setAttribute(Qt::WA_StyledBackground);
    overlay_->setStyleSheet(QStringLiteral("#carregando { background: rgba(255, 255, 255, 210); }"));
    auto* ov = new QVBoxLayout(overlay_);
    auto* barra = new QProgressBar(overlay_);
    barra->setRange(0, 0);
    barra->setTextVisible(false);
    barra->setFixedWidth(160);
    overlayTexto_ = new QLabel(overlay_);
    overlayTexto_->setAlignment(Qt::AlignCenter);
    ov->addStretch(1);
    ov->addWidget(barra, 0, Qt::AlignHCenter);
    ov->addWidget(overlayTexto_, 0, Qt::AlignHCenter);
    ov->addStretch(1);
    overlay_->hide();

    NotaFiscalPendenteController* c = controller_.get();
    reacoes_->add(
        [c] {
            QString lista;
            for (const auto& s : c->notasFiscaisOfflines()) lista += QString::number(reinterpret_cast<quintptr>(s.get()), 16) + u',';
            return lista;
        },
        [this](const QString&) { reconstruirLista(); });
    reacoes_->add(
        [c] {
            return QStringList{flagPendente(c->isLoading()), c->loadingMessage(), flagPendente(c->nenhumRegistroEncontrado()), flagPendente(c->notaFiscalFiltrada()),
                               flagPendente(c->temItensSelecionados()), flagPendente(c->todosItensSelecionados()), flagPendente(c->temItensArquivadosSelecionados()),
                               flagPendente(c->temItensNaoArquivadosSelecionados())}
                .join(u'|');
        },
        [this](const QString&) { atualizar(); });

    if (abrirFiltrado_) {
        if (serie) controller_->filtroSerie.setValor(*serie);
        // A failure here is not shown on the page: it goes to the error log.
        detach([](std::shared_ptr<NotaFiscalPendenteController> c) -> QCoro::Task<void> {
            co_await c->carregarNotasFiscais();
            c->selecionarDesselecionarTodos();
        }(controller_));
    }
    reconstruirLista();
    atualizar();
}

NotaFiscalPendentePage::~NotaFiscalPendentePage() = default;

QList<QWidget*> NotaFiscalPendentePage::construirFiltros()
{
    NotaFiscalPendenteController* c = controller_.get();
    auto* caixa = new QWidget;
    auto* l = new QVBoxLayout(caixa);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);
    l->addWidget(new FiltroPeriodoWidget(c->filtroPeriodo));
    auto titulo = [](const QString& t) {
        auto* q = new QLabel(t);
        q->setStyleSheet(QStringLiteral("font-weight: 600; color: black;"));
        return q;
    };
    l->addWidget(titulo(QStringLiteral("Nota fiscal")));
    l->addWidget(new FiltroNumericoWidget(c->filtroSerie, QStringLiteral("Série"), 0, 999, 1));
    l->addWidget(titulo(QStringLiteral("Opções")));
    const std::pair<FiltroExibicaoNotas, QString> opcoes[] = {{FiltroExibicaoNotas::Todas, QStringLiteral("Mostrar todas")},
                                                              {FiltroExibicaoNotas::SomenteArquivadas, QStringLiteral("Somente arquivadas")},
                                                              {FiltroExibicaoNotas::SomenteNaoArquivadas, QStringLiteral("Somente não arquivadas")}};
    for (const auto& [valor, texto] : opcoes) {
        auto* r = new QRadioButton(texto);
        r->setChecked(c->filtro.peek() == valor);
        const FiltroExibicaoNotas v = valor;
        connect(r, &QRadioButton::toggled, r, [c, v](bool marcado) {
            if (marcado) c->setFiltro(v);
        });
        l->addWidget(r);
    }
    return {caixa};
}

void NotaFiscalPendentePage::aplicar()
{
    detach([](QPointer<NotaFiscalPendentePage> self, std::shared_ptr<NotaFiscalPendenteController> c) -> QCoro::Task<void> {
        std::exception_ptr erro;
        try {
            co_await c->carregarNotasFiscais();
        } catch (...) {
            erro = std::current_exception();
        }
        if (!self) co_return;
        if (erro) {
            co_await ErrorDialog::show(self, erro);
        } else if (!self->itens_.empty()) {
            self->itens_.front()->setFocus(Qt::OtherFocusReason);
        }
    }(QPointer<NotaFiscalPendentePage>(this), controller_));
}

void NotaFiscalPendentePage::reconstruirLista()
{
    for (NotaFiscalPendenteItem* i : itens_) i->deleteLater();
    itens_.clear();
    int pos = 0;
    for (const auto& s : controller_->notasFiscaisOfflines.peek()) {
        auto* item = new NotaFiscalPendenteItem(s, controller_.get(), linhas_);
        linhasLayout_->insertWidget(pos++, item);
        itens_.push_back(item);
    }
}

void NotaFiscalPendentePage::atualizar()
{
    const NotaFiscalPendenteController& c = *controller_;
    const bool carregando = c.isLoading.peek();
    overlay_->setVisible(carregando);
    overlayTexto_->setText(c.loadingMessage.peek());
    if (carregando) overlay_->raise();
    if (c.nenhumRegistroEncontrado.peek())
        corpo_->setCurrentWidget(c.notaFiscalFiltrada.peek() ? vazio_ : semFiltro_);
    else
        corpo_->setCurrentWidget(listaPane_);
    {
        const QSignalBlocker bloqueio(todas_);
        todas_->setCheckState(c.todosItensSelecionados.peek()  ? Qt::Checked
                              : c.temItensSelecionados.peek() ? Qt::PartiallyChecked
                                                              : Qt::Unchecked);
    }
    opcoes_->setVisible(c.temItensSelecionados.peek());
    opcoes_->atualizar();
}

QString NotaFiscalPendentePage::textoCorpo() const
{
    if (corpo_->currentWidget() == semFiltro_) return QStringLiteral("Aplique o filtro para exibir os resultados desejados.");
    if (corpo_->currentWidget() == vazio_) return QStringLiteral("Nenhum registro encontrado.");
    return {};
}

void NotaFiscalPendentePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    overlay_->setGeometry(rect());
    if (aberto_) return;
    aberto_ = true;
    if (abrirFiltrado_) return;
    // On a small screen the filter comes first: the page lists nothing before it.
    QTimer::singleShot(0, this, [this] {
        if (!host_->sidePanel() && isVisible()) host_->openDrawer();
    });
}

void NotaFiscalPendentePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    overlay_->setGeometry(rect());
}
