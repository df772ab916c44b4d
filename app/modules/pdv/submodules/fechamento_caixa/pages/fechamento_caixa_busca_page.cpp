/*
 * Lets the operator pick one of the devices and passes the choice to the controller. The
 * constructor builds a stack with an empty notice and a list, and a reaction on the number of
 * devices refills the list. Loading starts the first time the page is shown, and its result
 * reaches the screen through that reaction. Each row carries the id and name of its device, so a
 * pick needs no lookup.
 */
#include "modules/pdv/submodules/fechamento_caixa/pages/fechamento_caixa_busca_page.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "modules/pdv/submodules/fechamento_caixa/controllers/fechamento_caixa_busca_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/basic_widgets.h"

FechamentoCaixaBuscaPage::FechamentoCaixaBuscaPage(std::shared_ptr<FechamentoCaixaBuscaController> controller, QWidget* parent)
    : QWidget(parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("fechamentoCaixaBuscaPage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new AppBarWidget(QStringLiteral("Totais em caixa"), {}, this));

    // The order of insertion matters: the notice is index 0 and the list index 1, as estado
    // reports and atualizar selects.
    pilha_ = new QStackedWidget;
    pilha_->addWidget(new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum registro encontrado.")));
    auto* comLista = new QWidget;
    auto* l = new QVBoxLayout(comLista);
    l->setContentsMargins(0, 12, 0, 0);
    l->setSpacing(4);
    auto* titulo = new QLabel(QStringLiteral("Selecione um dispositivo"));
    titulo->setObjectName(QStringLiteral("selecioneDispositivo"));
    titulo->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 500; padding: 0 16px;"));
    l->addWidget(titulo);
    lista_ = new QListWidget;
    lista_->setObjectName(QStringLiteral("listaDispositivos"));
    lista_->setFrameShape(QFrame::NoFrame);
    lista_->setUniformItemSizes(true);
    // A line between rows; arrows and Enter pick a row as a tap does.
    lista_->setStyleSheet(QStringLiteral("QListWidget::item { padding: 12px 16px; border-bottom: 1px solid #E0E0E0; }"));
    l->addWidget(lista_, 1);
    pilha_->addWidget(comLista);
    col->addWidget(pilha_, 1);

    auto escolher = [this](QListWidgetItem* item) {
        if (!item) return;
        c_->totaisEmCaixa(item->data(Qt::UserRole).toString(), item->data(Qt::UserRole + 1).toString());
    };
    connect(lista_, &QListWidget::itemClicked, this, escolher);
    connect(lista_, &QListWidget::itemActivated, this, escolher);

    // Holds a bare controller pointer. The reaction is declared after c_ in the class, so it is
    // destroyed before the page lets go of the controller.
    reacao_ = std::make_unique<Reaction<size_t>>([c = c_.get()] { return c->dispositivos().size(); }, [this](size_t) { atualizar(); });
    atualizar();
}

FechamentoCaixaBuscaPage::~FechamentoCaixaBuscaPage() = default;

int FechamentoCaixaBuscaPage::estado() const { return pilha_->currentIndex(); }

void FechamentoCaixaBuscaPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A show event comes each time the page reappears; the flag limits the automatic load to the
    // first one.
    if (carregado_) return;
    carregado_ = true;
    detach(carregar());
}

QCoro::Task<void> FechamentoCaixaBuscaPage::carregar()
{
    QPointer<FechamentoCaixaBuscaPage> self(this);
    // Keeps the controller alive while load is suspended, even if the page is closed meanwhile.
    std::shared_ptr<FechamentoCaixaBuscaController> c = c_;
    std::exception_ptr falha;
    try {
        QCoro::Task<void> lendo = c->load();
        co_await std::move(lendo);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!falha || !self) co_return;
    QCoro::Task<void> mostrando = ErrorDialog::show(self, falha);
    co_await std::move(mostrando);
}

void FechamentoCaixaBuscaPage::atualizar()
{
    const auto& todos = c_->dispositivos.peek();
    lista_->clear();
    for (const auto& d : todos) {
        const QString nome = d.nome.value_or(QString());
        // The marker belongs to the visible text only. A row may read "Caixa 1  (Meu Dispositivo)"
        // while the data set below keeps "Caixa 1", which is the name the controller receives.
        auto* item = new QListWidgetItem(nome + QStringLiteral("  ") + (c_->meuDispositivo(d) ? QStringLiteral("(Meu Dispositivo)") : QString()));
        item->setData(Qt::UserRole, d.idDispositivo);
        item->setData(Qt::UserRole + 1, nome);
        lista_->addItem(item);
    }
    pilha_->setCurrentIndex(todos.empty() ? 0 : 1);
    if (!todos.empty()) {
        // Makes Enter usable straight away. Setting the current row emits neither of the two
        // connected signals, so refilling the list never opens a device by itself.
        lista_->setCurrentRow(0);
        if (isVisible()) lista_->setFocus();
    }
}
