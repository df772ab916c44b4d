/*
 * Shows the sales list: it joins the filter controllers, the store that searches and the shared
 * list frame. aplicarFiltros() reads the filters, awaits the store and then resets the model;
 * opening a row awaits its summary and searches again afterwards. The model reads the store's rows
 * directly and the delegate builds a row's texts while painting it, so a long result costs little
 * until it is scrolled into view. A reaction on the store's two busy flags refreshes the overlays
 * and the total. Coroutines that outlive the page notice it through a QPointer.
 */
#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_page.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "fiskaro/src/nfe/enum_modelo.h"
#include "modules/administrativo/base_centralizada/components/dispositivo_busca_widget.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/config_mesas_comandas/components/buscar_mesas_comandas_widget.h"
#include "modules/administrativo/config_mesas_comandas/components/buscar_mesas_comandas_widget_controller.h"
#include "modules/cliente/components/cliente_busca_widget.h"
#include "modules/operador/components/operador_busca_widget.h"
#include "modules/pdv/pages/pdv_listagem/listagem_filtrada.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/filtros/filtro_opcoes_controllers.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "shared/components/filtros/filtro_widgets.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/exportar_button_widget.h"
#include "shared/components/widgets/subtitle_item.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Row measures in pixels, shared by sizeHint() and paint(); a change made in just one of them
// would clip or misplace the lines.
constexpr int kVendaTopo = 12;
constexpr int kVendaPrimeira = 26;
constexpr int kVendaLinha = 22;
constexpr int kVendaBase = 12;
constexpr int kVendaMargem = 16;
const QColor kVendaVermelho(0xD3, 0x2F, 0x2F);
const QColor kVendaCinza(0x61, 0x61, 0x61);

QString notaFiscalDaVenda(const std::optional<QString>& modelo, int numero, int serie)
{
    // The stored model is tried first as a model text, then as a number; if neither is known, the
    // raw text is shown.
    std::optional<fiskaro::EnumModelo> m = fiskaro::Modelo::getByModelo(modelo);
    if (!m && modelo) m = fiskaro::Modelo::getByValue(modelo->toLongLong());
    const QString descricao = m ? fiskaro::Modelo::descricao(*m) : modelo.value_or(QString());
    return descricao + QStringLiteral(" Núm/Série: %1/%2").arg(numero).arg(serie);
}

QString clienteDaVendaDisplay(const VendaSimpleDto& v)
{
    // The name decides: without one the document is not shown either. With one, the CNPJ is
    // preferred and the CPF is used only when the CNPJ is empty.
    const QString nome = v.nomeCliente.value_or(QString());
    if (nome.isEmpty()) return QStringLiteral("Cliente não informado");
    QString doc = v.cnpjCliente.value_or(QString());
    if (doc.isEmpty()) doc = v.cpfCliente.value_or(QString());
    return doc.isEmpty() ? nome : nome + QStringLiteral(" (") + doc + QLatin1Char(')');
}

// Lines of a row without building its texts: the longer of the two columns.
int contarLinhasDaVenda(const VendaSimpleDto& v)
{
    // These conditions must mirror the left column built in PdvListagemLinhaVenda::of(), or the
    // row's height will not fit its text. A sale with a named customer and one fiscal note counts
    // 2 + 1 + 1 = 4 lines.
    int esquerda = 2;  // date and payments
    if (v.nomeCliente && !v.nomeCliente->isEmpty()) ++esquerda;
    if (v.observacao) ++esquerda;
    if (v.nfceNumero > 0) ++esquerda;
    if (v.nfeNumero > 0) ++esquerda;
    // The right column has two lines, so a row is not shorter than that.
    return std::max(esquerda, 2);
}

}  // namespace

// Builds the two columns separately and then zips them into lines, since the left one varies in
// length and the right one is fixed at two.
PdvListagemLinhaVenda PdvListagemLinhaVenda::of(const VendaSimpleDto& v)
{
    PdvListagemLinhaVenda r;
    r.numero = QStringLiteral("Nº ") + VendaSimpleDisplay::codigoVendaDisplay(v);
    if (v.tipoVenda == EnumTipoVenda::delivery) {
        // A delivery with a non-blank iFood id is tagged as iFood in place of the general delivery
        // name.
        const bool ifood = v.idIFood && !v.idIFood->trimmed().isEmpty();
        r.tipo = QLatin1Char('(') + (ifood ? QStringLiteral("iFood") : EnumTipoVendaHelper::descricao(EnumTipoVenda::delivery).toLower()) +
                 QLatin1Char(')');
    } else if (v.tipoVenda == EnumTipoVenda::atendimento) {
        r.tipo = VendaSimpleDisplay::tipoVendaDisplay(v);
    }
    r.cancelada = v.canceladaPeloUsuario;
    r.total = DoubleExtension::money(v.valorTotal);

    std::vector<std::pair<QString, QString>> esquerda;
    // Added even without a date, as contarLinhasDaVenda() counts this line and the payments one
    // unconditionally.
    esquerda.push_back({QStringLiteral("calendar_today"),
                        v.base.dataHoraCriado ? DateTimeExtension::formatted(*v.base.dataHoraCriado) : QString()});
    if (v.nomeCliente && !v.nomeCliente->isEmpty()) esquerda.push_back({QStringLiteral("person"), clienteDaVendaDisplay(v)});
    if (v.observacao) esquerda.push_back({QStringLiteral("notes"), *v.observacao});
    esquerda.push_back({QStringLiteral("attach_money"), ResumoPagamentoVenda::of(v).texto(QStringLiteral(" + "))});
    // A note number of zero or less leaves the line out.
    if (v.nfceNumero > 0) esquerda.push_back({QStringLiteral("receipt"), notaFiscalDaVenda(v.nfceModelo, v.nfceNumero, v.nfceSerie)});
    if (v.nfeNumero > 0) esquerda.push_back({QStringLiteral("receipt"), notaFiscalDaVenda(v.nfeModelo, v.nfeNumero, v.nfeSerie)});
    const QStringList direita{QStringLiteral("Recebimentos: ") + DoubleExtension::money(v.valorTotalLiquidoRecebimentos),
                              QStringLiteral("Venda: ") + DoubleExtension::money(v.valorTotalLiquido)};
    // The shorter column is padded with blanks: with four lines at the left and two at the right,
    // the last two have only left text.
    const size_t n = std::max(esquerda.size(), static_cast<size_t>(direita.size()));
    for (size_t i = 0; i < n; ++i) {
        PdvListagemLinha l;
        if (i < esquerda.size()) {
            l.icone = esquerda[i].first;
            l.esquerda = esquerda[i].second;
        }
        if (i < static_cast<size_t>(direita.size())) l.direita = direita[static_cast<qsizetype>(i)];
        r.linhas.push_back(std::move(l));
    }
    return r;
}

// The rows of the controller's last search; texts are made only for the rows painted.
class PdvListagemPage::Model : public QAbstractListModel {
public:
    explicit Model(PdvListagemController& c, QObject* parent) : QAbstractListModel(parent), c_(c) {}
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat list: a valid parent is itself a row and has no children, as Qt expects of list
        // models.
        return parent.isValid() ? 0 : static_cast<int>(c_.vendas.items().size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto& vendas = c_.vendas.items();
        // The store replaces its rows before recarregar() runs, so an index from the former list
        // can lie past the new end.
        if (!index.isValid() || index.row() >= static_cast<int>(vendas.size())) return {};
        const VendaSimpleDto& v = vendas[static_cast<size_t>(index.row())];
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            // One sentence for screen readers and keyboard search, with blank parts left out: "Nº
            // 001.57, (mesa 4), Cancelada, ..." followed by the total and the column texts.
            const PdvListagemLinhaVenda l = PdvListagemLinhaVenda::of(v);
            QStringList partes{l.numero};
            if (!l.tipo.isEmpty()) partes << l.tipo;
            if (l.cancelada) partes << QStringLiteral("Cancelada");
            partes << l.total;
            for (const auto& linha : l.linhas) {
                if (!linha.esquerda.isEmpty()) partes << linha.esquerda;
                if (!linha.direita.isEmpty()) partes << linha.direita;
            }
            return partes.join(QStringLiteral(", "));
        }
        // The line count for sizeHint(), which the view may ask for rows it does not paint; no
        // text is built for it.
        if (role == Qt::UserRole) return contarLinhasDaVenda(v);
        return {};
    }
    // The pointer leads into the store's list and holds only until the next search replaces it, so
    // do not keep it across a co_await.
    const VendaSimpleDto* venda(int row) const
    {
        const auto& vendas = c_.vendas.items();
        return row >= 0 && row < static_cast<int>(vendas.size()) ? &vendas[static_cast<size_t>(row)] : nullptr;
    }
    void recarregar()
    {
        // Nothing stands between the two calls because the rows live in the store and have already
        // changed. The reset makes the view drop its old indexes and ask for sizes again.
        beginResetModel();
        endResetModel();
    }

private:
    // Not owned; the page that creates the model shares ownership of the controller.
    PdvListagemController& c_;
};

namespace {

class VendaListaDelegate : public QStyledItemDelegate {
public:
    using Fonte = std::function<const VendaSimpleDto*(int)>;
    VendaListaDelegate(Fonte fonte, QObject* parent) : QStyledItemDelegate(parent), fonte_(std::move(fonte)) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int linhas = index.data(Qt::UserRole).toInt();
        // Three lines give 12 + 26 + 3 * 22 + 12 = 116. The width of 400 stands in while the view
        // has not given the row one.
        return {option.rect.width() > 0 ? option.rect.width() : 400, kVendaTopo + kVendaPrimeira + linhas * kVendaLinha + kVendaBase};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const VendaSimpleDto* v = fonte_(index.row());
        // The row may have vanished from the store since the view asked for it. Leaving here is
        // before save(), so the painter's state stays balanced.
        if (!v) return;
        const PdvListagemLinhaVenda l = PdvListagemLinhaVenda::of(*v);
        p->save();
        const QRect r = option.rect;
        const bool atual = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        p->fillRect(r, atual ? QColor(0xE8, 0xE6, 0xF4) : QColor(Qt::white));
        p->setPen(QColor(0xE0, 0xE0, 0xE0));
        p->drawLine(r.bottomLeft(), r.bottomRight());
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(option.palette.highlight().color(), 2));
            // A pen two pixels wide is centred on its line; the inset keeps the focus frame inside
            // the row, where the next row does not paint over it.
            p->drawRect(r.adjusted(1, 1, -2, -2));
        }

        const QRect area = r.adjusted(kVendaMargem, kVendaTopo, -kVendaMargem, -kVendaBase);
        QFont base = option.font;
        QFont forte = base;
        forte.setPixelSize(15);
        forte.setBold(true);
        forte.setStrikeOut(l.cancelada);
        QFont pequena = base;
        pequena.setPixelSize(12);
        pequena.setStrikeOut(l.cancelada);
        const QColor corTexto = l.cancelada ? kVendaVermelho : QColor(0x21, 0x21, 0x21);

        // First line: number, kind, badge and, at the right, the total.
        const QRect primeira(area.left(), area.top(), area.width(), kVendaPrimeira);
        p->setFont(forte);
        p->setPen(corTexto);
        // The total is measured and drawn first because it must stay whole; number and kind share
        // what is left.
        const int wTotal = QFontMetrics(forte).horizontalAdvance(l.total);
        p->drawText(primeira, Qt::AlignRight | Qt::AlignVCenter, l.total);
        // In a row 400 wide the area ends at 383, so a total 80 wide puts the limit at 383 - 80 -
        // 12 = 291.
        const int limite = primeira.right() - wTotal - 12;
        int x = primeira.left();
        // The max keeps the width from going negative when the total fills a very narrow row.
        const QString numero = QFontMetrics(forte).elidedText(l.numero, Qt::ElideRight, std::max(0, limite - x));
        p->drawText(QRect(x, primeira.top(), limite - x, kVendaPrimeira), Qt::AlignLeft | Qt::AlignVCenter, numero);
        x += QFontMetrics(forte).horizontalAdvance(numero) + 8;
        // Drawn only if the number left some room; x then moves past it for whatever follows.
        if (!l.tipo.isEmpty() && x < limite) {
            p->setFont(pequena);
            p->setPen(l.cancelada ? kVendaVermelho : kVendaCinza);
            const QString tipo = QFontMetrics(pequena).elidedText(l.tipo, Qt::ElideRight, limite - x);
            p->drawText(QRect(x, primeira.top(), limite - x, kVendaPrimeira), Qt::AlignLeft | Qt::AlignVCenter, tipo);
            x += QFontMetrics(pequena).horizontalAdvance(tipo) + 8;
        }
        if (l.cancelada && x < limite) {
            QFont selo = base;
            selo.setPixelSize(11);
            selo.setBold(true);
            const QString texto = QStringLiteral("Cancelada");
            const int w = QFontMetrics(selo).horizontalAdvance(texto) + 12;
            // Four pixels less at top and bottom make the badge 18 high, centred in the 26 of the
            // first line.
            const QRect caixa(x, primeira.top() + 4, w, kVendaPrimeira - 8);
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(kVendaVermelho);
            p->drawRoundedRect(caixa, 8, 8);
            p->setFont(selo);
            p->setPen(Qt::white);
            p->drawText(caixa, Qt::AlignCenter, texto);
        }

        // Then the two columns, line by line.
        QFont corpo = base;
        corpo.setPixelSize(13);
        p->setFont(corpo);
        // Two fifths of the width up to 220: an area of 368 gives 147, one of 1000 gives 220, and
        // the left column takes the rest.
        const int larguraDireita = std::min(area.width() * 2 / 5, 220);
        int y = primeira.bottom() + 1;
        for (const PdvListagemLinha& linha : l.linhas) {
            const QRect esquerda(area.left(), y, area.width() - larguraDireita - 8, kVendaLinha);
            // QRect::right() is left + width - 1, so the + 1 makes the column end exactly on the
            // area's edge.
            const QRect direita(area.right() - larguraDireita + 1, y, larguraDireita, kVendaLinha);
            p->setPen(QColor(0x42, 0x42, 0x42));
            if (!linha.icone.isEmpty() || !linha.esquerda.isEmpty())
                SubtitleItem::paint(*p, esquerda, linha.icone, linha.esquerda, Qt::AlignLeft, kVendaCinza);
            if (!linha.direita.isEmpty()) {
                p->setPen(kVendaCinza);
                // Cut at the left, so the amount at the end of the text stays readable.
                p->drawText(direita, Qt::AlignRight | Qt::AlignVCenter, QFontMetrics(corpo).elidedText(linha.direita, Qt::ElideLeft, direita.width()));
            }
            // Moves on even when a side is blank, in step with the count used by sizeHint().
            y += kVendaLinha;
        }
        p->restore();
    }

private:
    Fonte fonte_;
};

}  // namespace

// The order matters: filter controllers, then the frame whose callbacks use them, then model and
// delegate, then the reaction that calls mostrar(), and last the first search.
PdvListagemPage::PdvListagemPage(std::shared_ptr<PdvListagemController> controller, Ambiente ambiente, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), amb_(std::move(ambiente))
{
    setObjectName(QStringLiteral("pdvListagemPage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);

    periodo_ = std::make_unique<FiltroPeriodoController>(amb_.agora);
    cliente_ = std::make_shared<ClienteBuscaWidgetController>();
    operador_ = std::make_shared<OperadorBuscaWidgetController>();
    // The device and the table or tab lookups need their services; without them the fields are left out.
    Injector& inj = Injector::instance();
    if (inj.isBound<BaseCentralizadaStore>() && inj.isBound<IDispositivoClienteService>())
        dispositivo_ = std::make_shared<DispositivoBuscaWidgetController>(inj);
    if (inj.isBound<IConfigMesasComandasService>()) mesasComandas_ = std::make_shared<BuscarMesasComandasWidgetController>(inj);
    situacao_ = std::make_unique<FiltroOpcoesChipController>(
        std::vector<FiltroOpcoesItem>{{QStringLiteral("Ativa"), 1},
                                      {QStringLiteral("Cancelada"), 2},
                                      {QStringLiteral("Nota não vinculada"), 3},
                                      {QStringLiteral("Qualquer"), 0}},
        0);

    QPointer<PdvListagemPage> self(this);
    ListagemFiltrada::Opcoes op;
    op.titulo = QStringLiteral("Negociações");
    op.nomeLista = QStringLiteral("listaNegociacoes");
    op.nomeAcessivelLista = QStringLiteral("Negociações");
    op.nomeRodape = QStringLiteral("rodapeNegociacoes");
    op.nomeCard = QStringLiteral("cardTotal");
    op.tituloCard = QStringLiteral("Total das negociações filtradas");
    op.nomeValor = QStringLiteral("totalNegociacoes");
    op.textoBuscando = QStringLiteral("Buscando negociações");
    // The page can be captured bare here because the frame holding this callback is its child.
    op.filtros = [this] { return construirFiltros(); };
    op.aplicar = [self] {
        if (self) detach(self->aplicarFiltros());
    };
    // The callback shares ownership of the controller, so an export under way keeps it alive even
    // if the page is closed.
    op.exportar = [c = controller_](bool pdf) { return pdf ? c->exportarParaPdf() : c->exportarParaCsv(); };
    op.abrir = [self](int row) {
        if (self) detach(self->abrirVenda(row));
    };
    frame_ = new ListagemFiltrada(std::move(op));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(frame_);

    model_ = new Model(*controller_, this);
    frame_->lista()->setModel(model_);
    // The delegate fetches the whole sale by row number, as the model's roles offer just a joined
    // text and a line count.
    frame_->lista()->setItemDelegate(new VendaListaDelegate([m = model_](int row) { return m->venda(row); }, frame_->lista()));

    // Packs both flags into one number, 1 for searching, 2 for the report and 3 for both, so a
    // change in either gives a new value.
    ocupado_ = std::make_unique<Reaction<int>>(
        [c = controller_.get()] { return (c->filtrando() ? 1 : 0) | (c->gerandoRelatorio() ? 2 : 0); },
        [self](const int&) {
            if (self) self->mostrar();
        });

    // Opening: a non-administrator sees only his own sales; today; search.
    if (!amb_.operadorAdmin) {
        // Set before the search below, so that the very first query is already limited to this
        // operator.
        operador_->setOperador(amb_.operador);
        operador_->setOperadorAdmin(false);
    }
    periodo_->setHoje();
    mostrar();
    // A constructor cannot await, so the search is detached. The task starts at once: if the store
    // has no background runner, the query runs here, before the constructor returns.
    detach(aplicarFiltros());
}

PdvListagemPage::~PdvListagemPage() = default;

QAbstractItemModel* PdvListagemPage::model() const { return model_; }

LoadWidget* PdvListagemPage::carregando() const { return frame_->carregando(); }
FiltrosHost* PdvListagemPage::filtros() const { return frame_->filtros(); }
QListView* PdvListagemPage::lista() const { return frame_->lista(); }
NenhumRegistroWidget* PdvListagemPage::vazio() const { return frame_->vazio(); }
ExportarButtonWidget* PdvListagemPage::exportar() const { return frame_->exportar(); }
QLabel* PdvListagemPage::total() const { return frame_->valor(); }
QWidget* PdvListagemPage::rodape() const { return frame_->rodape(); }

QList<QWidget*> PdvListagemPage::construirFiltros()
{
    // New widgets on each call, but over controllers the page keeps, so the choices do not depend
    // on the widgets' lifetime. They have no parent yet; the receiver has to adopt them.
    QList<QWidget*> campos{new FiltroPeriodoWidget(*periodo_), new ClienteBuscaWidget(cliente_),
                           new OperadorBuscaWidget(operador_, QStringLiteral("Usuário"))};
    if (dispositivo_) campos << new DispositivoBuscaWidget(dispositivo_);
    if (mesasComandas_) campos << new BuscarMesasComandasWidget(mesasComandas_);
    campos << new FiltroOpcoesChipWidget(*situacao_, QStringLiteral("Situação"));
    return campos;
}

QCoro::Task<void> PdvListagemPage::aplicarFiltros()
{
    // Two guards for the wait: self tells whether the page still exists, and c keeps the
    // controller alive until its search ends.
    QPointer<PdvListagemPage> self(this);
    auto c = controller_;
    // A position that matches no situation falls back to no restriction.
    const EnumVendaSituacao situacao =
        EnumVendaSituacaoHelper::getByPosition(situacao_->itemSelecionado.peek()).value_or(EnumVendaSituacao::qualquer);
    std::exception_ptr erro;
    try {
        // Values are read once, at the start; filters changed while the query runs count from the
        // next search. A lookup that was left out passes no value.
        QCoro::Task<void> t = c->filtrar(periodo_->dataHoraInicial.peek(), periodo_->dataHoraFinal.peek(), cliente_->cliente.peek(),
                                         operador_->operador.peek(), situacao,
                                         dispositivo_ ? dispositivo_->dispositivo.peek() : std::nullopt,
                                         mesasComandas_ ? mesasComandas_->identificador.peek() : std::nullopt);
        co_await std::move(t);
    } catch (...) {
        erro = std::current_exception();
    }
    // The page was destroyed during the search; from here on its members are used.
    if (!self) co_return;
    // Resets before the focus step below, which takes its index from the refreshed model.
    model_->recarregar();
    mostrar();
    if (erro) {
        co_await ErrorDialog::show(self, erro);
    } else if (model_->rowCount() > 0 && !frame_->filtros()->drawerOpen()) {
        // Selects the first sale for keyboard use, but only with the filter panel closed, so the
        // focus is not pulled away from a field being filled in.
        frame_->lista()->setCurrentIndex(model_->index(0, 0));
        frame_->lista()->setFocus(Qt::OtherFocusReason);
    }
}

QCoro::Task<void> PdvListagemPage::abrirVenda(int row)
{
    const VendaSimpleDto* v = model_->venda(row);
    // The abrindo_ flag drops a second call while a summary is open, such as the one from a double
    // click that raises both clicked and activated. A sale without an id cannot be opened.
    if (!v || !v->base.id || !amb_.abrirResumo || abrindo_) co_return;
    QPointer<PdvListagemPage> self(this);
    abrindo_ = true;
    std::exception_ptr erro;
    try {
        // The id is read before the wait; v must not be used after it, since a search may have
        // replaced the list.
        QCoro::Task<void> t = amb_.abrirResumo(*v->base.id);
        co_await std::move(t);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    // Cleared before the error dialog and on failure too, or no other sale could be opened from
    // this page.
    abrindo_ = false;
    if (erro) {
        co_await ErrorDialog::show(self, erro);
        co_return;
    }
    // The sale may have changed while its summary was open, so the same filters are applied again
    // to refresh the row and the total.
    QCoro::Task<void> busca = self->aplicarFiltros();
    co_await std::move(busca);
}

void PdvListagemPage::mostrar()
{
    // Emptiness comes from the store and not from the model, because the reaction can call this
    // before the model is reset.
    const bool vazio = controller_->vendas.items().empty();
    frame_->mostrar(controller_->filtrando.peek(), controller_->gerandoRelatorio.peek(), vazio,
                    DoubleExtension::money(controller_->valorTotalNegociacoes()));
    // With no rows there is nothing to report. During a new search the button follows the rows of
    // the previous one, which are still in the store.
    frame_->exportar()->setVisible(!vazio);
}
