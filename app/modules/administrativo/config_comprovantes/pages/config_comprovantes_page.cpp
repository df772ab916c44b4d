/*
 * Shows the receipt settings as two cards of switches driven by one table, kLinhas, which ties
 * each title to a store field and the setter that changes it. A user's click goes from the row
 * through the setter to the store and marks the form as changed. Changes in the store come back
 * through a reaction to atualizar, which sets the rows quietly so they are not taken for new
 * clicks. linhas_ and kLinhas share their order, so a row's index is good for both.
 */
#include "modules/administrativo/config_comprovantes/pages/config_comprovantes_page.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "modules/administrativo/config_comprovantes/components/switch_linha_widget.h"
#include "modules/administrativo/config_comprovantes/controllers/config_comprovantes_controller.h"

namespace {

// One switch of the page. campo and acao point into the class, not into an object, so the table
// stays valid when the controller swaps its store. A null subtitulo means no subtitle.
struct LinhaComprovante {
    const char* titulo;
    const char* subtitulo;
    Observable<bool> ConfigComprovantesStore::*campo;
    void (ConfigComprovantesStore::*acao)(bool);
};

const LinhaComprovante kLinhas[] = {
    {"Cancelamento", "Impresso ao excluir uma negociação, sangria ou suprimento", &ConfigComprovantesStore::habilitadoCancelamento,
     &ConfigComprovantesStore::setHabilitadoCancelamento},
    {"Carnê de pagamento", nullptr, &ConfigComprovantesStore::habilitadoCarnePagamento,
     &ConfigComprovantesStore::setHabilitadoCarnePagamento},
    {"Fechamento de caixa", nullptr, &ConfigComprovantesStore::habilitadoFechamentoCaixa,
     &ConfigComprovantesStore::setHabilitadoFechamentoCaixa},
    {"NFC-e", nullptr, &ConfigComprovantesStore::habilitadoNFCe, &ConfigComprovantesStore::setHabilitadoNFCe},
    {"Número de atendimento", "Configure o próximo número no menu do Caixa", &ConfigComprovantesStore::habilitadoNumeroAtendimento,
     &ConfigComprovantesStore::setHabilitadoNumeroAtendimento},
    {"Pedido de atendimento", "Imprime os itens do pedidos ao realizar um Delivery ou Mesas/Comandas.",
     &ConfigComprovantesStore::habilitadoPedidoAtendimento, &ConfigComprovantesStore::setHabilitadoPedidoAtendimento},
    {"Pix", nullptr, &ConfigComprovantesStore::habilitadoPix, &ConfigComprovantesStore::setHabilitadoPix},
    {"Recebimento de crediário", nullptr, &ConfigComprovantesStore::habilitadoRecebimento,
     &ConfigComprovantesStore::setHabilitadoRecebimento},
    {"Sangria", nullptr, &ConfigComprovantesStore::habilitadoSangria, &ConfigComprovantesStore::setHabilitadoSangria},
    {"Suprimento", nullptr, &ConfigComprovantesStore::habilitadoSuprimento, &ConfigComprovantesStore::setHabilitadoSuprimento},
    {"Ticket", "Imprime um ticket para cada produto após a venda", &ConfigComprovantesStore::habilitadoTicket,
     &ConfigComprovantesStore::setHabilitadoTicket},
    {"Transação POS", "Impresso ao efetuar pagamentos no POS", &ConfigComprovantesStore::habilitadoTransacaoPOS,
     &ConfigComprovantesStore::setHabilitadoTransacaoPOS},
    {"Venda", nullptr, &ConfigComprovantesStore::habilitadoVenda, &ConfigComprovantesStore::setHabilitadoVenda},
    {"Logomarca", "Imprime a logomarca configurada nos dados da empresa nos comprovantes", &ConfigComprovantesStore::habilitadoLogoEmpresa,
     &ConfigComprovantesStore::setHabilitadoImpressaoLogo},
};
// The first 13 rows go to the receipts card and the rest to the settings card: index 12 (Venda) is
// the last receipt, index 13 (Logomarca) is a setting. Raise it when a receipt is added before
// Logomarca.
constexpr size_t kLinhasComprovantes = 13;

// Builds a card with a title and an optional note, and hands its layout back through corpo so the
// caller can add rows.
QFrame* cartao(const QString& titulo, const QString& nota, QVBoxLayout*& corpo)
{
    auto* f = new QFrame;
    // The style rule selects by this name; QLabel is a QFrame too, so a rule for QFrame alone
    // would outline the labels as well.
    f->setObjectName(QStringLiteral("cartaoComprovantes"));
    // Outlined: on a wide window the page itself is already a white card.
    f->setStyleSheet(QStringLiteral("QFrame#cartaoComprovantes { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }"));
    corpo = new QVBoxLayout(f);
    corpo->setContentsMargins(16, 16, 16, 16);
    corpo->setSpacing(4);
    auto* t = new QLabel(titulo);
    t->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 500;"));
    corpo->addWidget(t);
    if (!nota.isEmpty()) {
        auto* n = new QLabel(nota);
        n->setProperty("role", "smallBody");
        n->setWordWrap(true);
        corpo->addWidget(n);
    }
    corpo->addSpacing(8);
    return f;
}

}  // namespace

ConfigComprovantesPage::ConfigComprovantesPage(std::shared_ptr<ConfigComprovantesController> controller, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Comprovantes"), controller, {}, parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("ConfigComprovantesPage"));
    QVBoxLayout* corpo = nullptr;
    QFrame* comprovantes =
        cartao(QStringLiteral("Comprovantes"), QStringLiteral("Os comprovantes habilitados serão impressos automaticamente."), corpo);
    QVBoxLayout* corpoConfig = nullptr;
    QFrame* configuracoes = cartao(QStringLiteral("Configurações"), QString(), corpoConfig);
    for (size_t i = 0; i < std::size(kLinhas); ++i) {
        const LinhaComprovante& l = kLinhas[i];
        auto* linha = new SwitchLinhaWidget(QString::fromUtf8(l.titulo), l.subtitulo ? QString::fromUtf8(l.subtitulo) : QString());
        linha->check()->setObjectName(QString::fromUtf8(l.titulo));
        (i < kLinhasComprovantes ? corpo : corpoConfig)->addWidget(linha);
        linhas_.push_back(linha);
        auto acao = l.acao;
        // The store is looked up at each click, since load may have replaced the one that was
        // there when the page was built.
        connect(linha, &SwitchLinhaWidget::toggled, this, [this, acao](bool on) {
            ((*c_->store).*acao)(on);
            c_->formChanged = true;
        });
    }
    addWidget(comprovantes);
    addWidget(configuracoes);
    // The number only serves to tell one state from another. With 11 switches on before a load it
    // is 11 * 1000 + 0 = 11000; after a first load with 10 on, soma is 1 + 10 = 11 again, and the
    // added carregado makes it 11001.
    reactions_.push_back(std::make_shared<Reaction<int>>(
        [this] {
            int soma = c_->carregado();
            for (const LinhaComprovante& l : kLinhas) soma += ((*c_->store).*(l.campo))() ? 1 : 0;
            return soma * 1000 + c_->carregado();
        },
        [this](const int&) { atualizar(); }));
    // Needs the rows built above, as it indexes linhas_ by the positions of kLinhas.
    atualizar();
    start();
}

ConfigComprovantesPage::~ConfigComprovantesPage() = default;

void ConfigComprovantesPage::atualizar()
{
    for (size_t i = 0; i < std::size(kLinhas); ++i) linhas_[i]->setCheckedQuietly(((*c_->store).*(kLinhas[i].campo)).peek());
}
