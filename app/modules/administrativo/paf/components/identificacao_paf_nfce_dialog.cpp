/*
 * Shows the developer's and the application's data in nine labelled lines. The dialog has two
 * pages, a progress circle and the column of lines, and a reaction on the controller calls
 * `atualizar`, which picks the page and rewrites the texts. The labels are created once, in the
 * constructor, and share one index with `kRotulos` and with the values in `atualizar`; these three
 * must keep the same order and length.
 */
#include "modules/administrativo/paf/components/identificacao_paf_nfce_dialog.h"

#include <QLabel>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "modules/administrativo/paf/controllers/identificacao_paf_nfce_controller.h"
#include "shared/components/widgets/basic_widgets.h"

namespace {

DefaultDialog::Options opcoesIdentificacao()
{
    DefaultDialog::Options o;
    o.title = QStringLiteral("Identificação do PAF-NFC-e");
    o.showCancelButton = false;
    o.width = 500;
    o.actions = {DialogAction::text(QStringLiteral("VOLTAR"), [](DefaultDialog& d) { d.dismiss(); }, QStringLiteral("Btn Voltar"))};
    return o;
}

// The first five belong to the developer, the last four to the application. The texts are UTF-8
// bytes, so they are read with `fromUtf8`.
const char* const kRotulos[] = {"CNPJ: ", "Razão Social: ", "Endereço: ", "Telefone: ", "Contato: ",
                                "Nome: ", "Versão: ", "Arquitetura de banco de dados: ", "Arquitetura de implantação: "};

}  // namespace

IdentificacaoPAFNFCeDialog::IdentificacaoPAFNFCeDialog(QWidget* context, std::shared_ptr<IdentificacaoPAFNFCeController> controller)
    : DefaultDialog(context, new QWidget, opcoesIdentificacao()), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("identificacao paf nfce"));
    auto* layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);
    corpo_ = new QStackedWidget(content());
    layout->addWidget(corpo_);
    auto* carregando = new QWidget(corpo_);
    (new QVBoxLayout(carregando))->addWidget(new CircularProgress(36, 4, carregando), 0, Qt::AlignCenter);
    // Added first and therefore page 0; the column below becomes page 1. `atualizar` relies on
    // these numbers.
    corpo_->addWidget(carregando);

    auto* coluna = new QWidget(corpo_);
    auto* lc = new QVBoxLayout(coluna);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->setSpacing(4);
    const auto cabecalho = [&](const QString& t) {
        auto* l = new QLabel(t, coluna);
        l->setStyleSheet(QStringLiteral("font-weight: 500;"));
        l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        lc->addWidget(l);
    };
    cabecalho(QStringLiteral("Empresa desenvolvedora:"));
    for (int i = 0; i < 9; ++i) {
        // Index 5 is the first line of the application, so the gap and second heading go in just
        // before it.
        if (i == 5) {
            lc->addSpacing(12);
            cabecalho(QStringLiteral("Identificação PAF-NFC-e:"));
        }
        auto* l = new QLabel(coluna);
        // Rich text is needed for the bold label, which is why the values have to be escaped when
        // they are set.
        l->setTextFormat(Qt::RichText);
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        valores_ << l;
        lc->addWidget(l);
    }
    lc->addStretch(1);
    corpo_->addWidget(coluna);

    // A raw pointer is enough for the reaction, since `controller_` keeps the object alive as long
    // as the dialog.
    IdentificacaoPAFNFCeController* c = controller_.get();
    // Gives each combination of the three states its own number: loading with no data is 1,
    // finished with both records is 0 + 2 + 4 = 6. Reading through `value` is what ties the
    // reaction to them.
    reacao_ = std::make_unique<Reaction<int>>(
        [c] { return (c->loading.value() ? 1 : 0) + (c->desenvolvedora.value() ? 2 : 0) + (c->aplicativo.value() ? 4 : 0); },
        [this](const int&) { atualizar(); });
    // Fills the lines for the present state at once, without waiting for the first change.
    atualizar();
}

// Ends the reaction before the other members go, as its callbacks use them.
IdentificacaoPAFNFCeDialog::~IdentificacaoPAFNFCeDialog() { reacao_.reset(); }

void IdentificacaoPAFNFCeDialog::atualizar()
{
    corpo_->setCurrentIndex(controller_->loading.peek() ? 0 : 1);
    const auto& d = controller_->desenvolvedora.peek();
    const auto& a = controller_->aplicativo.peek();
    // A missing record gives empty values, so its labels stay visible with nothing behind them.
    const QString valores[] = {d ? d->cpfCnpj : QString(),          d ? d->razaoSocial : QString(),  d ? d->endereco : QString(),
                               d ? d->telefone : QString(),         d ? d->contato : QString(),      a ? a->nomeAplicativo : QString(),
                               a ? a->versaoAplicativo : QString(), a ? a->arquiteturaBancoDados : QString(),
                               a ? a->arquiteturaImplantacao : QString()};
    // Escaping keeps a name such as "A & B" or one with angle brackets from being read as markup.
    // The two-argument `arg` inserts both texts in one pass, so a percent sign in a value is not
    // taken for a placeholder.
    for (int i = 0; i < 9; ++i)
        valores_[i]->setText(QStringLiteral("<span style=\"font-weight:600\">%1</span>%2")
                                 .arg(QString::fromUtf8(kRotulos[i]).toHtmlEscaped(), valores[i].toHtmlEscaped()));
    // Comes last, because the new texts may wrap differently and change the height needed.
    layoutPanel();
}

QStringList IdentificacaoPAFNFCeDialog::linhas() const
{
    QStringList out;
    // Takes the label's markup away again, so a bold "CNPJ: " followed by 123 comes out as "CNPJ:
    // 123". The work is done on a copy and the label keeps its text.
    for (QLabel* l : valores_) {
        out << QString(l->text()).remove(QRegularExpression(QStringLiteral("<[^>]*>"))).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    }
    return out;
}

QCoro::Task<void> IdentificacaoPAFNFCeDialog::show(QWidget* context, std::shared_ptr<IdentificacaoPAFNFCeController> controller)
{
    auto* d = new IdentificacaoPAFNFCeDialog(context, controller);
    // Started without awaiting, so that the dialog appears at once with its progress circle; the
    // reaction fills it when the data arrives.
    detach(controller->load());
    co_await d->showAndWait();
}
